// LZSS as the archives pack it: a 4096-byte ring of zeros written from 4078,
// flag bytes read lowest bit first (1 = literal), references of two bytes
// holding a 12-bit ring position and a length of 3 to 18.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/types.h"

// Decodes until dstSize bytes are written or the source runs out; returns
// the number of bytes written. Bytes that are not produced keep what dst held.
DWORD LzssDecode(const BYTE* src, DWORD srcSize, BYTE* dst, DWORD dstSize);

// The same decoding done the direct way, one byte at a time through the ring.
// It is the reference the fast decoder is checked against.
DWORD LzssDecodePlain(const BYTE* src, DWORD srcSize, BYTE* dst, DWORD dstSize);

// Packs data so that LzssDecode(result, ..., size) gives it back. Matches may
// reach into the ring's initial zeros. Greedy matching with one step of lazy
// evaluation over hash chains.
std::vector<BYTE> LzssEncode(const BYTE* src, std::size_t size);
