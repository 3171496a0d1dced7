// The painters of the demo's pictures: each draws one picture of the story
// (or of the game's interface) from a few arguments, the same every time.
#pragma once

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tools/demo/DemoCanvas.h"

namespace demo {

constexpr float kPi = 3.14159265358979f;

// ---- shared pieces -------------------------------------------------------

inline void VerticalGradient(CCanvas* c, const std::vector<std::pair<float, SColor>>& stops)
{
    // The stops must not be empty and must be sorted by position, since the search below takes the
    // first stop at or past t.
    c->Shade([&](int, int y) {
        // The row is sampled at its centre, so on a canvas 576 high t runs from about 0.0009 to
        // 0.9991 and stays between 0 and 1.
        const float t = (y + 0.5f) / c->Height();
        // Rows before the first stop take its colour. This also guarantees that stops[i - 1] lies
        // below t when the loop finds its segment.
        if (t <= stops.front().first) return stops.front().second;
        // Two stops at the same position do no harm: the earlier one already catches t, so the
        // division below has no zero width.
        for (size_t i = 1; i < stops.size(); ++i)
            if (t <= stops[i].first) {
                // k is the place of t inside the segment. With stops at 0.5 and 0.54, t = 0.52
                // gives k = 0.5. Smooth then eases the change around each stop.
                const float k = (t - stops[i - 1].first) / (stops[i].first - stops[i - 1].first);
                return Mix(stops[i - 1].second, stops[i].second, Smooth(0, 1, k));
            }
        // Reached when the last stop lies before t, so the rest of the picture keeps the last
        // colour.
        return stops.back().second;
    });
}

// Drifting fog: white that thickens around the band [top, bottom].
inline void Fog(CCanvas* c, float top, float bottom, float density, int seed, SColor tint = Rgb(225, 230, 235),
                int period = 0)
{
    // bottom must be greater than top, because half is a divisor below. Fog(220, 360) has mid 290
    // and half 70.
    const float mid = (top + bottom) / 2, half = (bottom - top) / 2;
    for (int y = 0; y < c->Height(); ++y) {
        // Strength falls off linearly from the middle of the band: with mid 290 and half 70, row
        // 255 gets 0.5, and rows 220 and 360 get 0.
        const float band = Clamp01(1 - std::fabs(y - mid) / half);
        // Skipping rows outside the band saves the noise lookups for the whole row.
        if (band <= 0) continue;
        for (int x = 0; x < c->Width(); ++x) {
            // The noise is stretched wider than high (160 by 48 pixels a cell), which makes the
            // fog lie in flat streaks.
            const float n = Fbm(x / 160.0f, y / 48.0f, 4, seed, period > 0 ? period / 160 : 0);
            c->Blend(x, y, tint, Clamp01(density * band * (0.45f + n)));
        }
    }
}

// Mountains or a far shore: a ridge line around y with noise, filled below to floor.
inline void Ridge(CCanvas* c, float y, float height, float floor, SColor colour, int seed, int period = 0)
{
    for (int x = 0; x < c->Width(); ++x) {
        // The second noise coordinate is fixed at 0.5, so the noise varies along x alone and gives
        // one height per column. height is the scale of the rise above y.
        const float top = y - height * Fbm(x / 220.0f, 0.5f, 4, seed, period > 0 ? period / 220 : 0);
        // The top row is blended by how much of it the ridge covers: for top = 200.3, row 200 gets
        // 0.7 and the rows below it get 1. floor is exclusive, and the start is clamped to 0 for a
        // ridge that leaves the picture.
        for (int yy = std::max(0, static_cast<int>(top)); yy < floor && yy < c->Height(); ++yy)
            c->Blend(x, yy, colour, Clamp01(yy + 1 - top));
    }
}

// Horizontal glints on water between top and bottom.
inline void Ripples(CCanvas* c, float top, float bottom, SColor light, float strength, int seed)
{
    // The start row is not clamped to 0 as in Ridge, so top should not be negative. The callers
    // here pass 290 or 300.
    for (int y = static_cast<int>(top); y < bottom && y < c->Height(); ++y) {
        // depth runs from 0 at the far edge of the water towards 1 at the near edge, so bottom
        // must be greater than top.
        const float depth = (y - top) / (bottom - top);
        for (int x = 0; x < c->Width(); ++x) {
            // The noise cells grow with depth from 30 by 2 to 90 by 6 pixels, so near glints look
            // larger than far ones.
            const float n = ValueNoise(x / (30.0f + depth * 60), y / (2.0f + depth * 4), seed);
            // Noise up to 0.72 draws nothing, which leaves separate glints. Above it the strength
            // starts from zero: n = 0.86 gives half of strength at the far edge and a quarter at
            // the near one.
            if (n > 0.72f) c->Blend(x, y, light, strength * (n - 0.72f) / 0.28f * (1 - depth * 0.5f));
        }
    }
}

// A fir tree as a stack of triangles.
inline void Fir(CCanvas* c, float x, float base, float height, SColor colour)
{
    const float w = height * 0.36f;
    // The tiers overlap so that no gap shows between them. For height 100 their tips are 100, 78
    // and 56 above base, their lower edges 36, 18 and 0 above it, and their half widths 19.8, 27
    // and 34.2.
    for (int k = 0; k < 3; ++k) {
        const float top = base - height + k * height * 0.22f;
        const float bottom = base - height * 0.18f * (2 - k);
        const float half = w * (0.55f + 0.2f * k);
        c->Draw(Polygon({{x, top}, {x + half, bottom}, {x - half, bottom}}), colour);
    }
    // The trunk comes last and lies over the lowest tier, covering the bottom fifth of the tree.
    // Its width is 6 pixels whatever the height.
    c->Draw(Rect(x - 3, base - height * 0.2f, x + 3, base), Mix(colour, Rgb(40, 30, 20), 0.5f));
}

// Geometry of the lakeside, which the mask picture of the night choice follows.
struct SLakeside {
    // MaskArea takes kTowerX, kBoatX and kBoatY from here, but the tower area's top and bottom and
    // the whole forest area are literal numbers there. Moving the horizon, the tower's height or
    // the trees means adjusting those by hand.
    static constexpr float kHorizon = 300;
    static constexpr float kTowerX = 700, kTowerBase = 330, kTowerTop = 96;
    static constexpr float kBoatX = 365, kBoatY = 452;
};

// Draws the tower from the shaft up, later parts over earlier ones. base is the lower y and so the
// larger number. scale sets the widths and the size of the lamp room, while the height of the
// shaft follows from base and top, so the two must be chosen together.
inline void PaintTower(CCanvas* c, float x, float base, float top, float scale, bool lit)
{
    // These are half widths, at the base and at the gallery.
    const float bw = 36 * scale, tw = 22 * scale;
    const float gallery = top + 44 * scale;
    // The shaft darkens from left to right to look round. The shade starts at the upper left
    // corner and, measured against the full base width, reaches about 0.8 at the lower right
    // corner.
    c->Draw(Polygon({{x - tw, gallery}, {x + tw, gallery}, {x + bw, base}, {x - bw, base}}),
            [&](float px, float) { return Mix(Rgb(236, 236, 232), Rgb(170, 175, 185), Clamp01((px - x + tw) / (2 * bw))); });
    // The two bands sit at one and two thirds of the shaft. Their half width is interpolated like
    // the taper so they end at its edges: at scale 1 the upper one is 22 + 14 / 3, about 26.7.
    for (int k = 1; k <= 2; ++k) {
        const float yy = gallery + (base - gallery) * k / 3.0f;
        const float half = tw + (bw - tw) * k / 3.0f;
        c->Draw(Rect(x - half, yy - 6 * scale, x + half, yy + 6 * scale), Rgb(170, 60, 55));
    }
    c->Draw(Rect(x - tw - 8 * scale, gallery - 6 * scale, x + tw + 8 * scale, gallery), Rgb(60, 60, 70));
    c->Draw(Rect(x - 15 * scale, top + 14 * scale, x + 15 * scale, gallery - 6 * scale),
            lit ? Rgb(255, 225, 150) : Rgb(120, 130, 140));
    // The roof's tip rises 4 * scale above top, so top is not quite the highest point of the
    // drawing.
    c->Draw(Polygon({{x - 20 * scale, top + 14 * scale}, {x, top - 4 * scale}, {x + 20 * scale, top + 14 * scale}}),
            Rgb(60, 60, 72));
    // The glow comes last so that it also lies over the roof and the gallery. An unlit tower
    // differs in this and in the colour of its lamp room.
    if (lit) c->Glow(x, top + 26 * scale, 90 * scale, Rgb(255, 210, 130), 0.9f);
}

// x is the middle of the boat and y a line inside the hull, which reaches from 12 * scale above y
// to 18 * scale below it. The stroke drawn last sticks out to 70 * scale left and 40 * scale
// above, so leave room there.
inline void PaintRowboat(CCanvas* c, float x, float y, float scale, SColor wood)
{
    c->Draw(Polygon({{x - 65 * scale, y - 12 * scale}, {x + 65 * scale, y - 12 * scale}, {x + 45 * scale, y + 18 * scale},
                     {x - 48 * scale, y + 18 * scale}}),
            wood);
    c->Draw(Rect(x - 62 * scale, y - 15 * scale, x + 62 * scale, y - 9 * scale), Mix(wood, Rgb(230, 220, 200), 0.35f));
    c->Draw(Capsule({x - 20 * scale, y - 13 * scale}, {x - 70 * scale, y - 40 * scale}, 2.5f * scale), Rgb(90, 70, 50));
}

// A figure seen from behind or as a shadow: head and shoulders.
inline void Silhouette(CCanvas* c, float x, float base, float height, SColor colour, bool longHair)
{
    // Proportions follow height: for 100 the head's centre is 78 above base with radius 16, so the
    // figure is 94 high in all.
    const float head = height * 0.16f;
    c->Draw(Polygon({{x - height * 0.22f, base}, {x - height * 0.17f, base - height * 0.62f},
                     {x + height * 0.17f, base - height * 0.62f}, {x + height * 0.22f, base}}),
            colour);
    // This ellipse lies across the top edge of the body, a little wider than it, and rounds the
    // corners into shoulders.
    c->Draw(Ellipse(x, base - height * 0.62f, height * 0.2f, height * 0.08f), colour);
    c->Draw(Circle(x, base - height * 0.78f, head), colour);
    // The hair hangs from the head down to 0.52 of the height, below the shoulder line at 0.62,
    // and so hides the neck.
    if (longHair)
        c->Draw(Polygon({{x - head, base - height * 0.8f}, {x + head, base - height * 0.8f}, {x + head * 1.1f, base - height * 0.52f},
                         {x - head * 1.1f, base - height * 0.52f}}),
                colour);
}

// Rounded star with n points.
inline SShape Star(float cx, float cy, float outer, float inner, int points, float turn = -kPi / 2)
{
    // The outline alternates between the outer and the inner radius, so a star of five points has
    // ten corners, 36 degrees apart.
    std::vector<SPoint> v;
    for (int i = 0; i < points * 2; ++i) {
        const float r = i % 2 ? inner : outer;
        // y grows downwards, so the default turn of minus a quarter circle puts the first tip
        // straight up.
        const float a = turn + kPi * i / points;
        v.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return Polygon(v);
}

// Cuts a smaller circle, shifted right and up, out of a full one, which leaves the thick part on
// the left. For r = 100 the cut has radius 85 and its centre is 45 right and 20 up.
inline SShape Crescent(float cx, float cy, float r)
{
    return Subtract(Circle(cx, cy, r), Circle(cx + r * 0.45f, cy - r * 0.2f, r * 0.85f));
}

// ---- the game's interface -----------------------------------------------

// The message window: pure magenta where the game puts the window colour,
// alpha 127 where it puts the window opacity, an opaque border, pure green
// and alpha 0 outside the rounded frame.
inline void PaintMessageWindow(CCanvas* c)
{
    const SColor magenta = Rgb(255, 0, 255), green = Rgb(0, 255, 0), rim = Rgb(214, 220, 236);
    // outer and inner are inset by 6 and 10 at the left, right and top and by 4 and 8 at the
    // bottom, which leaves a border 4 pixels wide all round.
    const SShape outer = RoundRect(6, 6, c->Width() - 6, c->Height() - 4, 18);
    const SShape inner = RoundRect(10, 10, c->Width() - 10, c->Height() - 8, 14);
    const SShape tab = RoundRect(96, 12, 420, 46, 8);
    for (int y = 0; y < c->Height(); ++y)
        for (int x = 0; x < c->Width(); ++x) {
            // Distances are measured from the pixel's centre; a negative distance means inside the
            // shape.
            const float px = x + 0.5f, py = y + 0.5f;
            const float dOuter = outer.distance(px, py), dInner = inner.distance(px, py);
            // The order of the tests matters: a pixel of the inner area is also inside outer and
            // would otherwise become border. Set writes exact values instead of blending, so the
            // magenta keeps a hard edge and no mixed colour arises. The outer edge of the border
            // fades in alpha alone: distance 0 gives 0.5, and -0.5 or less gives 1.
            if (dInner < 0) c->Set(x, y, magenta, 127 / 255.0f);
            else if (dOuter < 0.5f) c->Set(x, y, rim, Clamp01(0.5f - dOuter));
            else c->Set(x, y, green, 0);
            // The tab under the speaker's name and its line: neither magenta nor 127.
            if (tab.distance(px, py) < 0) c->Set(x, y, Rgb(34, 38, 58), 200 / 255.0f);
            // Written after the tab because it replaces the tab's two bottom rows, 44 and 45, from
            // x = 104 to 411.
            if (x >= 104 && x < 412 && y >= 44 && y < 46) c->Set(x, y, rim, 1);
        }
}

// The click-wait icon: five 24 x 24 frames of a bobbing lantern flame.
inline void PaintClickIcon(CCanvas* c)
{
    // The frames lie side by side, so the canvas must be 120 wide.
    for (int k = 0; k < 5; ++k) {
        // The five frames divide one full sine wave, so the last leads back into the first. The
        // centre is at 13, about 10.1 and about 11.2 in the first three frames.
        const float cx = k * 24 + 12, cy = 13 - 3 * std::sin(k * 2 * kPi / 5);
        // A radius of 11 around the middle of a 24-pixel frame keeps the glow from spilling into
        // the neighbouring frames.
        c->GlowAlpha(cx, cy, 11, Rgb(255, 200, 110), 0.8f);
        c->Draw(Polygon({{cx, cy - 8}, {cx + 5, cy + 1}, {cx, cy + 7}, {cx - 5, cy + 1}}), Rgb(255, 236, 180));
    }
}

// Choice buttons: three states of 48 lines (normal, under the cursor, pressed).
inline void PaintChoiceButtons(CCanvas* c)
{
    // fills and alphas are both indexed by the state, in the order in which the strips lie below
    // each other.
    const SColor fills[3] = {Rgb(28, 36, 64), Rgb(58, 88, 138), Rgb(150, 110, 52)};
    const float alphas[3] = {0.78f, 0.88f, 0.92f};
    for (int s = 0; s < 3; ++s) {
        const float top = s * 48.0f;
        c->Draw(RoundRect(212, top + 5, 812, top + 43, 16), fills[s], alphas[s]);
        c->Draw(Outline(RoundRect(212, top + 5, 812, top + 43, 16), 2), Rgb(220, 226, 240), 0.9f);
    }
}

// kind is "heart" or "star"; any other text draws the note.
inline void PaintIcon(CCanvas* c, const std::string& kind)
{
    // The shapes are laid out on a 48 by 48 grid and scaled by the width alone, so the canvas
    // should be square.
    const float s = c->Width() / 48.0f;
    if (kind == "heart") {
        const SColor pink = Rgb(236, 84, 120);
        c->Draw(Circle(17 * s, 18 * s, 10 * s), pink);
        c->Draw(Circle(31 * s, 18 * s, 10 * s), pink);
        // The triangle starts at the height where the two circles are nearly at their widest, so
        // the three shapes join into one heart without a step.
        c->Draw(Polygon({{8 * s, 22 * s}, {40 * s, 22 * s}, {24 * s, 41 * s}}), pink);
        c->Draw(Circle(15 * s, 15 * s, 3 * s), Rgb(255, 210, 220), 0.8f);
    } else if (kind == "star") {
        c->Draw(Star(24 * s, 25 * s, 21 * s, 9 * s, 5), Rgb(246, 200, 70));
        c->Draw(Outline(Star(24 * s, 25 * s, 21 * s, 9 * s, 5), 1.5f * s), Rgb(170, 120, 30));
    } else {  // note
        const SColor blue = Rgb(80, 130, 220);
        c->Draw(Ellipse(17 * s, 36 * s, 8 * s, 6 * s), blue);
        c->Draw(Rect(23 * s, 8 * s, 26 * s, 36 * s), blue);
        c->Draw(Polygon({{26 * s, 8 * s}, {38 * s, 14 * s}, {38 * s, 20 * s}, {26 * s, 15 * s}}), blue);
    }
}

// A small key: the cover picture behind which movies are kept.
inline void PaintKey(CCanvas* c)
{
    // The coordinates are fixed and reach x = 28 and y = 23; they do not follow the size of the
    // canvas.
    c->Fill(Rgb(36, 40, 56));
    c->Draw(Outline(Circle(10, 16, 6), 3), Rgb(222, 184, 90));
    c->Draw(Rect(15, 15, 28, 18), Rgb(222, 184, 90));
    c->Draw(Rect(22, 18, 24, 23), Rgb(222, 184, 90));
    c->Draw(Rect(26, 18, 28, 22), Rgb(222, 184, 90));
}

// The colour-mask picture of the night choice: hard-edged areas of pure
// colours over black, following the lakeside picture.
inline SShape MaskArea(const std::string& which)
{
    // The area is wider than the tower itself, 96 pixels at the top and 190 at the bottom, so that
    // it also takes in the width of the rock.
    if (which == "tower")
        return Polygon({{SLakeside::kTowerX - 48, 70}, {SLakeside::kTowerX + 48, 70}, {SLakeside::kTowerX + 95, 352},
                        {SLakeside::kTowerX - 95, 352}});
    // The centre lies 10 above the boat's y, so that the ellipse, from 396 to 488, covers the
    // stroke that rises out of the hull as well.
    if (which == "boat") return Ellipse(SLakeside::kBoatX, SLakeside::kBoatY - 10, 100, 46);
    return Polygon({{0, 150}, {250, 190}, {262, 330}, {0, 338}});  // forest
}

// The areas do not overlap: the forest ends at x = 262, the boat's spans 265 to 465 and the
// tower's 605 to 795. The order of drawing is therefore free; keep it so when an area changes.
inline void PaintMaskHit(CCanvas* c)
{
    c->Fill(Rgb(0, 0, 0));
    // The tiny last argument keeps the edge hard. A soft edge would mix the colour with black, and
    // such pixels would have none of the pure colours.
    c->Draw(MaskArea("tower"), Rgb(255, 0, 0), 1, 0.001f);
    c->Draw(MaskArea("boat"), Rgb(0, 0, 255), 1, 0.001f);
    c->Draw(MaskArea("forest"), Rgb(255, 255, 0), 1, 0.001f);
}

// The picture shown over an area while the cursor is on it.
inline void PaintMaskHover(CCanvas* c, const std::string& which)
{
    // Taking the shape from MaskArea, as PaintMaskHit does, keeps the highlight in line with the
    // area that reacts to the cursor.
    const SShape area = MaskArea(which);
    c->Draw(area, Rgb(255, 236, 190), 0.22f, 8);
    c->Draw(Outline(area, 3), Rgb(255, 244, 210), 0.85f, 2);
}

// ---- effects --------------------------------------------------------------

// A snow flake for the additive blit: a soft white dot on black.
inline void PaintFlake(CCanvas* c)
{
    // r serves as centre and as radius, so the canvas should be square. Black adds nothing in an
    // additive blit, which makes the corners invisible.
    const float r = c->Width() / 2.0f;
    c->Fill(Rgb(0, 0, 0));
    c->Glow(r, r, r, Rgb(255, 255, 255), 1.0f);
}

// Falling leaves: frames side by side on the green colour key. Edges are
// hard, since a colour-keyed picture has no soft edge.
inline void PaintLeaves(CCanvas* c, int fw, int fh, int frames, int variant)
{
    // variant must not be negative, as it becomes an index. It wraps round for the colour, while
    // the star shape below is for variant 1 alone.
    static const SColor colours[3] = {Rgb(214, 96, 40), Rgb(230, 170, 50), Rgb(176, 52, 44)};
    const SColor base = colours[variant % 3];
    // The whole strip starts as the key colour, and what the leaves do not cover stays
    // see-through.
    c->Fill(Rgb(0, 255, 0));
    for (int k = 0; k < frames; ++k) {
        // The canvas must be fw * frames wide for the last leaf to fit.
        const float cx = k * fw + fw / 2.0f, cy = fh / 2.0f;
        const float turn = std::cos(2 * kPi * k / frames);  // the leaf turning over
        // The width follows the turn but stops at 0.18 of its full size, since a leaf seen edge-on
        // would otherwise vanish. For fw = 32 it shrinks from about 13.4 to 2.4.
        const float rx = fw * 0.42f * std::max(0.18f, std::fabs(turn)), ry = fh * 0.36f;
        // A negative turn shows the back of the leaf, in a darker, browner tone.
        const SColor face = turn >= 0 ? base : Mix(base, Rgb(90, 40, 20), 0.35f);
        if (variant == 1) {
            // A maple leaf: a five-pointed star squashed as it turns.
            std::vector<SPoint> v;
            const float outer = ry * 1.25f, inner = ry * 0.55f, squash = std::max(0.18f, std::fabs(turn));
            for (int i = 0; i < 10; ++i) {
                // The corners run as in Star, but here x alone is squashed, which Star cannot do.
                const float r = i % 2 ? inner : outer, a = -kPi / 2 + kPi * i / 5;
                v.push_back({cx + r * std::cos(a) * squash, cy + r * std::sin(a)});
            }
            c->Draw(Polygon(v), face, 1, 0.001f);
        }
        else {
            c->Draw(Ellipse(cx, cy, rx, ry), face, 1, 0.001f);
        }
        // The stem reaches 4 pixels below the leaf and stays inside the frame when fh is at least
        // 29.
        c->Draw(Rect(cx - 0.8f, cy - ry, cx + 0.8f, cy + ry + 4), Mix(face, Rgb(80, 40, 10), 0.6f), 1, 0.001f);
    }
}

// Rule pictures of the rule transitions: grey levels give the order in which
// pixels change.
inline void PaintRule(CCanvas* c, const std::string& kind)
{
    const float w = c->Width(), h = c->Height();
    c->Shade([&](int x, int y) {
        // The sweep goes from left to right, with 15 percent noise to make its front ragged. Any
        // other kind grows in a circle from the centre: at 1024 x 576 a corner is about 587 away
        // and the divisor about 594, so it reaches nearly white without being cut off.
        float v;
        if (kind == "sweep") v = Clamp01(x / w * 0.85f + Fbm(x / 90.0f, y / 90.0f, 3, 7) * 0.15f);
        else v = Clamp01(std::sqrt((x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2)) / (w * 0.58f));
        const float g = v * 255;
        return Rgb(g, g, g);
    });
}

// The pattern strip: frames of tiles that open as a growing diamond.
inline void PaintPattern(CCanvas* c, int tw, int th, int frames)
{
    for (int k = 0; k < frames; ++k) {
        // frames must be at least 2, since the divisor is frames - 1. The first frame then has
        // open = 0 and the last open = 1.
        const float open = static_cast<float>(k) / (frames - 1);
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x) {
                // d is a diamond-shaped distance: near 0 at the tile's centre, 1 at the middle of
                // a side and near 2 at a corner.
                const float d = (std::fabs(x + 0.5f - tw / 2.0f) / tw + std::fabs(y + 0.5f - th / 2.0f) / th) * 2;
                // The opening has a narrow soft edge. At open = 0.5, cover is 0 up to d = 0.95,
                // 0.4 at d = 1 and full from d = 1.075.
                const float cover = Clamp01((d - open * 2 + 0.05f) * 8);
                c->Set(k * tw + x, y, Rgb(12, 14, 22), cover);
            }
    }
}

// A grey glow on black: a highlight overlay (its blue channel is its alpha).
inline void PaintGlowPicture(CCanvas* c, float x, float y, float r)
{
    // White over black keeps red, green and blue equal, so the blue channel carries the full
    // brightness of the glow.
    c->Fill(Rgb(0, 0, 0));
    c->Glow(x, y, r, Rgb(255, 255, 255), 0.85f);
}

// ---- backgrounds ----------------------------------------------------------

inline void PaintLakeside(CCanvas* c)
{
    // The quick change between 0.5 and 0.54 is the line where sky meets water: at 576 rows it lies
    // at 288 to 311, around kHorizon.
    VerticalGradient(c, {{0.0f, Rgb(118, 128, 146)}, {0.5f, Rgb(176, 182, 190)}, {0.54f, Rgb(150, 160, 168)},
                         {0.85f, Rgb(86, 98, 108)}, {1.0f, Rgb(58, 62, 66)}});
    // The farther ridge is paler and comes first, so the nearer, darker one covers its foot.
    Ridge(c, 262, 70, SLakeside::kHorizon, Rgb(128, 138, 150), 11);
    Ridge(c, 288, 40, SLakeside::kHorizon + 2, Rgb(104, 116, 126), 12);
    Ripples(c, SLakeside::kHorizon, 500, Rgb(210, 216, 222), 0.35f, 13);
    // Forest on the left shore.
    for (int k = 0; k < 14; ++k) Fir(c, 8 + k * 18.0f + (k % 3) * 5, 318 + (k % 4) * 4, 92 + (k * 37 % 40), Rgb(52, 70, 66));
    // Drawn after the trees so that the shore hides the feet of their trunks.
    c->Draw(Polygon({{0, 312}, {270, 322}, {300, 336}, {0, 344}}), Rgb(58, 66, 62));
    // The lighthouse on its rock.
    c->Draw(Ellipse(SLakeside::kTowerX, SLakeside::kTowerBase + 6, 92, 18), Rgb(72, 76, 80));
    // The tower's base lies inside the ellipse of the rock, so it has to follow the rock.
    PaintTower(c, SLakeside::kTowerX, SLakeside::kTowerBase, SLakeside::kTowerTop, 1.0f, true);
    // The near shore, the boat and its mooring.
    c->Draw(Polygon({{0, 470}, {260, 478}, {520, 500}, {1024, 520}, {1024, 576}, {0, 576}}),
            [](float x, float y) { return Mix(Rgb(70, 68, 62), Rgb(44, 42, 40), Fbm(x / 20, y / 20, 3, 14)); });
    PaintRowboat(c, SLakeside::kBoatX, SLakeside::kBoatY, 1.0f, Rgb(112, 80, 56));
    // The rope ends at (250, 482), just below the upper edge of the shore, so it meets land there.
    c->Draw(Capsule({SLakeside::kBoatX - 60, SLakeside::kBoatY - 8}, {250, 482}, 1.2f), Rgb(180, 170, 150));
    // Both fogs come last and veil what is already there: a dense one around y = 290 and a thin
    // one over the near shore.
    Fog(c, 220, 360, 0.55f, 15);
    Fog(c, 430, 576, 0.25f, 16);
}

inline void PaintLampRoom(CCanvas* c)
{
    const float w = c->Width();
    c->Shade([&](int x, int y) {
        // The cosine is 1 in the middle and about 0.16 at the sides, which shades the wall like
        // the inside of a round room.
        const float round = std::cos((x / w - 0.5f) * kPi * 0.9f);
        const SColor wall = Mix(Rgb(96, 62, 44), Rgb(168, 120, 80), round);
        return Mix(wall, Rgb(70, 46, 34), Clamp01((y - 60) / 420.0f) * 0.3f + Fbm(x / 40.0f, y / 120.0f, 3, 21) * 0.1f);
    });
    // The floor of planks.
    c->Draw(Rect(0, 430, w, 576), [](float x, float y) {
        // Each row of planks is 26 high and shifted by 137 against the one above, so the joints, 3
        // pixels wide and 180 apart, do not line up.
        const float plank = std::fmod(x + (std::floor((y - 430) / 26) * 137), 180.0f) < 3 ? 0.6f : 1.0f;
        return Scale(Mix(Rgb(120, 80, 50), Rgb(90, 60, 40), (y - 430) / 146), plank);
    });
    // The step of 26 must match the row height used for the planks above.
    for (float y = 430; y < 576; y += 26) c->Draw(Rect(0, y, w, y + 2), Rgb(64, 42, 28));
    // The arched window with the foggy night outside.
    const SShape glass = Polygon({{150, 300}, {150, 130}, {170, 80}, {240, 58}, {310, 80}, {330, 130}, {330, 300}});
    c->Draw(glass, [](float x, float y) { return Mix(Rgb(40, 52, 74), Rgb(120, 130, 150), Fbm(x / 50, y / 30, 4, 22)); });
    // The frame and the two bars follow the glass so that they cover its edge and divide it into
    // panes.
    c->Draw(Outline(glass, 10), Rgb(86, 56, 36));
    c->Draw(Rect(236, 60, 244, 300), Rgb(86, 56, 36));
    c->Draw(Rect(150, 180, 330, 188), Rgb(86, 56, 36));
    // The old photograph in its frame: the lighthouse and two young men.
    c->Draw(Rect(592, 82, 768, 218), Rgb(60, 38, 26));
    c->Draw(Rect(604, 94, 756, 206), [](float x, float y) {
        return Mix(Rgb(214, 190, 150), Rgb(150, 122, 90), Fbm(x / 30, y / 30, 3, 23) * 0.6f);
    });
    // Size and position alone keep the tower and the figures inside the photograph, which spans
    // 604 to 756 by 94 to 206.
    PaintTower(c, 714, 200, 108, 0.42f, false);
    Silhouette(c, 640, 206, 70, Rgb(96, 72, 52), false);
    Silhouette(c, 670, 206, 66, Rgb(96, 72, 52), false);
    // The shelf with jars of oil.
    c->Draw(Rect(800, 250, 990, 262), Rgb(80, 52, 34));
    // Odd jars are shorter and have another colour. They all end at y = 250, the top of the shelf.
    for (int k = 0; k < 5; ++k)
        c->Draw(RoundRect(812 + k * 36.0f, 206 + (k % 2) * 8, 840 + k * 36.0f, 250, 6),
                k % 2 ? Rgb(150, 120, 60) : Rgb(90, 110, 90), 0.9f);
    // The table with a chart on it.
    c->Draw(Rect(40, 380, 420, 396), Rgb(92, 60, 38));
    c->Draw(Rect(60, 396, 76, 480), Rgb(76, 50, 32));
    c->Draw(Rect(384, 396, 400, 480), Rgb(76, 50, 32));
    c->Draw(Polygon({{90, 384}, {330, 378}, {350, 388}, {100, 394}}), Rgb(210, 196, 160));
    // The lamplight from above comes last so that it warms the wall, the floor and the furniture
    // alike.
    c->Glow(512, 20, 420, Rgb(255, 196, 120), 0.35f);
}

inline void PaintNightSky(CCanvas* c)
{
    VerticalGradient(c, {{0.0f, Rgb(8, 12, 30)}, {0.7f, Rgb(30, 40, 70)}, {0.82f, Rgb(60, 68, 92)}, {1.0f, Rgb(36, 40, 56)}});
    for (int y = 0; y < 420; ++y)  // a faint band of stars, repeating across the width
        for (int x = 0; x < c->Width(); ++x) {
            // Cells of 128 pixels with a period of 8 repeat after 1024 pixels, so the band joins
            // up at the sides of a picture of that width.
            const float band = Fbm(x / 128.0f, y / 96.0f, 4, 31, 8);
            // Noise up to 0.5 leaves the sky alone; 0.7 blends in a tenth of the lighter colour.
            c->Blend(x, y, Rgb(120, 130, 170), Clamp01((band - 0.5f) * 0.5f));
        }
    // The fixed seed gives the same sky on each run. Each star takes four numbers in a set order,
    // so an added or moved draw would shift the stars after it.
    CDemoRandom r(20241014);
    for (int k = 0; k < 420; ++k) {
        const float x = r.Range(0, 1024), y = r.Range(0, 430), size = r.Unit();
        const float bright = 0.4f + 0.6f * r.Unit();
        c->Glow(x, y, 1.5f + size * 2.5f, Rgb(255, 250, 235), bright);
        // The largest star has radius 1.5 + 2.5 = 4, hence the margin of 4: a star this close to
        // one side is drawn again 1024 further on, and its cut-off part appears at the other side.
        if (x < 4) c->Glow(x + 1024, y, 1.5f + size * 2.5f, Rgb(255, 250, 235), bright);
        if (x > 1020) c->Glow(x - 1024, y, 1.5f + size * 2.5f, Rgb(255, 250, 235), bright);
    }
    Ridge(c, 470, 40, 576, Rgb(20, 24, 36), 32, 1024);
    Fog(c, 440, 576, 0.5f, 33, Rgb(150, 156, 176), 1024);
}

inline void PaintMorningPier(CCanvas* c)
{
    VerticalGradient(c, {{0.0f, Rgb(140, 184, 226)}, {0.48f, Rgb(250, 222, 196)}, {0.52f, Rgb(200, 190, 180)},
                         {1.0f, Rgb(98, 130, 160)}});
    c->Glow(300, 270, 260, Rgb(255, 230, 190), 0.5f);
    // The far shore in autumn, and its reflection.
    Ridge(c, 250, 50, 280, Rgb(110, 120, 130), 41);
    // As in PaintNightSky, a fixed seed and a fixed order of draws keep the trees in place.
    CDemoRandom r(1015);
    for (int k = 0; k < 70; ++k) {
        const float x = r.Range(0, 1024), y = r.Range(256, 282), size = r.Range(10, 22);
        const SColor leaf = Mix(Rgb(200, 80, 40), Rgb(236, 170, 60), r.Unit());
        c->Draw(Circle(x, y, size), leaf, 0.9f, 2);
        // The reflection mirrors the tree at y = 285 and lowers it by 4 more: a tree at 260 is
        // reflected at 314, paler and softer.
        c->Draw(Circle(x, 2 * 285 - y + 4, size), Mix(leaf, Rgb(120, 140, 160), 0.5f), 0.5f, 4);
    }
    // The strip of shore hides the seam where trees and reflections run into each other.
    c->Draw(Rect(0, 280, 1024, 288), Rgb(90, 80, 70));
    Ripples(c, 290, 576, Rgb(255, 244, 228), 0.5f, 42);
    // The pier from the lower right out into the lake.
    c->Draw(Polygon({{560, 340}, {640, 340}, {1024, 520}, {1024, 576}, {820, 576}}),
            [](float x, float y) {
                // A darker line every 14 rows marks the gap between two planks.
                const float plank = std::fmod(y, 14.0f) < 1.5f ? 0.7f : 1.0f;
                return Scale(Mix(Rgb(150, 112, 80), Rgb(110, 80, 56), Fbm(x / 25, y / 8, 3, 43)), plank);
            });
    // The posts grow towards the viewer: from 8 wide and 30 high at the far end to 20 wide and 70
    // high at the near one.
    for (int k = 0; k < 6; ++k) {
        const float t = k / 5.0f;
        const float x = 580 + t * 300, y = 344 + t * 200;
        c->Draw(Rect(x - 4 - t * 6, y, x + 4 + t * 6, y + 30 + t * 40), Rgb(80, 58, 42));
    }
}

inline void PaintFlat(CCanvas* c, SColor colour) { c->Fill(colour); }

// ---- event pictures -------------------------------------------------------

inline void PaintTwoLanterns(CCanvas* c)
{
    VerticalGradient(c, {{0.0f, Rgb(14, 18, 34)}, {0.5f, Rgb(46, 56, 80)}, {0.56f, Rgb(36, 44, 62)}, {1.0f, Rgb(18, 20, 28)}});
    Ripples(c, 300, 576, Rgb(120, 130, 160), 0.3f, 51);
    // The beam of the lighthouse sweeping to the left.
    c->Draw(Polygon({{840, 120}, {0, 40}, {0, 260}}), Rgb(230, 230, 210), 0.12f, 40);
    // The tower follows the beam and hides its tip, which lies inside the lamp room at (840, 120).
    PaintTower(c, 840, 310, 90, 0.95f, true);
    // The second lantern on the water, with its reflection.
    c->Glow(420, 350, 120, Rgb(255, 150, 60), 0.9f);
    c->Draw(Circle(420, 350, 6), Rgb(255, 236, 190));
    // Twelve strips, 8 pixels apart, form the reflection. Each is a pixel wider on both sides than
    // the last and fainter, from 0.5 down to 0.115.
    for (int k = 0; k < 12; ++k) c->Draw(Rect(412 - k, 362 + k * 8.0f, 428 + k, 365 + k * 8.0f), Rgb(255, 170, 90), 0.5f - k * 0.035f, 2);
    // This fog veils the tower and the lantern but comes before the railing and the figures, which
    // stay sharp as the nearest things.
    Fog(c, 260, 420, 0.45f, 52, Rgb(120, 126, 150));
    // The two of them at the railing of the gallery.
    c->Draw(Rect(0, 500, 1024, 510), Rgb(20, 20, 26));
    Silhouette(c, 150, 576, 210, Rgb(16, 16, 22), false);
    Silhouette(c, 262, 576, 180, Rgb(16, 16, 22), true);
}

inline void PaintLanternCloseUp(CCanvas* c)
{
    VerticalGradient(c, {{0.0f, Rgb(20, 26, 44)}, {1.0f, Rgb(40, 34, 40)}});
    c->Glow(512, 300, 420, Rgb(255, 170, 80), 0.9f);
    c->Draw(Outline(Circle(512, 88, 26), 6), Rgb(60, 50, 40));
    c->Draw(Polygon({{420, 150}, {604, 150}, {580, 118}, {444, 118}}), Rgb(70, 60, 48));
    // The glass is half transparent, so the large glow behind it still shows through.
    c->Draw(RoundRect(430, 150, 594, 430, 10), Rgb(255, 214, 150), 0.55f);
    // The bars stand at 430, 471, 512, 553 and 594, both edges of the glass included. The flame is
    // drawn later because it covers the middle one.
    for (float x = 430; x <= 594; x += 41) c->Draw(Rect(x - 4, 150, x + 4, 430), Rgb(64, 54, 44));
    c->Draw(Polygon({{512, 230}, {540, 330}, {512, 360}, {484, 330}}), Rgb(255, 240, 190));
    c->Glow(512, 320, 90, Rgb(255, 250, 220), 0.8f);
    c->Draw(Polygon({{410, 430}, {614, 430}, {596, 466}, {428, 466}}), Rgb(70, 60, 48));
    Fog(c, 380, 576, 0.4f, 61, Rgb(180, 150, 130));
}

inline void PaintBoatAtDawn(CCanvas* c)
{
    VerticalGradient(c, {{0.0f, Rgb(70, 80, 116)}, {0.45f, Rgb(214, 170, 160)}, {0.5f, Rgb(190, 160, 160)}, {1.0f, Rgb(60, 70, 96)}});
    Ridge(c, 260, 40, 290, Rgb(84, 88, 110), 71);
    Ripples(c, 290, 576, Rgb(255, 220, 200), 0.4f, 72);
    PaintRowboat(c, 512, 430, 2.4f, Rgb(70, 52, 44));
    // The figures end at y = 400, about the upper edge of the hull at this scale, so they seem to
    // sit in the boat.
    Silhouette(c, 440, 400, 150, Rgb(34, 30, 40), false);
    Silhouette(c, 560, 400, 130, Rgb(34, 30, 40), true);
    c->Draw(Capsule({660, 372}, {672, 330}, 3), Rgb(50, 40, 36));
    // The light sits just above the end of the post at y = 330; move the three shapes together.
    c->Glow(672, 322, 70, Rgb(255, 170, 80), 0.9f);
    c->Draw(Circle(672, 322, 7), Rgb(255, 230, 180));
    Fog(c, 250, 470, 0.45f, 73, Rgb(220, 200, 200));
}

// The still of the memory movie: sepia, the lighthouse and two young men.
inline void PaintPoster(CCanvas* c)
{
    VerticalGradient(c, {{0.0f, Rgb(200, 176, 136)}, {1.0f, Rgb(120, 96, 70)}});
    PaintTower(c, 620, 470, 120, 1.5f, false);
    Silhouette(c, 380, 576, 300, Rgb(80, 60, 44), false);
    Silhouette(c, 480, 576, 280, Rgb(80, 60, 44), false);
    // The darkening towards the corners has to follow the drawing, as it scales the finished
    // pixels in place. The constants assume a picture of 1024 x 576.
    for (int y = 0; y < c->Height(); ++y)
        for (int x = 0; x < c->Width(); ++x) {
            const float dx = (x - 512) / 512.0f, dy = (y - 288) / 288.0f;
            SPixel& p = c->At(x, y);
            // The centre keeps its colour, the middle of a side drops to 0.685 and a corner to
            // 0.55, where the clamp stops it. The pixel's alpha is not touched.
            p.c = Scale(p.c, 1 - 0.45f * Clamp01(dx * dx + dy * dy - 0.3f));
        }
}

// ---- people and things ----------------------------------------------------

struct SFace {
    // PaintGirl and PaintEyeSheet both take the eyes' place from here, so that the frames of the
    // sheet fit the face.
    float cx = 200, cy = 150;       // centre of the face
    float eyeY = 134, eyeDx = 22;   // eye centres at cx -/+ eyeDx
};

// Face and eye sheet share this colour; otherwise the patch around the eyes would stand out when
// laid on the face.
inline const SColor kSkin = Rgb(250, 224, 204);

// One frame of Yui's eyes (0 open, 1 half, 2 closed) centred at (x, y).
inline void PaintEyes(CCanvas* c, float x, float y, int frame, float dx)
{
    for (int side = -1; side <= 1; side += 2) {
        const float ex = x + side * dx;
        // Any frame other than 0 and 1 gives closed eyes.
        if (frame == 0) {
            c->Draw(Ellipse(ex, y, 14, 11), Rgb(255, 255, 255));
            c->Draw(Ellipse(ex, y + 1, 8, 10), Rgb(64, 72, 116));
            // The highlight is shifted to the left in both eyes, not mirrored, so the light seems
            // to come from one side.
            c->Draw(Circle(ex - 3, y - 3, 2.6f), Rgb(255, 255, 255));
            c->Draw(Capsule({ex - 14, y - 10}, {ex + 14, y - 11}, 1.8f), Rgb(60, 40, 36));
        } else if (frame == 1) {
            c->Draw(Ellipse(ex, y + 4, 14, 6), Rgb(255, 255, 255));
            c->Draw(Ellipse(ex, y + 5, 8, 5), Rgb(64, 72, 116));
            c->Draw(Capsule({ex - 14, y - 1}, {ex + 14, y - 2}, 2.0f), Rgb(60, 40, 36));
        } else {
            // Two strokes that meet at the lowest point form the curve of the closed lid.
            c->Draw(Capsule({ex - 13, y + 3}, {ex, y + 7}, 1.8f), Rgb(60, 40, 36));
            c->Draw(Capsule({ex, y + 7}, {ex + 13, y + 3}, 1.8f), Rgb(60, 40, 36));
        }
    }
}

// Yui, 400 x 540: long dark hair, a teal raincoat and a red scarf.
inline void PaintGirl(CCanvas* c, bool smile)
{
    const SFace f;
    const SColor hair = Rgb(70, 46, 40), coat = Rgb(56, 128, 138), coatDark = Rgb(40, 96, 106);
    // The figure is built from back to front: the hair behind the head first, then coat, neck and
    // scarf, then the face and the fringe over it.
    c->Draw(Ellipse(f.cx, f.cy - 6, 122, 132), hair, 1, 1.5f);
    c->Draw(Polygon({{82, 150}, {318, 150}, {336, 350}, {64, 350}}), hair, 1, 1.5f);
    c->Draw(Polygon({{96, 312}, {304, 312}, {344, 540}, {56, 540}}), coat, 1, 1.5f);
    c->Draw(Ellipse(200, 318, 108, 34), coat, 1, 1.5f);
    c->Draw(Polygon({{96, 330}, {130, 330}, {118, 540}, {70, 540}}), coatDark, 1, 1.5f);
    c->Draw(Polygon({{270, 330}, {304, 330}, {330, 540}, {282, 540}}), coatDark, 1, 1.5f);
    for (int k = 0; k < 3; ++k) c->Draw(Circle(200, 372 + k * 48.0f, 6), Rgb(230, 210, 150), 1, 1.5f);
    c->Draw(Rect(182, 226, 218, 282), Mix(kSkin, Rgb(200, 160, 140), 0.25f), 1, 1.5f);
    c->Draw(Polygon({{140, 270}, {260, 270}, {272, 304}, {128, 304}}), Rgb(196, 56, 60), 1, 1.5f);
    c->Draw(Polygon({{230, 296}, {262, 296}, {256, 360}, {234, 356}}), Rgb(176, 46, 52), 1, 1.5f);
    c->Draw(Ellipse(f.cx, f.cy, 80, 94), kSkin, 1, 1.5f);
    c->Draw(Polygon({{112, 132}, {150, 64}, {200, 52}, {256, 66}, {290, 132}, {262, 100}, {232, 116}, {204, 92},
                     {176, 114}, {146, 102}}),
            hair, 1, 1.5f);
    c->Draw(Ellipse(162, 170, 14, 7), Rgb(246, 160, 160), 0.35f, 6);
    c->Draw(Ellipse(238, 170, 14, 7), Rgb(246, 160, 160), 0.35f, 6);
    c->Draw(Capsule({f.cx - 34, 108}, {f.cx - 12, 105}, 2), hair);
    c->Draw(Capsule({f.cx + 12, 105}, {f.cx + 34, 108}, 2), hair);
    // The open eyes are part of the picture, and the other states come from the eye sheet laid
    // over them.
    PaintEyes(c, f.cx, f.eyeY, 0, f.eyeDx);
    if (smile) {
        c->Draw(Ellipse(f.cx, 190, 13, 8), Rgb(200, 90, 96));
        // Skin drawn over the upper part of the mouth, down to y = 190, leaves a curved smile
        // below it.
        c->Draw(Ellipse(f.cx, 184, 15, 6), kSkin);
    } else {
        c->Draw(Capsule({f.cx - 8, 192}, {f.cx + 8, 192}, 1.6f), Rgb(190, 110, 110));
    }
}

// The sheet of Yui's eye frames, 96 x 32 each: skin with the eyes on it, so
// that a frame laid on the face at (152, 118) covers the eyes beneath.
inline void PaintEyeSheet(CCanvas* c)
{
    const SFace f;
    // The number of frames follows from the width: 288 gives three.
    for (int k = 0; k < c->Width() / 96; ++k) {
        c->Draw(RoundRect(k * 96.0f + 2, 2, k * 96.0f + 94, 30, 8), kSkin, 1, 3);
        // The sheet's origin lies at (152, 118) on the face, so the eyes are centred at 200 - 152
        // = 48 and 134 - 118 = 16 within a frame.
        PaintEyes(c, k * 96.0f + 48, f.eyeY - 118, k, f.eyeDx);
    }
}

// Soma, the keeper, 380 x 520: cap, white beard, navy coat.
inline void PaintKeeper(CCanvas* c)
{
    const SColor navy = Rgb(40, 50, 82), beard = Rgb(236, 236, 232);
    c->Draw(Polygon({{70, 300}, {310, 300}, {350, 520}, {30, 520}}), navy, 1, 1.5f);
    c->Draw(Ellipse(190, 306, 124, 40), navy, 1, 1.5f);
    for (int k = 0; k < 3; ++k) {
        c->Draw(Circle(160, 360 + k * 50.0f, 6), Rgb(214, 180, 90), 1, 1.5f);
        c->Draw(Circle(220, 360 + k * 50.0f, 6), Rgb(214, 180, 90), 1, 1.5f);
    }
    c->Draw(Ellipse(190, 160, 78, 90), Rgb(238, 206, 180), 1, 1.5f);
    // The beard follows the face to cover the chin. It reaches up to y = 156, so the nose has to
    // be drawn after it.
    c->Draw(Ellipse(190, 236, 92, 80), beard, 1, 2);
    c->Draw(Ellipse(190, 196, 40, 16), beard, 1, 2);
    c->Draw(Ellipse(190, 178, 12, 10), Rgb(226, 180, 160), 1, 1.5f);
    c->Draw(Capsule({150, 140}, {172, 142}, 2), Rgb(50, 40, 40));
    c->Draw(Capsule({208, 142}, {230, 140}, 2), Rgb(50, 40, 40));
    c->Draw(Capsule({144, 126}, {176, 124}, 5), beard);
    c->Draw(Capsule({204, 124}, {236, 126}, 5), beard);
    // The cap covers the top of the head, and its brim then covers the cap's lower edge.
    c->Draw(Polygon({{104, 100}, {116, 54}, {190, 36}, {264, 54}, {276, 100}}), navy, 1, 1.5f);
    c->Draw(RoundRect(96, 92, 284, 110, 6), Rgb(26, 32, 56), 1, 1.5f);
    c->Draw(Rect(150, 60, 230, 70), Rgb(214, 180, 90), 1, 1.5f);
}

// A lantern flame, 96 x 128; the three frames flicker.
inline void PaintFlame(CCanvas* c, int frame)
{
    const float sway[3] = {0, 5, -4}, height[3] = {0, -8, 6};
    // The tip stands at y = 22, 14 and 28 in the three frames and leans by 0, 5 and -4. frame
    // wraps after three and must not be negative.
    const float tip = 22 + height[frame % 3], dx = sway[frame % 3];
    c->GlowAlpha(48, 84, 46, Rgb(255, 160, 70), 0.8f);
    c->Draw(Ellipse(48, 92, 18, 22), Rgb(255, 150, 60), 1, 2);
    // The base stays still and the tip alone moves, so the flame seems fixed to its wick.
    c->Draw(Polygon({{31, 90}, {65, 90}, {48 + dx, tip}}), Rgb(255, 150, 60), 1, 2);
    c->Draw(Ellipse(48, 96, 10, 14), Rgb(255, 220, 120), 1, 2);
    // The inner flame leans by 0.6 of the outer one: in frame 1 its tip is 3 pixels to the right
    // and the outer one's 5.
    c->Draw(Polygon({{39, 94}, {57, 94}, {48 + dx * 0.6f, tip + 24}}), Rgb(255, 220, 120), 1, 2);
    c->Draw(Ellipse(48, 100, 5, 7), Rgb(255, 252, 236), 1, 2);
}

// The hanging lantern, 120 x 200, which swings.
inline void PaintLantern(CCanvas* c)
{
    const SColor metal = Rgb(58, 52, 46);
    c->Draw(Outline(Circle(60, 14, 9), 3), metal);
    c->Draw(Polygon({{28, 52}, {92, 52}, {76, 26}, {44, 26}}), metal);
    c->Draw(RoundRect(34, 52, 86, 150, 6), Rgb(255, 214, 140), 0.75f);
    // The glow comes before the bars and the flame, so the bars stay dark against it.
    c->GlowAlpha(60, 104, 56, Rgb(255, 200, 110), 0.6f);
    // The bars stand at 34, 60 and 86; the flame drawn next covers part of the middle one.
    for (float x = 34; x <= 86; x += 26) c->Draw(Rect(x - 2, 52, x + 2, 150), metal);
    c->Draw(Polygon({{60, 80}, {70, 112}, {60, 124}, {50, 112}}), Rgb(255, 246, 210));
    c->Draw(Polygon({{26, 150}, {94, 150}, {86, 170}, {34, 170}}), metal);
}

// Warm light spilling through the window of the lamp room.
inline void PaintWindowLight(CCanvas* c)
{
    c->GlowAlpha(c->Width() / 2.0f, c->Height() / 2.0f, c->Width() / 2.0f, Rgb(255, 214, 150), 0.7f);
}

// The large picture of a tarot card.
inline void PaintTarot(CCanvas* c, const std::string& kind)
{
    const float w = c->Width(), h = c->Height();
    c->Draw(RoundRect(4, 4, w - 4, h - 4, 20), Rgb(236, 226, 200));
    c->Draw(RoundRect(24, 24, w - 24, h - 24, 12), Rgb(30, 36, 70));
    c->Draw(Outline(RoundRect(34, 34, w - 34, h - 34, 8), 3), Rgb(214, 180, 90));
    // The picture sits a little above the middle to leave room for the line near the lower edge.
    const float cx = w / 2, cy = h * 0.45f;
    if (kind == "star") {
        c->Draw(Star(cx, cy, 110, 44, 8), Rgb(246, 214, 110));
        c->Glow(cx, cy, 150, Rgb(255, 240, 180), 0.4f);
    } else if (kind == "moon") {
        c->Draw(Crescent(cx - 10, cy, 100), Rgb(236, 236, 214));
        c->Glow(cx, cy, 150, Rgb(200, 210, 255), 0.3f);
    } else {
        // Any kind other than "star" and "moon" shows the lit lighthouse. Its height follows the
        // card, but its width is fixed by the scale of 2.6.
        PaintTower(c, cx, h * 0.8f, h * 0.2f, 2.6f, true);
    }
    c->Draw(Rect(60, h - 90, w - 60, h - 84), Rgb(214, 180, 90));
}

}  // namespace demo
