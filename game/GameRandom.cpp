/*
 * Advances one shared state per call; from seed 1 the first result is 41.
 */
#include "game/GameRandom.h"

namespace {
DWORD g_state = 1;
}

void SeedGameRandom(DWORD seed) { g_state = seed; }

int GameRandom()
{
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}
