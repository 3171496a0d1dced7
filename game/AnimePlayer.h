// The animation files (a sheet image and up to 40 frames of it) and the
// player that steps and draws them on state records its users own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

class CDirectDrawSurface;

struct SAnimeFrame {
    std::int32_t x;  // on the sheet
    std::int32_t y;
    std::int32_t width;  // 0 or less: an empty frame, skipped
    std::int32_t height;
    std::int32_t unused[2];
    std::int32_t duration;  // in frames
};

// The 1392 bytes of an animation file.
struct CAnimeFile {
    static constexpr DWORD kFrameCount = 40;
    static constexpr DWORD kNameSize = 260;

    SAnimeFrame frames[kFrameCount];
    std::int32_t unused1120;
    std::int32_t loopLimit;  // 0 for ever; n: the cycle n + 1 times
    BYTE unused1128;
    char imageName[kNameSize];  // the sheet
    BYTE blend;  // 1 screen blend; else per-pixel alpha
    BYTE unused1390[2];
};
static_assert(sizeof(CAnimeFile) == 1392);
static_assert(offsetof(CAnimeFile, loopLimit) == 1124);
static_assert(offsetof(CAnimeFile, imageName) == 1129);
static_assert(offsetof(CAnimeFile, blend) == 1389);

struct CAnimeState {
    DWORD active;
    std::int32_t frameCounter;
    std::int32_t frameIndex;  // 0 to 39
    std::int32_t loopCount;   // carries over to the next file loaded
    std::int32_t unused[2];
    CAnimeFile file;
    CDirectDrawSurface* sheet;  // the user's
};

class CAnimePlayer {
public:
    CAnimePlayer() = default;
    virtual ~CAnimePlayer() = default;

    // Clears the record but its loop count, reads the file from the data
    // tables and loads its sheet into the surface. 0 when the file cannot be
    // read, else 1.
    DWORD Load(CAnimeState* record, CDirectDrawSurface* sheet, const char* fileName);
    // Takes the bytes of an animation file (shorter files count the missing
    // bytes as 0) into the record, without the sheet; 1.
    static DWORD SetFileBytes(CAnimeState* record, const char* data, DWORD size);
    DWORD Advance(CAnimeState* record);
    DWORD Reset(CAnimeState* record);
    // 0 when nothing is drawn.
    DWORD Draw(CAnimeState* record, CDirectDrawSurface* target, int x, int y, DWORD advance);
    // Clears the record and releases the surface; 0.
    DWORD Clear(CAnimeState* record, CDirectDrawSurface* sheet);
};
