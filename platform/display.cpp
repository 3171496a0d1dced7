/*
 * Translates between the Win32 display-settings records and the back end's DisplayMode. Queries
 * copy a mode out; changes fill a complete mode from a partial request, pass it to the back end
 * and record the outcome. The back end holds the current mode, so nothing is cached here.
 */
#include "platform/display.h"

#include <string>

#include "platform/backend.h"

BOOL EnumDisplaySettingsA(const char*, DWORD modeIndex, DEVMODEA* out)
{
    if (!out) return FALSE;
    platform::Backend& b = platform::GetBackend();
    platform::DisplayMode m{};
    // Both special indexes give the current mode; no separate registry mode is kept.
    if (modeIndex == ENUM_CURRENT_SETTINGS || modeIndex == ENUM_REGISTRY_SETTINGS) {
        m = b.CurrentDisplayMode();
    } else {
        const auto modes = b.DisplayModes();
        // This FALSE is what ends a caller's loop that counts up from 0.
        if (modeIndex >= modes.size()) return FALSE;
        m = modes[modeIndex];
    }
    out->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    out->dmBitsPerPel = static_cast<DWORD>(m.bitsPerPixel);
    out->dmPelsWidth = static_cast<DWORD>(m.width);
    out->dmPelsHeight = static_cast<DWORD>(m.height);
    out->dmDisplayFrequency = static_cast<DWORD>(m.refresh);
    return TRUE;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags)
{
    platform::Backend& b = platform::GetBackend();
    if (!mode) {
        b.RestoreDisplayMode();
        b.Record("ChangeDisplaySettings restore");
        return DISP_CHANGE_SUCCESSFUL;
    }
    platform::DisplayMode cur = b.CurrentDisplayMode();
    // Fields whose flag is unset keep the current value: asking only for 16 bits at 640x480x32
    // gives 640x480x16. An unset refresh rate becomes 0 instead of the current rate.
    platform::DisplayMode want{
        (mode->dmFields & DM_PELSWIDTH) ? static_cast<int>(mode->dmPelsWidth) : cur.width,
        (mode->dmFields & DM_PELSHEIGHT) ? static_cast<int>(mode->dmPelsHeight) : cur.height,
        (mode->dmFields & DM_BITSPERPEL) ? static_cast<int>(mode->dmBitsPerPel) : cur.bitsPerPixel,
        (mode->dmFields & DM_DISPLAYFREQUENCY) ? static_cast<int>(mode->dmDisplayFrequency) : 0};
    const bool test = (flags & CDS_TEST) != 0;
    const bool ok = b.SetDisplayMode(want, test);
    b.Record(std::string("ChangeDisplaySettings ") + std::to_string(want.width) + "x" + std::to_string(want.height) +
             "x" + std::to_string(want.bitsPerPixel) + (test ? " test" : "") + (ok ? " -> ok" : " -> refused"));
    return ok ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_BADMODE;
}
