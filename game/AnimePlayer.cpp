/*
 * Plays sprite-sheet animations whose whole state sits in a record owned by the caller. Load
 * copies the animation file into the record and attaches the caller's sheet surface; Draw then
 * blits the current frame and, on request, calls Advance to move the timing on. Advance clears the
 * active flag when the loop limit is used up, and from then on Draw refuses the record. The loop
 * count survives Load, Reset and Clear.
 */
#include "game/AnimePlayer.h"

#include <cstring>

#include "engine/DirectDrawSurface.h"
#include "game/GameApp.h"

namespace {

// Everything but the loop count, which carries over to the next file.
void ClearRecord(CAnimeState* record)
{
    const std::int32_t loops = record->loopCount;
    std::memset(record, 0, sizeof *record);
    record->loopCount = loops;
}

// A frame drawn with the "screen" blend.
DWORD ScreenBlendFrame(CDirectDrawSurface* target, int x, int y, CDirectDrawSurface* sheet, const SAnimeFrame& frame)
{
    return target->ScreenBlt(x, y, frame.width, frame.height, *sheet, frame.x, frame.y);
}

}  // namespace

DWORD CAnimePlayer::SetFileBytes(CAnimeState* record, const char* data, DWORD size)
{
    if (!record) return 1;
    std::memset(&record->file, 0, sizeof record->file);
    // The bytes are laid straight over the structure. A short file leaves the rest zero, so its
    // missing frames have no width and are passed over; a long one is cut.
    if (data) std::memcpy(&record->file, data, size < sizeof record->file ? size : sizeof record->file);
    record->file.imageName[sizeof record->file.imageName - 1] = 0;
    return 1;
}

// Returns 1 once the file itself is read. If its image fails to load, the record stays inactive
// without a sheet and Draw returns 0.
DWORD CAnimePlayer::Load(CAnimeState* record, CDirectDrawSurface* sheet, const char* fileName)
{
    if (!record) return 0;
    ClearRecord(record);
    CGameApp* app = GetGameApp();
    char* data = nullptr;
    DWORD size = 0;
    if (!app || !app->ReadWholeFile(fileName, kDataTable, &data, &size)) {
        FreeBuffer(&data);
        return 0;
    }
    SetFileBytes(record, data, size);
    FreeBuffer(&data);
    if (sheet && app->LoadSurfaceImage(record->file.imageName, sheet, nullptr)) {
        record->sheet = sheet;
        record->active = 1;
    }
    return 1;
}

DWORD CAnimePlayer::Advance(CAnimeState* record)
{
    if (!record) return 1;
    const SAnimeFrame* frames = record->file.frames;
    constexpr std::int32_t kCount = CAnimeFile::kFrameCount;
    std::int32_t index = record->frameIndex;
    if (index < 0 || index >= kCount) index = 0;  // records come from their users

    // The counter runs from 0 up to the duration, so a frame with duration 3 lasts four calls:
    // three raise the counter and the fourth changes the frame.
    if (record->frameCounter < frames[index].duration) {
        ++record->frameCounter;
        record->frameIndex = index;
        return 1;
    }
    record->frameCounter = 0;
    if (++index == kCount) index = 0;
    while (index < kCount && frames[index].width <= 0) ++index;
    if (index == kCount) {
        // Every frame from here to the last is empty: one cycle is done.
        index = 0;
        // A limit of 0 repeats for ever. With a limit of 2 and a count of 0, the first two cycle
        // ends raise the count and the third stops the animation.
        const std::int32_t limit = record->file.loopLimit;
        if (limit != 0) {
            if (limit > record->loopCount)
                ++record->loopCount;
            else
                record->active = 0;
        }
    }
    record->frameIndex = index;
    return 1;
}

DWORD CAnimePlayer::Reset(CAnimeState* record)
{
    if (record) {
        record->frameCounter = 0;
        record->frameIndex = 0;
    }
    return 1;
}

DWORD CAnimePlayer::Draw(CAnimeState* record, CDirectDrawSurface* target, int x, int y, DWORD advance)
{
    if (!record || !record->active || !record->sheet || !target) return 0;
    std::int32_t index = record->frameIndex;
    // The index is corrected only for this draw; the record itself is left to Advance.
    if (index < 0 || index >= static_cast<std::int32_t>(CAnimeFile::kFrameCount)) index = 0;
    const SAnimeFrame& frame = record->file.frames[index];
    if (frame.width > 0 && frame.height > 0) {
        if (record->file.blend == 1)
            ScreenBlendFrame(target, x, y, record->sheet, frame);
        else
            target->BitBlt(x, y, frame.width, frame.height, *record->sheet, frame.x, frame.y, 2);
    }
    // Comes after the blit, so the frame shown is the one that was current on entry.
    if (advance == 1) Advance(record);
    return 1;
}

DWORD CAnimePlayer::Clear(CAnimeState* record, CDirectDrawSurface* sheet)
{
    if (record) ClearRecord(record);
    if (sheet) sheet->Release();
    return 0;
}
