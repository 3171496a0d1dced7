// Arbitrary bytes as an animation file (any length), played for a few
// hundred steps from a record whose counters come from the input too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/AnimePlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16) return 0;
    CAnimeState s{};
    if (size >= 12) {
        std::memcpy(&s.frameCounter, data, 4);
        std::memcpy(&s.frameIndex, data + 4, 4);
        std::memcpy(&s.loopCount, data + 8, 4);
    }
    CAnimePlayer::SetFileBytes(&s, reinterpret_cast<const char*>(data), static_cast<DWORD>(size));
    if (std::strlen(s.file.imageName) >= CAnimeFile::kNameSize) std::abort();
    s.active = 1;
    CAnimePlayer player;
    for (int i = 0; i < 500 && s.active; ++i) {
        player.Advance(&s);
        if (s.frameIndex < 0 || s.frameIndex >= static_cast<std::int32_t>(CAnimeFile::kFrameCount)) std::abort();
    }
    player.Reset(&s);
    player.Draw(&s, nullptr, 0, 0, 1);
    return 0;
}
