// The blit family's hot paths in 8888 and 565 on both pixel paths, in
// nanoseconds per pixel beside pixman's nearest equivalent on the same
// pictures, and the milliseconds of a typical frame beside the same frame
// composed by pixman.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/Ratio.h"
#include "engine/DIB.h"
#include "engine/DirectDrawManager.h"
#include "engine/DirectDrawSurface.h"
#include "engine/EffectTable.h"
#include "platform/cpu.h"
#include "platform/headless/Headless.h"

namespace {

// Width and height in pixels. Every full-screen case covers kW * kH = 589,824 pixels, which is
// also the count that turns its time into a per-pixel figure.
constexpr int kW = 1024, kH = 576;         // the game screen
constexpr int kSpriteW = 400, kSpriteH = 576;  // a standing character
// The cell side in pixels and the number of cells drawn per frame, 25 to a line (see GlyphX and
// GlyphY).
constexpr int kGlyph = 28, kGlyphs = 150;

// ---- pictures ----------------------------------------------------------

using Surface = std::unique_ptr<CDirectDrawSurface>;

// The pixel format has to be set through Use() before this is called, because Paint and Wrap later
// ask the surface itself which format it has.
Surface Make(int w, int h)
{
    auto s = std::make_unique<CDirectDrawSurface>();
    s->Create(w, h, CDirectDrawSurface::kSystemMemory);
    return s;
}

// Fills the surface with a gradient plus up to 15 levels of noise, written byte by byte, so the
// same code serves both formats. The generator starts from the seed, so one seed gives the same
// bytes in our case and in pixman's. In 8888 the fourth byte gets noise too, which is why Wrap
// must not present it as alpha by default.
void Paint(CDirectDrawSurface& s, unsigned seed)
{
    std::mt19937 rng(seed);
    const int bpp = SurfaceBytesPerPixel(s.GetPixelFormat());
    for (int y = 0; y < s.GetHeight(); ++y) {
        // Rows are found by the pitch, which may be larger than the width times the bytes per
        // pixel; any padding is left untouched.
        BYTE* p = s.Lock() + static_cast<std::ptrdiff_t>(y) * s.GetPitch();
        for (int x = 0; x < s.GetWidth() * bpp; ++x) p[x] = static_cast<BYTE>((x * 3 + y * 5 + (rng() & 15)) & 255);
    }
}

// A character's alpha: opaque inside an ellipse, a soft edge of 3 pixels,
// transparent around it.
void SpriteAlpha(CAlphaMap& m)
{
    // For the 400 x 576 sprite the centre is (200, 288) and the half-axes are 168 and about 271.
    const double cx = m.GetWidth() / 2.0, cy = m.GetHeight() / 2.0, rx = m.GetWidth() * 0.42, ry = m.GetHeight() * 0.47;
    for (int y = 0; y < m.GetHeight(); ++y)
        for (int x = 0; x < m.GetWidth(); ++x) {
            const double d = std::hypot((x - cx) / rx, (y - cy) / ry);
            // d is 0 at the centre and 1 on the rim. Along the horizontal axis of the sprite, x =
            // 368 gives edge 0 and alpha 0, x = 365 gives edge 1 and alpha 255, and x = 366 about
            // 170. Along the vertical axis the same ramp stretches to nearly 5 pixels, since ry is
            // larger than rx.
            const double edge = (1.0 - d) * rx / 3.0;  // pixels inside the rim, in thirds
            m.GetRow(y)[x] = static_cast<BYTE>(edge >= 1 ? 255 : edge <= 0 ? 0 : edge * 255);
        }
}

// A glyph cell's alpha: three anti-aliased strokes.
void GlyphAlpha(CAlphaMap& m)
{
    for (int y = 0; y < m.GetHeight(); ++y)
        for (int x = 0; x < m.GetWidth(); ++x) {
            // Each term is the distance to one stroke's border, negative inside: a vertical at x =
            // 14, a horizontal at y = 9 and a diagonal along x + y = 34. Dividing by 1.4, roughly
            // the square root of 2, turns the diagonal's sum into a distance in pixels.
            const double a = std::fabs(x - 14.0) - 2.0, b = std::fabs(y - 9.0) - 1.5, c = std::fabs(x + y - 34.0) / 1.4 - 1.5;
            const double d = std::min({a, b, c});
            // The nearest stroke decides, and the alpha falls from 255 to 0 over one pixel. Away
            // from the other strokes, row 10 has d = -0.5 and gives 255, row 11 has d = 0.5 and
            // gives 127, and row 12 gives 0.
            m.GetRow(y)[x] = static_cast<BYTE>(d <= 0 ? 255 : d >= 1 ? 0 : (1 - d) * 255);
        }
}

// ---- the run's pixel format and path -------------------------------------

void Use(int format, bool vector)
{
    // The display and the manager are given the same format. This comes first in every case, ahead
    // of any Make().
    platform::headless::SetDisplayPixelFormat(format);
    GetDirectDrawManager()->SetPixelFormat(format);
    // The platform override and the engine's own flag are set together, so that they cannot
    // contradict each other. They do not steer pixman, which picks its own routines.
    platform::SetMmxOverride(vector ? 1 : 0);
    MMXEnabled = vector ? 1 : 0;
}

// 565 has no alpha bits, so the flag matters only for the 32-bit format. There x8r8g8b8 makes
// pixman take every pixel as opaque, and the coverage comes from the mask alone.
pixman_format_code_t PixFormat(int format, bool alpha)
{
    if (format == 565) return PIXMAN_r5g6b5;
    return alpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8;
}

// Owns one reference to a pixman image. Copying is forbidden because two owners would release the
// same reference twice; a moved-from Pic holds null and releases nothing.
struct Pic {
    pixman_image_t* image;
    explicit Pic(pixman_image_t* i) : image(i) {}
    Pic(const Pic&) = delete;
    Pic& operator=(const Pic&) = delete;
    Pic(Pic&& o) noexcept : image(o.image) { o.image = nullptr; }
    ~Pic()
    {
        if (image) pixman_image_unref(image);
    }
};

// The image draws straight into the surface's memory, and pixman neither copies nor frees those
// bits. The surface must therefore outlive the Pic, which the callers ensure by declaring their
// surfaces first.
Pic Wrap(CDirectDrawSurface& s, bool alpha = false)
{
    return Pic(pixman_image_create_bits(PixFormat(s.GetPixelFormat(), alpha), s.GetWidth(), s.GetHeight(),
                                        reinterpret_cast<uint32_t*>(s.Lock()), s.GetPitch()));
}

// A plane copied into rows of whole words, as pixman's a8.
struct PlanePic {
    std::vector<uint32_t> bits;
    // Points into bits. The destructor body releases the image before the vector is destroyed.
    pixman_image_t* image;
    explicit PlanePic(const CAlphaMap& m)
    {
        // Rounds the row up to a multiple of 4 bytes, since pixman wants strides of whole 32-bit
        // words: a width of 28 stays 28, and 30 becomes 32. The padding stays zero.
        const int stride = (m.GetWidth() + 3) & ~3;
        bits.assign(static_cast<std::size_t>(stride) * m.GetHeight() / 4, 0);
        for (int y = 0; y < m.GetHeight(); ++y)
            std::memcpy(reinterpret_cast<BYTE*>(bits.data()) + static_cast<std::ptrdiff_t>(y) * stride, m.GetRow(y),
                        static_cast<std::size_t>(m.GetWidth()));
        image = pixman_image_create_bits(PIXMAN_a8, m.GetWidth(), m.GetHeight(), bits.data(), stride);
    }
    ~PlanePic() { pixman_image_unref(image); }
};

// A premultiplied a8r8g8b8 picture with the surface's plane as its alpha,
// for pixman's scaled and turned OVER.
struct Premultiplied {
    // Stays 32-bit in the 565 runs as well, because a 565 source has no room for the alpha.
    std::vector<uint32_t> bits;
    pixman_image_t* image;
    explicit Premultiplied(CDirectDrawSurface& s)
    {
        const int w = s.GetWidth(), h = s.GetHeight();
        bits.resize(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned a = s.GetAlphaMap().GetRow(y)[x];
                // The colours come from the position and not from the surface's pixels; only the
                // alpha is taken from the surface.
                const unsigned r = (x * 3) & 255, g = (y * 5) & 255, b = (x + y) & 255;
                // OVER adds the source colour as it stands to the dimmed destination, so each
                // channel must already be scaled by its alpha: 200 at alpha 128 is stored as 200 *
                // 128 / 255 = 100.
                bits[static_cast<std::size_t>(y) * w + x] = a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | b * a / 255;
            }
        image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, bits.data(), w * 4);
    }
    ~Premultiplied() { pixman_image_unref(image); }
};

// The rate flag multiplies the pixels of one iteration by the iterations and divides by the time;
// kInvert turns pixels per second into seconds per pixel. A full-screen pass of 0.1 ms thus shows
// about 0.17 ns. The pixel count must be that of a single iteration.
void PerPixel(benchmark::State& state, double pixels)
{
    state.counters["per_px"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- single operations ---------------------------------------------------

enum class Op { Copy, Alpha, AlphaOpacity, Blend, BlendByPlane, Zoom, Rotate };

constexpr LONG kZoom = 1229;  // 1.2
// 400 * 1229 / 1024 gives 480 after integer division.
constexpr int kZoomedW = kSpriteW * kZoom / 1024;
// Counted in 1024ths of a full turn, as the conversion in BM_Pixman shows: 100 is about 35
// degrees.
constexpr LONG kAngle = 100;
// RotateAlphaBlt's square about the sprite's centre, cut to the screen.
constexpr int kTurnX = 300 + kSpriteW / 2, kTurnY = kSpriteH / 2, kTurnR = 407;

// Times one engine operation. The pictures are made and painted outside the timed loop, with the
// seeds that BM_Pixman uses, so both sides work on equal input.
void BM_Ours(benchmark::State& state, Op op, int format, bool vector)
{
    Use(format, vector);
    auto dst = Make(kW, kH), bg = Make(kW, kH), sprite = Make(kSpriteW, kSpriteH), other = Make(kW, kH);
    Paint(*dst, 1);
    Paint(*bg, 2);
    Paint(*sprite, 3);
    Paint(*other, 4);
    SpriteAlpha(sprite->GetAlphaMap());
    std::vector<BYTE> plane(static_cast<std::size_t>(kW) * kH);
    // The sum reaches 1598, and 1598 / 6 = 266 no longer fits a byte, so the plane's last
    // diagonals start again from 0. BM_Pixman builds its plane by the same formula and gets the
    // same values.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) plane[static_cast<std::size_t>(y) * kW + x] = static_cast<BYTE>((x + y) / 6);
    RECT r;
    double pixels = 0;
    for (auto _ : state) {
        switch (op) {
        case Op::Copy: dst->BitBlt(0, 0, kW, kH, *bg, 0, 0, 0); pixels = kW * kH; break;
        case Op::Alpha: dst->BitBlt(300, 0, kSpriteW, kSpriteH, *sprite, 0, 0, 2); pixels = kSpriteW * kSpriteH; break;
        case Op::AlphaOpacity:
            dst->BitBltAlpha(300, 0, kSpriteW, kSpriteH, *sprite, 0, 0, 200);
            pixels = kSpriteW * kSpriteH;
            break;
        case Op::Blend: dst->BlendBlt(&r, *dst, 0, 0, kW, kH, *other, 0, 0, 100); pixels = kW * kH; break;
        case Op::BlendByPlane: dst->BlendByPlane(*dst, *other, plane.data()); pixels = kW * kH; break;
        // The scaled sprite is 691 rows high and starts 40 rows above the screen, so it fills all
        // kH rows; only the visible 480 x 576 pixels are counted.
        case Op::Zoom:
            dst->ZoomAlphaBlt(200, -40, *sprite, kZoom);
            pixels = kZoomedW * kH;
            break;
        case Op::Rotate:
            dst->RotateAlphaBlt(300, 0, *sprite, 0, 0, kSpriteW, kSpriteH, kAngle, 1024.0f, -1024, -1024);
            pixels = kSpriteW * kSpriteH;
            break;
        }
        // Makes the compiler treat memory as read here, so the drawing cannot be optimised away.
        benchmark::ClobberMemory();
    }
    PerPixel(state, pixels);
    ClearSurfaceList();
}

// The pixman counterpart of BM_Ours. One result per format serves as the reference for both the
// vector and the plain run.
void BM_Pixman(benchmark::State& state, Op op, int format)
{
    Use(format, true);
    auto dst = Make(kW, kH), bg = Make(kW, kH), sprite = Make(kSpriteW, kSpriteH), other = Make(kW, kH);
    Paint(*dst, 1);
    Paint(*bg, 2);
    Paint(*sprite, 3);
    Paint(*other, 4);
    SpriteAlpha(sprite->GetAlphaMap());
    CAlphaMap plane;
    plane.Create(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) plane.GetRow(y)[x] = static_cast<BYTE>((x + y) / 6);
    Pic d = Wrap(*dst), b = Wrap(*bg), s = Wrap(*sprite), o = Wrap(*other);
    PlanePic spriteMask(sprite->GetAlphaMap()), planeMask(plane), fadedMask(sprite->GetAlphaMap());
    // pixman colours have 16 bits per channel; multiplying by 257 maps 0..255 exactly onto
    // 0..65535.
    const pixman_color_t opacity{0, 0, 0, 200 * 257};
    pixman_image_t* fade = pixman_image_create_solid_fill(&opacity);
    // IN multiplies the solid's alpha by the mask already in the destination, so fadedMask ends as
    // plane * 200 / 255: 255 becomes 200 and 128 becomes 100. It runs before the timed loop, so
    // its cost is not measured.
    pixman_image_composite32(PIXMAN_OP_IN, fade, nullptr, fadedMask.image, 0, 0, 0, 0, 0, 0, kSpriteW, kSpriteH);
    pixman_image_unref(fade);
    Premultiplied pre(*sprite);
    const pixman_color_t level{0, 0, 0, 100 * 257};
    pixman_image_t* solid = pixman_image_create_solid_fill(&level);
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    if (op == Op::Zoom) {
        // pixman's transform leads from destination to source, so enlarging by 1.2 needs the
        // inverse factor, 1024 / 1229 or about 0.83.
        pixman_transform_init_scale(&t, pixman_double_to_fixed(1024.0 / kZoom), pixman_double_to_fixed(1024.0 / kZoom));
        pixman_image_set_filter(pre.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    } else if (op == Op::Rotate) {
        // Destination to source: turned back about the two centres.
        const double a = kAngle * 2 * M_PI / 1024, c = std::cos(a), sn = std::sin(a);
        const double cs = kSpriteW / 2.0, ct = kSpriteH / 2.0;
        t.matrix[0][0] = pixman_double_to_fixed(c);
        t.matrix[0][1] = pixman_double_to_fixed(sn);
        // The last column makes the screen point (500, 288) land on the sprite's centre (200,
        // 288). A point 10 pixels to the right of it lands near (208.2, 282.2).
        t.matrix[0][2] = pixman_double_to_fixed(cs - c * kTurnX - sn * kTurnY);
        t.matrix[1][0] = pixman_double_to_fixed(-sn);
        t.matrix[1][1] = pixman_double_to_fixed(c);
        t.matrix[1][2] = pixman_double_to_fixed(ct + sn * kTurnX - c * kTurnY);
        pixman_image_set_filter(pre.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    pixman_image_set_transform(pre.image, &t);
    double pixels = 0;
    for (auto _ : state) {
        switch (op) {
        case Op::Copy:
            pixman_image_composite32(PIXMAN_OP_SRC, b.image, nullptr, d.image, 0, 0, 0, 0, 0, 0, kW, kH);
            pixels = kW * kH;
            break;
        case Op::Alpha:
            pixman_image_composite32(PIXMAN_OP_OVER, s.image, spriteMask.image, d.image, 0, 0, 0, 0, 300, 0, kSpriteW,
                                     kSpriteH);
            pixels = kSpriteW * kSpriteH;
            break;
        case Op::AlphaOpacity:
            // pixman has no plane-times-opacity mask: it gets the product made beforehand.
            pixman_image_composite32(PIXMAN_OP_OVER, s.image, fadedMask.image, d.image, 0, 0, 0, 0, 300, 0, kSpriteW,
                                     kSpriteH);
            pixels = kSpriteW * kSpriteH;
            break;
        case Op::Blend:
            pixman_image_composite32(PIXMAN_OP_OVER, o.image, solid, d.image, 0, 0, 0, 0, 0, 0, kW, kH);
            pixels = kW * kH;
            break;
        case Op::BlendByPlane:
            pixman_image_composite32(PIXMAN_OP_OVER, o.image, planeMask.image, d.image, 0, 0, 0, 0, 0, 0, kW, kH);
            pixels = kW * kH;
            break;
        case Op::Zoom:
            // The transform applies to the source offset too, so starting at row 40 of the
            // enlarged picture matches ZoomAlphaBlt's destination of y = -40.
            pixman_image_composite32(PIXMAN_OP_OVER, pre.image, nullptr, d.image, 0, 40, 0, 0, 200, 0, kZoomedW, kH);
            pixels = kZoomedW * kH;
            break;
        // The matrix is written for screen coordinates, so the source offset must equal the
        // destination's: both start at x = 500 - 407 = 93 and run 814 pixels wide.
        case Op::Rotate:
            // The same square as RotateAlphaBlt walks; pixels counted as the sprite's.
            pixman_image_composite32(PIXMAN_OP_OVER, pre.image, nullptr, d.image, kTurnX - kTurnR, 0, 0, 0,
                                     kTurnX - kTurnR, 0, 2 * kTurnR, kH);
            pixels = kSpriteW * kSpriteH;
            break;
        }
        benchmark::ClobberMemory();
    }
    PerPixel(state, pixels);
    pixman_image_unref(solid);
    ClearSurfaceList();
}

// ---- a typical frame ------------------------------------------------------

struct Frame {
    Surface back, bg, other, glyph;
    Surface sprites[3];
    std::vector<BYTE> plane;
    explicit Frame(int seed)
    {
        // Left unpainted, because each frame begins by copying the background over all of it.
        back = Make(kW, kH);
        bg = Make(kW, kH);
        other = Make(kW, kH);
        glyph = Make(kGlyph, kGlyph);
        Paint(*bg, seed);
        Paint(*other, seed + 1);
        Paint(*glyph, seed + 2);
        GlyphAlpha(glyph->GetAlphaMap());
        for (int i = 0; i < 3; ++i) {
            sprites[i] = Make(kSpriteW, kSpriteH);
            Paint(*sprites[i], seed + 3 + i);
            SpriteAlpha(sprites[i]->GetAlphaMap());
        }
        plane.resize(static_cast<std::size_t>(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) plane[static_cast<std::size_t>(y) * kW + x] = static_cast<BYTE>((x * 2 + y) / 10);
    }
    // 150 cells in six lines of the message window.
    static int GlyphX(int i) { return 60 + (i % 25) * 36; }
    // The last cell, i = 149, sits at (924, 540) and ends at (952, 568), inside the screen.
    static int GlyphY(int i) { return 400 + (i / 25) * 28; }
};

void BM_FrameOurs(benchmark::State& state, int format, bool vector)
{
    Use(format, vector);
    Frame f(10);
    for (auto _ : state) {
        f.back->BitBlt(0, 0, kW, kH, *f.bg, 0, 0, 0);
        // The sprites start at x = -60, 252 and 564, so the first is clipped on the left and
        // neighbours overlap by 88 pixels.
        for (int i = 0; i < 3; ++i) f.back->BitBlt(-60 + i * 312, 0, kSpriteW, kSpriteH, *f.sprites[i], 0, 0, 2);
        for (int i = 0; i < kGlyphs; ++i)
            f.back->BitBltAlpha(Frame::GlyphX(i), Frame::GlyphY(i), kGlyph, kGlyph, *f.glyph, 0, 0, 255);
        f.back->BlendByPlane(*f.back, *f.other, f.plane.data());
        benchmark::ClobberMemory();
    }
    ClearSurfaceList();
}

// Draws the same layers in the same order as BM_FrameOurs; the order matters because each layer is
// composed over the result of the ones before. The glyphs need no faded mask here, since the other
// side draws them at opacity 255.
void BM_FramePixman(benchmark::State& state, int format)
{
    Use(format, true);
    Frame f(10);
    Pic back = Wrap(*f.back), bg = Wrap(*f.bg), other = Wrap(*f.other), glyph = Wrap(*f.glyph);
    PlanePic glyphMask(f.glyph->GetAlphaMap());
    std::vector<std::unique_ptr<Pic>> sprites;
    std::vector<std::unique_ptr<PlanePic>> masks;
    for (auto& s : f.sprites) {
        sprites.push_back(std::make_unique<Pic>(Wrap(*s)));
        masks.push_back(std::make_unique<PlanePic>(s->GetAlphaMap()));
    }
    CAlphaMap planeMap;
    planeMap.Create(kW, kH);
    planeMap.SetBits(f.plane.data(), static_cast<DWORD>(f.plane.size()));
    PlanePic plane(planeMap);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, bg.image, nullptr, back.image, 0, 0, 0, 0, 0, 0, kW, kH);
        for (int i = 0; i < 3; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, sprites[i]->image, masks[i]->image, back.image, 0, 0, 0, 0,
                                     -60 + i * 312, 0, kSpriteW, kSpriteH);
        for (int i = 0; i < kGlyphs; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, glyph.image, glyphMask.image, back.image, 0, 0, 0, 0,
                                     Frame::GlyphX(i), Frame::GlyphY(i), kGlyph, kGlyph);
        pixman_image_composite32(PIXMAN_OP_OVER, other.image, plane.image, back.image, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    ClearSurfaceList();
}

// Ties an operation to the two labels from which main builds the benchmark names.
struct Named {
    Op op;
    const char* name;
    const char* pixman;
};
const Named kOps[] = {
    {Op::Copy, "BitBlt_mode0", "SRC"},
    {Op::Alpha, "BitBlt_mode2", "OVER_a8_mask"},
    {Op::AlphaOpacity, "BitBltAlpha", "OVER_a8_mask_faded"},
    {Op::Blend, "BlendBlt", "OVER_solid_mask"},
    {Op::BlendByPlane, "BlendByPlane", "OVER_a8_mask_fullscreen"},
    {Op::Zoom, "ZoomAlphaBlt", "OVER_bilinear_scaled"},
    {Op::Rotate, "RotateAlphaBlt", "OVER_nearest_rotated"},
};

}  // namespace

int main(int argc, char** argv)
{
    platform::headless::Reset();
    // Wrap hands the surface's pitch to pixman as the stride, which must be a multiple of 4 bytes.
    platform::headless::SetSurfacePitchAlign(16);
    BuildBlendTables();
    GetEffectTable().Init(kW, kH);
    GetDirectDrawManager()->Init(nullptr, 0, 0);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int format : {8888, 565}) {
        const std::string f = std::to_string(format);
        for (const Named& n : kOps) {
            // The engine's name is part of the reference's, as in 8888/pixman/SRC/BitBlt_mode0.
            // RunWithRatios finds cases by exact name, so the strings in pairs must be those
            // registered.
            const std::string ref = f + "/pixman/" + n.pixman + "/" + n.name;
            benchmark::RegisterBenchmark(ref.c_str(), BM_Pixman, n.op, format);
            for (bool vector : {true, false}) {
                const std::string ours = f + "/" + n.name + (vector ? "/vector" : "/plain");
                benchmark::RegisterBenchmark(ours.c_str(), BM_Ours, n.op, format, vector);
                pairs.emplace_back(ours, ref);
            }
        }
        const std::string ref = f + "/pixman/frame";
        // The recorded times are in each case's own unit, so both sides of a pair need the same
        // one for the ratio to hold.
        benchmark::RegisterBenchmark(ref.c_str(), BM_FramePixman, format)->Unit(benchmark::kMillisecond);
        for (bool vector : {true, false}) {
            const std::string ours = f + "/frame" + (vector ? "/vector" : "/plain");
            benchmark::RegisterBenchmark(ours.c_str(), BM_FrameOurs, format, vector)->Unit(benchmark::kMillisecond);
            pairs.emplace_back(ours, ref);
        }
    }
    return vktbench::RunWithRatios(argc, argv, pairs);
}
