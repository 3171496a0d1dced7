// The 312-byte block of the player's settings (and a few running states of
// the game screen), and the system data "option.dat" that keeps it between
// runs with the global variables and the bits of the event CGs seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/types.h"

class CVariableTable;

// 78 little-endian words; other code names them "options word 0" to 77.
struct CGameOptions {
    static constexpr DWORD kWordCount = 78;
    static constexpr DWORD kVoiceSlots = 18;

    std::int32_t plainReadColour;      // 0
    BYTE windowColour[3];              // 1: red, green, blue
    BYTE windowAlpha;
    BYTE textColour[3];                // 2
    BYTE readColour[3];                // 2-3
    BYTE unused3[2];
    std::int32_t skipOn;               // 4
    std::int32_t autoOn;               // 5
    std::int32_t autoTime;             // 6
    std::int32_t rightClickAction;     // 7
    std::int32_t unused8;              // 8
    std::int32_t windowed;             // 9
    std::int32_t wideFullScreen;       // 10
    std::int32_t windowSizeMode;       // 11
    std::int32_t readTracking;         // 12
    std::int32_t lowerMusicForVoice;   // 13
    std::int32_t noTransitions;        // 14
    std::int32_t skipUnread;           // 15
    std::int32_t outlinedText;         // 16
    std::int32_t voiceSetsLowering;    // 17
    std::int32_t masterMute;           // 18
    std::int32_t musicMute;            // 19
    std::int32_t voiceMute;            // 20
    std::int32_t effectMute;           // 21
    std::int32_t revealRate;           // 22
    std::int32_t autoDelayVoiced;      // 23
    std::int32_t masterVolume;         // 24
    std::int32_t musicVolume;          // 25
    std::int32_t voiceVolume;          // 26
    std::int32_t effectVolume;         // 27
    std::int32_t saveScreenPage;       // 28
    std::int32_t saveScreenSlot;       // 29
    std::int32_t wheelEnabled;         // 30
    std::int32_t confirmations;        // 31
    std::int32_t movieMode;            // 32
    std::int32_t skipRequested;        // 33
    std::int32_t autoRequested;        // 34
    std::int32_t voiceWaitMode;        // 35
    std::int32_t effectsSwitch;        // 36
    std::int32_t skipStopsAtChoice;    // 37
    std::int32_t voiceSlotVolume[kVoiceSlots];  // 38-55
    std::int32_t voiceSlotMute[kVoiceSlots];    // 56-73
    std::int32_t autoDelay;            // 74
    std::int32_t stopVoiceOnAdvance;   // 75
    std::int32_t holdToSkip;           // 76
    std::int32_t unused77;             // 77

    // Options word i as a signed value (0 outside 0 to 77).
    std::int32_t GetWord(DWORD i) const
    {
        std::int32_t v = 0;
        if (i < kWordCount) std::memcpy(&v, reinterpret_cast<const BYTE*>(this) + 4 * i, 4);
        return v;
    }
    void SetWord(DWORD i, std::int32_t v)
    {
        if (i < kWordCount) std::memcpy(reinterpret_cast<BYTE*>(this) + 4 * i, &v, 4);
    }
};
static_assert(sizeof(CGameOptions) == 312);
static_assert(offsetof(CGameOptions, voiceSlotVolume) == 38 * 4);
static_assert(offsetof(CGameOptions, unused77) == 77 * 4);

// Bits of the event CGs shown: bit i is byte i / 8, bit i mod 8 from the lowest.
inline constexpr DWORD kCgSeenBytes = 251;

// All bytes 0, then the defaults; the read-text colour depends on the
// edition. 1.
DWORD SetDefaultOptions(CGameOptions* block);

// The system data, in the folder "sys\" of the install folder. The game
// screen holds the block and the bits and calls these with its own.
//
// Writes beside the old file and replaces it only once the new one is
// complete. 1 written; 0 when it cannot be written (the old file stays).
DWORD WriteOptionFile(const char* name, const CVariableTable& table, const CGameOptions& block,
                      const BYTE* cgSeen);
// Clears the bits, then reads the file: the global variables of the table
// (names "G_...") take their stored values, the block and the bits are
// replaced. 0 when the file cannot be opened, or (reported to the error
// log) when it is shorter than its counts promise: nothing is changed then
// but the cleared bits.
DWORD ReadOptionFile(const char* name, CVariableTable* table, CGameOptions* block, BYTE* cgSeen);
// The reading of the file's bytes, for ReadOptionFile and its checks.
DWORD ParseOptionData(const BYTE* data, std::size_t size, CVariableTable* table, CGameOptions* block,
                      BYTE* cgSeen);
