#include "engine/Lzss.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned kRingSize = 4096;
constexpr unsigned kRingMask = kRingSize - 1;
constexpr unsigned kRingStart = kRingSize - 18;
constexpr unsigned kMinMatch = 3;
constexpr unsigned kMaxMatch = 18;

// The fast loop decodes whole flag groups without bounds checks. It may write
// up to 21 bytes past the end of a reference; it runs only while the source
// holds a group (17 bytes) and enough after it to produce more than that
// (three groups of literals), so whatever it writes ahead is written again
// before decoding can stop.
constexpr std::ptrdiff_t kSrcSlack = 17 + 27;
constexpr std::ptrdiff_t kDstSlack = 7 * 18 + 24;

inline void Copy8(BYTE* d, const BYTE* s)
{
    std::uint64_t v;
    std::memcpy(&v, s, 8);
    std::memcpy(d, &v, 8);
}

inline void Copy16(BYTE* d, const BYTE* s)
{
    std::uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + 8, 8);
    std::memcpy(d, &a, 8);
    std::memcpy(d + 8, &b, 8);
}

// How far back in the output a ring position lies once `done` bytes have
// been written: 1 to 4096 (4096 when it is the write position itself).
inline DWORD Distance(DWORD done, unsigned ringPos)
{
    return ((kRingStart + done - ringPos - 1) & kRingMask) + 1;
}

// A reference copied one byte at a time; positions before the start of the
// output are the ring's initial zeros.
inline BYTE* CopyExact(BYTE* d, const BYTE* dst, DWORD dist, unsigned len)
{
    for (unsigned k = 0; k < len; ++k, ++d)
        *d = static_cast<DWORD>(d - dst) >= dist ? d[-static_cast<std::ptrdiff_t>(dist)] : 0;
    return d;
}

// A reference from inside the output, written in 8-byte pieces (up to 24
// bytes). Short distances are first spread out to a distance of at least 8
// that keeps the period.
inline void CopyFast(BYTE* d, DWORD dist)
{
    const BYTE* m = d - dist;
    if (dist >= 16) {
        Copy16(d, m);
        Copy8(d + 16, m + 16);
        return;
    }
    if (dist < 8) {
        static constexpr unsigned kInc[8] = {0, 1, 2, 1, 0, 4, 4, 4};
        static constexpr int kDec[8] = {0, 0, 0, -1, -4, 1, 2, 3};
        d[0] = m[0];
        d[1] = m[1];
        d[2] = m[2];
        d[3] = m[3];
        m += kInc[dist];
        std::memcpy(d + 4, m, 4);
        m -= kDec[dist];
        // m is now the source of d + 8, at least 8 behind it and a whole
        // number of periods.
        Copy8(d + 8, m);
        Copy8(d + 16, m + 8);
        return;
    }
    Copy8(d, m);
    Copy8(d + 8, m + 8);
    Copy8(d + 16, m + 16);
}

}  // namespace

DWORD LzssDecodePlain(const BYTE* src, DWORD srcSize, BYTE* dst, DWORD dstSize)
{
    BYTE ring[kRingSize] = {};
    unsigned r = kRingStart;
    unsigned flags = 0;
    DWORD in = 0;
    DWORD out = 0;
    while (out < dstSize) {
        flags >>= 1;
        if (!(flags & 0x100)) {
            if (in >= srcSize) break;
            flags = src[in++] | 0xFF00;
        }
        if (flags & 1) {
            if (in >= srcSize) break;
            const BYTE c = src[in++];
            dst[out++] = c;
            ring[r] = c;
            r = (r + 1) & kRingMask;
        } else {
            if (srcSize - in < 2) break;
            const unsigned b0 = src[in++];
            const unsigned b1 = src[in++];
            const unsigned pos = b0 | ((b1 & 0xF0) << 4);
            const unsigned len = (b1 & 0x0F) + kMinMatch;
            for (unsigned k = 0; k < len && out < dstSize; ++k) {
                const BYTE c = ring[(pos + k) & kRingMask];
                dst[out++] = c;
                ring[r] = c;
                r = (r + 1) & kRingMask;
            }
        }
    }
    return out;
}

DWORD LzssDecode(const BYTE* src, DWORD srcSize, BYTE* dst, DWORD dstSize)
{
    // The ring always holds the last 4096 bytes of output (zeros before the
    // start), so references are read from the output itself.
    const BYTE* s = src;
    const BYTE* const sEnd = src + srcSize;
    BYTE* d = dst;
    BYTE* const dEnd = dst + dstSize;

    while (sEnd - s >= kSrcSlack && dEnd - d >= kDstSlack) {
        unsigned flags = *s++;
        int left = 8;
        for (;;) {
            const int run = std::countr_one(flags);
            if (run) {
                Copy8(d, s);
                d += run;
                s += run;
                left -= run;
                if (!left) break;
                flags >>= run;
            }
            const unsigned b0 = s[0];
            const unsigned b1 = s[1];
            s += 2;
            const unsigned len = (b1 & 0x0F) + kMinMatch;
            const DWORD done = static_cast<DWORD>(d - dst);
            const DWORD dist = Distance(done, b0 | ((b1 & 0xF0) << 4));
            if (dist <= done)
                CopyFast(d, dist);
            else
                CopyExact(d, dst, dist, len);
            d += len;
            if (!--left) break;
            flags >>= 1;
        }
    }

    // The rest, with every read and write checked.
    unsigned flags = 0;
    int left = 0;
    while (d < dEnd) {
        if (!left) {
            if (s >= sEnd) break;
            flags = *s++;
            left = 8;
        }
        if (flags & 1) {
            if (s >= sEnd) break;
            *d++ = *s++;
        } else {
            if (sEnd - s < 2) break;
            const unsigned b0 = s[0];
            const unsigned b1 = s[1];
            s += 2;
            const unsigned len = (b1 & 0x0F) + kMinMatch;
            const DWORD done = static_cast<DWORD>(d - dst);
            const DWORD dist = Distance(done, b0 | ((b1 & 0xF0) << 4));
            d = CopyExact(d, dst, dist, static_cast<unsigned>(std::min<std::ptrdiff_t>(len, dEnd - d)));
        }
        flags >>= 1;
        --left;
    }
    return static_cast<DWORD>(d - dst);
}

std::vector<BYTE> LzssEncode(const BYTE* src, std::size_t size)
{
    // The input behind 4096 zeros: the ring's initial contents, which
    // references may reach.
    constexpr std::size_t kPre = kRingSize;
    constexpr unsigned kHashBits = 15;
    constexpr std::uint32_t kNone = 0xFFFFFFFF;
    constexpr std::size_t kChainWindow = 2 * kRingSize;  // a slot is reused only beyond the reach of a match
    constexpr int kMaxChain = 256;

    std::vector<BYTE> buf(kPre + size);
    if (size) std::memcpy(buf.data() + kPre, src, size);
    const std::size_t end = buf.size();
    std::vector<std::uint32_t> head(std::size_t{1} << kHashBits, kNone);
    std::vector<std::uint32_t> prev(kChainWindow, kNone);

    auto hash = [&](std::size_t p) {
        const std::uint32_t v = buf[p] | (buf[p + 1] << 8) | (buf[p + 2] << 16);
        return (v * 2654435761u) >> (32 - kHashBits);
    };
    std::size_t inserted = 0;  // positions below this are in the chains
    auto insertUpTo = [&](std::size_t p) {
        for (; inserted < p && inserted + kMinMatch <= end; ++inserted) {
            const std::uint32_t h = hash(inserted);
            prev[inserted % kChainWindow] = head[h];
            head[h] = static_cast<std::uint32_t>(inserted);
        }
        inserted = std::max(inserted, p);
    };
    auto longest = [&](std::size_t p, std::size_t* at) -> unsigned {
        const unsigned maxLen = static_cast<unsigned>(std::min<std::size_t>(kMaxMatch, end - p));
        if (maxLen < kMinMatch) return 0;
        insertUpTo(p);
        unsigned best = 0;
        std::uint32_t cand = head[hash(p)];
        for (int chain = kMaxChain; cand != kNone && p - cand <= kRingSize && chain > 0; --chain) {
            unsigned len = 0;
            while (len < maxLen && buf[cand + len] == buf[p + len]) ++len;
            if (len > best) {
                best = len;
                *at = cand;
                if (len == maxLen) break;
            }
            const std::uint32_t next = prev[cand % kChainWindow];
            if (next == kNone || next >= cand) break;
            cand = next;
        }
        return best >= kMinMatch ? best : 0;
    };

    std::vector<BYTE> out;
    out.reserve(size / 2 + 16);
    std::size_t flagAt = 0;
    unsigned bit = 8;
    auto item = [&]() {
        if (bit == 8) {
            flagAt = out.size();
            out.push_back(0);
            bit = 0;
        }
        return bit++;
    };

    insertUpTo(kPre);
    for (std::size_t p = kPre; p < end;) {
        std::size_t at = 0;
        unsigned len = longest(p, &at);
        if (len && len < kMaxMatch) {
            std::size_t next = 0;
            if (longest(p + 1, &next) > len) len = 0;  // a literal now buys a longer match next
        }
        const unsigned b = item();
        if (!len) {
            out[flagAt] |= static_cast<BYTE>(1u << b);
            out.push_back(buf[p]);
            ++p;
        } else {
            const std::size_t done = p - kPre;
            const unsigned ringPos = static_cast<unsigned>((kRingStart + done - (p - at)) & kRingMask);
            out.push_back(static_cast<BYTE>(ringPos & 0xFF));
            out.push_back(static_cast<BYTE>(((ringPos >> 4) & 0xF0) | (len - kMinMatch)));
            p += len;
        }
    }
    return out;
}
