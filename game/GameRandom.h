// The game's random numbers: the C library's generator of the original
// platform, x = x * 214013 + 2531011 with bits 16 to 30 as the result
// (0 to 32767), so that a seed gives the same sequence everywhere. Seeded
// once at start-up; main thread only.
#pragma once

#include "platform/types.h"

void SeedGameRandom(DWORD seed);
int GameRandom();
