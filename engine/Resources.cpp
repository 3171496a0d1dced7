/*
 * Supplies the window title, the window class name and icon 103 from data held in the program
 * itself. InstallProgramResources paints the icon's pixels on its first call, then passes them
 * with the string table to the platform layer. AppInit calls it before loading the icon and the
 * strings.
 */
#include "engine/Resources.h"

#include <cmath>
#include <cstdint>

#include "platform/resources.h"

namespace {

// Entries 3 and 4 are this edition's window title and class name; 1 and 2
// are the other edition's.
const platform::StringResource kStrings[] = {
    {1, "霧鏡Moonhollow　「The Tidewater Scribe」"},
    {2, "VKT_ADV_SYSTEM_APP_ZORAVI_MH2_CLASS"},
    {3, "霧鏡Moonhollow　「The Second Lantern」"},
    {4, "VKT_ADV_SYSTEM_APP_ZORAVI_MH1_CLASS"},
};

constexpr int kIconSize = 32;
std::uint32_t g_iconPixels[kIconSize * kIconSize];

// A pale crescent moon in a misty blue disc.
void PaintIcon()
{
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            // Distances run from the pixel's centre to the middle of the icon, which keeps the
            // disc symmetric.
            const double cx = x + 0.5 - 16, cy = y + 0.5 - 16;
            const double r = std::sqrt(cx * cx + cy * cy);
            std::uint32_t p = 0;
            if (r < 15.5) {
                // shade falls from 98 in the middle to 61 at the rim, so the largest channel, blue
                // at shade + 60, reaches 158 and stays within its byte.
                const int shade = 60 + static_cast<int>(40 * (1 - r / 16));
                p = 0xFF000000u | (shade / 3) << 16 | (shade / 2) << 8 | (shade + 60);
                const double mx = cx + 2, my = cy;
                const double sx = cx - 4, sy = cy - 3;
                // The crescent is a circle of radius 10 centred 2 pixels left of the middle, less
                // a circle of radius 8.5 centred 4 right and 3 down.
                if (std::sqrt(mx * mx + my * my) < 10 && std::sqrt(sx * sx + sy * sy) > 8.5) p = 0xFFF4EFD8u;
            }
            g_iconPixels[y * kIconSize + x] = p;
        }
    }
}

}  // namespace

void InstallProgramResources()
{
    static bool done = false;
    if (done) return;
    done = true;
    PaintIcon();
    static const platform::IconResource icons[] = {{103, kIconSize, kIconSize, g_iconPixels}};
    platform::SetProgramResources(kStrings, sizeof kStrings / sizeof kStrings[0], icons, 1);
}
