// Control of the headless back end, for tests and for scripted runs of the
// real program (VKT_PLATFORM=headless, VKT_HEADLESS_SCRIPT, VKT_HEADLESS_OUT).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/ddraw.h"

namespace platform::headless {

// Back to a fresh state: no windows, no calls, no script, no injected
// failures, default display, virtual clock at 0.
void Reset();

// Every recorded call, oldest first, as "<virtual ms> <text>".
const std::vector<std::string>& Calls();
void ClearCalls();
// Number of recorded calls whose text (after the time) starts with prefix.
int CountCalls(const std::string& prefix);

// The named operation fails the next `times` times: "RegisterClass",
// "CreateWindow", or any name a later layer asks ShouldFail about. The
// DirectDraw stand-in asks about "DirectDrawCreate" (DDERR_NODIRECTDRAWHW),
// "SetCooperativeLevel", "CreateClipper", "SetHWnd", "SetClipper",
// "SetDisplayMode" (refused), "CreateSurface" (any) and "CreateSurfaceN"
// (the N-th of a DirectDraw object, from 1; out of memory), "Restore" (the
// error of SetRestoreError) and "Blt" (DDERR_SURFACELOST, the target lost).
void FailNext(const std::string& operation, int times = 1);

// Answer of the next message boxes (IDOK, IDYES ...); 0 = the default button.
void SetMessageBoxAnswer(int answer);

void SetScreenSize(int width, int height);
void SetDisplayModes(const std::vector<DisplayMode>& modes, const DisplayMode& current);
// A mode that ChangeDisplaySettings refuses (bitsPerPixel 0 matches any depth).
void RefuseDisplayMode(int width, int height, int bitsPerPixel);

// Loads an input script (see DESIGN: "<ms> <event> <args>" lines, '#' comments).
// Returns false with a message naming the line on a bad line.
bool LoadScript(const std::string& text, std::string* error);
bool ScriptFinished();

// Writes the presented picture as a PNG file; set by the presentation layer.
using FrameWriter = std::function<bool(const std::string& pngPath)>;
void SetFrameWriter(FrameWriter writer);

// Presentation. The display's pixel format as DirectDraw reports it:
// 8888 (the default), 888, 565, 555, or 0 for a palettised display.
void SetDisplayPixelFormat(int code);
// Row alignment of off-screen surfaces in bytes (16 by default).
void SetSurfacePitchAlign(int bytes);
// What an injected "Restore" failure returns (DDERR_GENERIC by default).
void SetRestoreError(HRESULT error);
// Every IDirectDrawSurface::Blt since the last Reset or ClearBlts (the
// latest few thousand).
const std::vector<ddraw::BltRecord>& Blts();
void ClearBlts();
// The picture a window shows, as an RGB PNG file.
bool WritePicturePng(HWND window, const std::string& path);
// Presentation back to its defaults; Reset calls it.
void ResetPresentation();

// Folder for calls.log, frames and sound (empty: nothing is written).
void SetOutDir(const std::string& dir);
const std::string& OutDir();

}  // namespace platform::headless
