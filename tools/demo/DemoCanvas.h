// A small raster of the demo's picture painters: straight RGBA in floats,
// shapes given by signed distance (so every edge is anti-aliased, or as soft
// as asked), "over" compositing, and deterministic noise.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace demo {

struct SColor {
    float r = 0, g = 0, b = 0;
};

inline SColor Rgb(float r, float g, float b) { return {r, g, b}; }
inline SColor Mix(SColor a, SColor b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline SColor Scale(SColor a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Smooth(float e0, float e1, float x)
{
    const float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

struct SPixel {
    SColor c;
    float a = 0;
};

struct SPoint {
    float x = 0, y = 0;
};

// A shape: its bounding box and a signed distance (negative inside).
struct SShape {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::function<float(float, float)> distance;
};

inline SShape Ellipse(float cx, float cy, float rx, float ry)
{
    return {cx - rx, cy - ry, cx + rx, cy + ry, [=](float x, float y) {
                const float dx = (x - cx) / rx, dy = (y - cy) / ry;
                return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
            }};
}

inline SShape Circle(float cx, float cy, float r) { return Ellipse(cx, cy, r, r); }

inline SShape RoundRect(float x0, float y0, float x1, float y1, float radius)
{
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    return {x0, y0, x1, y1, [=](float x, float y) {
                const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
                const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
                return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
            }};
}

inline SShape Rect(float x0, float y0, float x1, float y1) { return RoundRect(x0, y0, x1, y1, 0); }

// A segment from a to b with radius r.
inline SShape Capsule(SPoint a, SPoint b, float r)
{
    return {std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r, std::max(a.y, b.y) + r,
            [=](float x, float y) {
                const float px = x - a.x, py = y - a.y, bx = b.x - a.x, by = b.y - a.y;
                const float len = bx * bx + by * by;
                const float h = len > 0 ? Clamp01((px * bx + py * by) / len) : 0;
                const float dx = px - bx * h, dy = py - by * h;
                return std::sqrt(dx * dx + dy * dy) - r;
            }};
}

// Any simple polygon (exact distance, sign by crossings).
inline SShape Polygon(std::vector<SPoint> v)
{
    SShape s;
    s.x0 = s.x1 = v[0].x;
    s.y0 = s.y1 = v[0].y;
    for (const SPoint& p : v) {
        s.x0 = std::min(s.x0, p.x), s.x1 = std::max(s.x1, p.x);
        s.y0 = std::min(s.y0, p.y), s.y1 = std::max(s.y1, p.y);
    }
    s.distance = [v](float x, float y) {
        float d = 1e30f;
        bool inside = false;
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
            const float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
            const float wx = x - v[i].x, wy = y - v[i].y;
            const float len = ex * ex + ey * ey;
            const float h = len > 0 ? Clamp01((wx * ex + wy * ey) / len) : 0;
            const float bx = wx - ex * h, by = wy - ey * h;
            d = std::min(d, bx * bx + by * by);
            if ((v[i].y > y) != (v[j].y > y) && x < (v[j].x - v[i].x) * (y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
                inside = !inside;
        }
        return inside ? -std::sqrt(d) : std::sqrt(d);
    };
    return s;
}

// The band of width w around a shape's edge.
inline SShape Outline(SShape s, float w)
{
    auto d = s.distance;
    s.x0 -= w, s.y0 -= w, s.x1 += w, s.y1 += w;
    s.distance = [d, w](float x, float y) { return std::fabs(d(x, y)) - w / 2; };
    return s;
}

// What is inside a but not inside b.
inline SShape Subtract(SShape a, const SShape& b)
{
    auto da = a.distance, db = b.distance;
    a.distance = [da, db](float x, float y) { return std::max(da(x, y), -db(x, y)); };
    return a;
}

// Deterministic noise: a lattice of hashed values, smoothly interpolated.
inline float Hash(int x, int y, int seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFF) / 16777215.0f;
}

// period > 0 makes the noise repeat every period lattice cells along x.
inline float ValueNoise(float x, float y, int seed, int period = 0)
{
    const float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = x - fx, ty = y - fy;
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    auto at = [&](int cx, int cy) {
        if (period > 0) cx = ((cx % period) + period) % period;
        return Hash(cx, cy, seed);
    };
    const float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}

// Octaves of noise, 0..1; period as above, for the first octave.
inline float Fbm(float x, float y, int octaves, int seed, int period = 0)
{
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += ValueNoise(x, y, seed + o * 101, period) * amp;
        norm += amp;
        x *= 2, y *= 2, amp *= 0.5f;
        if (period > 0) period *= 2;
    }
    return sum / norm;
}

// The C library's generator of the kind the game uses, for scattering things.
class CDemoRandom {
public:
    explicit CDemoRandom(uint32_t seed) : m_state(seed) {}
    int Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }
    float Unit() { return static_cast<float>(Next()) / 32767.0f; }
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

private:
    uint32_t m_state;
};

class CCanvas {
public:
    CCanvas() = default;
    CCanvas(int w, int h) : m_w(w), m_h(h), m_px(static_cast<size_t>(w) * h) {}

    int Width() const { return m_w; }
    int Height() const { return m_h; }
    SPixel& At(int x, int y) { return m_px[static_cast<size_t>(y) * m_w + x]; }
    const SPixel& At(int x, int y) const { return m_px[static_cast<size_t>(y) * m_w + x]; }

    void Set(int x, int y, SColor c, float a)
    {
        if (x >= 0 && y >= 0 && x < m_w && y < m_h) At(x, y) = {c, a};
    }

    // Straight-alpha "over".
    void Blend(int x, int y, SColor c, float a)
    {
        if (a <= 0 || x < 0 || y < 0 || x >= m_w || y >= m_h) return;
        SPixel& d = At(x, y);
        const float outA = a + d.a * (1 - a);
        if (outA <= 0) return;
        const float kd = d.a * (1 - a) / outA, ks = a / outA;
        d.c = {c.r * ks + d.c.r * kd, c.g * ks + d.c.g * kd, c.b * ks + d.c.b * kd};
        d.a = outA;
    }

    // Adds light to the colour, keeping alpha.
    void AddLight(int x, int y, SColor c, float k)
    {
        if (k <= 0 || x < 0 || y < 0 || x >= m_w || y >= m_h) return;
        SPixel& d = At(x, y);
        d.c = {std::min(255.0f, d.c.r + c.r * k), std::min(255.0f, d.c.g + c.g * k), std::min(255.0f, d.c.b + c.b * k)};
    }

    void Fill(SColor c, float a = 1)
    {
        for (SPixel& p : m_px) p = {c, a};
    }

    // Every pixel from a function of its position.
    void Shade(const std::function<SColor(int, int)>& f, float a = 1)
    {
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x) At(x, y) = {f(x, y), a};
    }

    // A shape over the picture. soft is the width of the edge in pixels
    // (near 0 for a hard edge); colour may vary across the shape.
    void Draw(const SShape& s, const std::function<SColor(float, float)>& colour, float opacity = 1, float soft = 1)
    {
        const int x0 = std::max(0, static_cast<int>(std::floor(s.x0 - soft - 1)));
        const int y0 = std::max(0, static_cast<int>(std::floor(s.y0 - soft - 1)));
        const int x1 = std::min(m_w - 1, static_cast<int>(std::ceil(s.x1 + soft + 1)));
        const int y1 = std::min(m_h - 1, static_cast<int>(std::ceil(s.y1 + soft + 1)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                const float d = s.distance(px, py);
                const float cov = soft < 0.01f ? (d <= 0 ? 1.0f : 0.0f) : Clamp01(0.5f - d / soft);
                if (cov > 0) Blend(x, y, colour(px, py), cov * opacity);
            }
    }
    void Draw(const SShape& s, SColor c, float opacity = 1, float soft = 1)
    {
        Draw(s, [c](float, float) { return c; }, opacity, soft);
    }

    // A round light that fades out toward radius r, added to the colour.
    void Glow(float cx, float cy, float r, SColor c, float strength)
    {
        const int x0 = std::max(0, static_cast<int>(cx - r)), x1 = std::min(m_w - 1, static_cast<int>(cx + r));
        const int y0 = std::max(0, static_cast<int>(cy - r)), y1 = std::min(m_h - 1, static_cast<int>(cy + r));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
                const float t = 1 - std::sqrt(dx * dx + dy * dy) / r;
                if (t > 0) AddLight(x, y, c, strength * t * t);
            }
    }

    // The same light as a layer of its own: colour c with alpha rising toward the centre.
    void GlowAlpha(float cx, float cy, float r, SColor c, float strength)
    {
        const int x0 = std::max(0, static_cast<int>(cx - r)), x1 = std::min(m_w - 1, static_cast<int>(cx + r));
        const int y0 = std::max(0, static_cast<int>(cy - r)), y1 = std::min(m_h - 1, static_cast<int>(cy + r));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
                const float t = 1 - std::sqrt(dx * dx + dy * dy) / r;
                if (t > 0) Blend(x, y, c, Clamp01(strength * t * t));
            }
    }

    // Copies another canvas in at (dx, dy) with "over".
    void Paste(const CCanvas& src, int dx, int dy)
    {
        for (int y = 0; y < src.m_h; ++y)
            for (int x = 0; x < src.m_w; ++x) {
                const SPixel& p = src.At(x, y);
                Blend(x + dx, y + dy, p.c, p.a);
            }
    }

private:
    int m_w = 0, m_h = 0;
    std::vector<SPixel> m_px;
};

}  // namespace demo
