// The demo's movie: an MPEG-1 video elementary stream of intra pictures
// whose blocks carry only their mean (so every 8 x 8 block is flat), which
// needs nothing but the DC tables of the standard. It is then disguised as
// the game ships movies: behind the bytes of a cover picture, under a ".bmp"
// name, with the movie's first bytes moved to its end.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo/DemoCanvas.h"
#include "tools/demo/DemoPainters.h"

namespace demo {

class CBitWriter {
public:
    void Put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            m_acc = static_cast<uint8_t>((m_acc << 1) | ((value >> i) & 1));
            if (++m_count == 8) {
                m_bytes.push_back(m_acc);
                m_acc = 0, m_count = 0;
            }
        }
    }
    // next_start_code: zero bits up to the byte boundary.
    void Align()
    {
        if (m_count) Put(0, 8 - m_count);
    }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    uint8_t m_acc = 0;
    int m_count = 0;
};

struct SYCbCr {
    int y = 16, cb = 128, cr = 128;
};

inline int ClampLevel(float v, int lo, int hi)
{
    const int r = static_cast<int>(std::floor(v + 0.5f));
    return r < lo ? lo : (r > hi ? hi : r);
}

inline SYCbCr ToYCbCr(SColor c)
{
    const float r = c.r / 255, g = c.g / 255, b = c.b / 255;
    return {ClampLevel(16 + 65.481f * r + 128.553f * g + 24.966f * b, 16, 235),
            ClampLevel(128 - 37.797f * r - 74.203f * g + 112.0f * b, 16, 240),
            ClampLevel(128 + 112.0f * r - 93.786f * g - 18.214f * b, 16, 240)};
}

// One DC value against its predictor; the AC part is empty (end of block).
inline void PutDcBlock(CBitWriter* w, int level, int* predictor, bool chroma)
{
    // dct_dc_size_luminance and dct_dc_size_chrominance (ISO 11172-2, B.5).
    static const uint32_t lumCode[9] = {0x4, 0x0, 0x1, 0x5, 0x6, 0xE, 0x1E, 0x3E, 0x7E};
    static const int lumBits[9] = {3, 2, 2, 3, 3, 4, 5, 6, 7};
    static const uint32_t chrCode[9] = {0x0, 0x1, 0x2, 0x6, 0xE, 0x1E, 0x3E, 0x7E, 0xFE};
    static const int chrBits[9] = {2, 2, 2, 3, 4, 5, 6, 7, 8};
    const int diff = level - *predictor;
    *predictor = level;
    int size = 0;
    for (int m = diff < 0 ? -diff : diff; m; m >>= 1) ++size;
    if (chroma) w->Put(chrCode[size], chrBits[size]);
    else w->Put(lumCode[size], lumBits[size]);
    if (size > 0) w->Put(static_cast<uint32_t>(diff > 0 ? diff : diff + (1 << size) - 1), size);
    w->Put(0x2, 2);  // end_of_block
}

constexpr int kMovieRate = 25;

// frames: pictures of (width / 8) x (height / 8) pixels, one per 8 x 8 block.
// bitRate (in 400 bit/s) goes into the sequence header; players estimate the
// length of an elementary stream from it.
inline std::vector<uint8_t> EncodeMpeg1IntraAt(const std::vector<CCanvas>& frames, int width, int height, uint32_t bitRate)
{
    CBitWriter w;
    const int mbw = width / 16, mbh = height / 16;
    w.Put(0x000001B3, 32);
    w.Put(static_cast<uint32_t>(width), 12);
    w.Put(static_cast<uint32_t>(height), 12);
    w.Put(1, 4);        // square pixels
    w.Put(3, 4);        // 25 pictures a second (kMovieRate)
    w.Put(bitRate, 18);
    w.Put(1, 1);
    w.Put(64, 10);  // vbv_buffer_size
    w.Put(0, 1);    // not constrained
    w.Put(0, 1);    // default intra matrix
    w.Put(0, 1);    // default non-intra matrix
    w.Align();
    for (size_t f = 0; f < frames.size(); ++f) {
        // Every picture is its own closed group, so any one can be sought.
        const uint32_t seconds = static_cast<uint32_t>(f / kMovieRate), pictures = static_cast<uint32_t>(f % kMovieRate);
        w.Put(0x000001B8, 32);
        w.Put(0, 1);
        w.Put(0, 5);
        w.Put(seconds / 60, 6);
        w.Put(1, 1);
        w.Put(seconds % 60, 6);
        w.Put(pictures, 6);
        w.Put(1, 1);  // closed
        w.Put(0, 1);
        w.Align();
        w.Put(0x00000100, 32);
        w.Put(0, 10);  // temporal reference
        w.Put(1, 3);   // intra picture
        w.Put(0xFFFF, 16);
        w.Put(0, 1);
        w.Align();
        const CCanvas& pic = frames[f];
        for (int row = 0; row < mbh; ++row) {
            w.Put(0x00000101 + static_cast<uint32_t>(row), 32);
            w.Put(8, 5);  // quantiser scale (not used by DC-only blocks)
            w.Put(0, 1);
            int py = 128, pcb = 128, pcr = 128;
            for (int col = 0; col < mbw; ++col) {
                w.Put(1, 1);  // address increment 1
                w.Put(1, 1);  // intra
                SYCbCr block[4];
                int cb = 0, cr = 0;
                for (int k = 0; k < 4; ++k) {
                    const SPixel& p = pic.At(col * 2 + (k & 1), row * 2 + (k >> 1));
                    block[k] = ToYCbCr(Scale(p.c, p.a));
                    cb += block[k].cb, cr += block[k].cr;
                }
                for (int k = 0; k < 4; ++k) PutDcBlock(&w, block[k].y, &py, false);
                PutDcBlock(&w, (cb + 2) / 4, &pcb, true);
                PutDcBlock(&w, (cr + 2) / 4, &pcr, true);
            }
            w.Align();
        }
    }
    w.Put(0x000001B7, 32);
    return std::move(w.Bytes());
}

// The stream with its true average bit rate in the header (the header's
// size does not depend on the value, so one trial pass measures it).
inline std::vector<uint8_t> EncodeMpeg1Intra(const std::vector<CCanvas>& frames, int width, int height)
{
    const size_t bytes = EncodeMpeg1IntraAt(frames, width, height, 1).size();
    const uint64_t bits = static_cast<uint64_t>(bytes) * 8 * kMovieRate;
    const uint64_t units = (bits + 400ull * frames.size() - 1) / (400ull * std::max<size_t>(frames.size(), 1));
    return EncodeMpeg1IntraAt(frames, width, height, static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(units, 1), 0x3FFFE)));
}

// The memory in the second lantern: a sepia lighthouse and two figures
// coming out of the fog, at block resolution.
inline std::vector<CCanvas> PaintMemoryMovie(int frames)
{
    std::vector<CCanvas> out;
    for (int f = 0; f < frames; ++f) {
        CCanvas c(128, 72);
        const float t = static_cast<float>(f) / frames;
        const float fade = Smooth(0.0f, 0.35f, t) * (1 - Smooth(0.85f, 1.0f, t));
        VerticalGradient(&c, {{0.0f, Rgb(196, 170, 128)}, {1.0f, Rgb(110, 88, 64)}});
        PaintTower(&c, 84, 60, 14, 0.19f, true);
        Silhouette(&c, 46, 72, 40, Rgb(80, 60, 44), false);
        Silhouette(&c, 58, 72, 37, Rgb(80, 60, 44), false);
        c.Glow(84, 17, 12 + 3 * std::sin(t * 6 * kPi), Rgb(255, 220, 150), 0.8f);
        for (int y = 0; y < 72; ++y)
            for (int x = 0; x < 128; ++x) {
                const float n = Fbm(x / 20.0f + t * 3, y / 8.0f, 3, 91);
                SPixel& p = c.At(x, y);
                p.c = Mix(Rgb(40, 30, 24), Mix(p.c, Rgb(230, 214, 190), Clamp01(n * 0.9f - 0.2f)), fade);
                p.a = 1;
            }
        out.push_back(std::move(c));
    }
    return out;
}

// The stored form of a movie: cover, the movie from byte N on, then its first
// N bytes (N = the cover's size); restored it is the movie and N zeros.
inline bool DisguiseMovie(const std::vector<uint8_t>& movie, const std::vector<uint8_t>& cover, std::vector<uint8_t>* out,
                          std::string* error)
{
    const size_t n = cover.size();
    if (n == 0 || movie.size() < n) {
        *error = "the movie must be at least as long as its cover picture";
        return false;
    }
    out->assign(cover.begin(), cover.end());
    out->insert(out->end(), movie.begin() + static_cast<long>(n), movie.end());
    out->insert(out->end(), movie.begin(), movie.begin() + static_cast<long>(n));
    return true;
}

}  // namespace demo
