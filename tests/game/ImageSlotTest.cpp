/*
 * Draws image slots on a black canvas and reads single pixels back to check zoom, colour effects,
 * fading, rotation, part animation and scrolling. The fixture puts small pictures of known colours
 * in an archive; a test loads one into the shared slot, sets its state and calls DrawnAt, which
 * counts as one frame because drawing also moves the animations on. State is set after loading,
 * since a load clears most of the slot. The last two tests need no surfaces and check name cutting
 * and source rectangles on slots of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "game/ImageSlot.h"
#include "tests/game/ImageSceneSupport.h"

namespace {

using imagetest::Bmp;
using imagetest::Colour;

constexpr Colour kOrange = 0xC86400;  // (200, 100, 0)

class ImageSlots : public imagetest::ImageSceneTest {
protected:
    void SetUp() override
    {
        ImageSceneTest::SetUp();
        // The strip has a different colour in each column, so a shift by one pixel shows. The
        // three parts in walk.csv are red, green and blue and last five frames each, which lets a
        // drawn pixel tell which part is on.
        Install({{"big.bmp", Bmp(400, 300, kOrange)},
                 {"a.bmp", Bmp(8, 8, kOrange)},
                 {"b.bmp", Bmp(8, 8, 0x0000FF)},
                 {"p1.bmp", Bmp(4, 4, 0xFF0000)},
                 {"p2.bmp", Bmp(4, 4, 0x00FF00)},
                 {"p3.bmp", Bmp(4, 4, 0x0000FF)},
                 {"strip.bmp", imagetest::BmpAlpha(4, 1, {0xFFFF0000, 0xFF00FF00, 0xFF000000, 0xFF0000FF})}},
                {Entry("walk.csv", "no,frames,image\r\n0,5,p1.bmp\r\n1,5,p2.bmp\r\n2,5,p3.bmp\r\n")});
        slot.object = std::make_unique<CObjectSurface>();
        canvas = Canvas();
    }

    // The slot's picture drawn on a black canvas, one frame.
    Colour DrawnAt(int x, int y)
    {
        // Without the clearing, a slot that draws nothing would still show the frame before, and
        // the checks for 0 would fail.
        canvas->FillRect(0, 0, 1024, 576, 0, 0, 0);
        ImageSlotDraw(&slot, canvas.get());
        return Pixel(*canvas, x, y);
    }

    CImageSlot slot{};
    std::unique_ptr<CDirectDrawSurface> canvas;
};

// The rate is a percentage of the picture's own size: 50 turns 400 by 300 into 200 by 150. Zero
// and negative rates draw nothing. Two pixels are read in the other cases, one just inside the
// expected bottom right corner and one just outside it, so both a picture too small and one too
// large are caught.
TEST_F(ImageSlots, RateScalesTheDrawnImage)
{
    const struct {
        LONG rate;
        int w, h;  // 0: nothing drawn
    } cases[] = {{100, 400, 300}, {50, 200, 150}, {25, 100, 75}, {150, 600, 450}, {0, 0, 0}, {-50, 0, 0}};
    ASSERT_EQ(ImageSlotLoad(&slot, "big.bmp"), 1u);
    slot.visible = 1;
    for (const auto& c : cases) {
        ImageSlotSetRate(&slot, c.rate);
        canvas->ClearDirtyRect();
        if (c.w == 0) {
            EXPECT_EQ(DrawnAt(0, 0), 0u) << c.rate;
            continue;
        }
        // The zoom filters: within a few steps of the colour.
        const Colour inside = DrawnAt(c.w - 2, c.h - 2);
        // The channels are compared one by one, because a small difference in red would be a huge
        // one in the packed number.
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int>(inside >> shift & 0xFF), static_cast<int>(kOrange >> shift & 0xFF), 4)
                << c.rate;
        EXPECT_EQ(Pixel(*canvas, c.w + 1, c.h + 1), 0u) << c.rate;
        // A zoomed draw marks the picture dirty, never past its edges.
        const RECT dirty = canvas->GetDirtyRect();
        EXPECT_LE(dirty.right, 1024) << c.rate;
        EXPECT_LE(dirty.bottom, 576) << c.rate;
    }
}

// Orange is (200, 100, 0). The negative is (55, 155, 255), or 0x379BFF. Grey is the plain mean,
// 300 / 3 = 100 = 0x64. With both flags the negative comes first: (55 + 155 + 255) / 3 = 155 =
// 0x9B. A picture of one colour shows only changes of colour, so the reverse flag alone leaves
// orange.
TEST_F(ImageSlots, EffectFlagsColourTheEffectSurface)
{
    const struct {
        const char* name;
        SEffectRecord effect;
        Colour expected;
    } cases[] = {
        {"none", SEffectRecord{}, kOrange},
        {"nega-posi", SEffectRecord{0, 0, 0, 0, 0, 0, 1, {}, 0, 0}, 0x379BFF},
        {"grey", SEffectRecord{0, 0, 0, 0, 0, 1, 0, {}, 0, 0}, 0x646464},
        {"nega then grey", SEffectRecord{0, 0, 0, 0, 0, 1, 1, {}, 0, 0}, 0x9B9B9B},
        {"full tint", SEffectRecord{255, 0, 0, 255, 0, 0, 0, {}, 0, 0}, 0x0000FF},
        {"reverse only", SEffectRecord{0, 0, 0, 0, 1, 0, 0, {}, 0, 0}, kOrange},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ImageSlotLoad(&slot, "a.bmp"), 1u);
        slot.visible = 1;
        // The whole record is replaced, as a grey or negative flag from the case before would
        // outlive the load.
        slot.effect = c.effect;
        ImageSlotApplyEffect(&slot);
        EXPECT_EQ(slot.effectInUse, c.effect.IsEmpty() ? 0u : 1u) << c.name;
        EXPECT_EQ(DrawnAt(3, 3), c.expected) << c.name;
    }
}

// A load resets the tint but keeps the grey flag. The white tint at full level would have hidden
// the blue; its mean, 255 / 3 = 85 = 0x55, shows that grey alone was applied to the new picture.
TEST_F(ImageSlots, ColourFlagsSurviveClearingTheSlot)
{
    ImageSlotLoad(&slot, "a.bmp");
    ImageSlotSetTint(&slot, 255, 255, 255, 255);
    slot.effect.grey = 1;
    ImageSlotApplyEffect(&slot);
    ImageSlotLoad(&slot, "b.bmp");  // clears the slot, and with it the tint
    ImageSlotApplyEffect(&slot);
    slot.visible = 1;
    EXPECT_EQ(slot.effect.tintLevel, 0);
    EXPECT_EQ(DrawnAt(3, 3), 0x555555u);  // blue in grey
}

TEST_F(ImageSlots, FadingDrawMixesByOpacity)
{
    ImageSlotLoad(&slot, "a.bmp");
    slot.fade.active = 1;  // drawn while it fades, visible or not
    // About half of 255: over black, 200 * 128 / 255 is 100 and 100 * 128 / 255 is 50. The
    // tolerance of 1 leaves the rounding open.
    slot.opacity = 128;
    const Colour c = DrawnAt(3, 3);
    EXPECT_NEAR(static_cast<int>(c >> 16), 100, 1);
    EXPECT_NEAR(static_cast<int>(c >> 8 & 0xFF), 50, 1);
    slot.fade.active = 0;
    EXPECT_EQ(DrawnAt(3, 3), 0u);  // hidden once the fade is over
}

// The phase grows by 0.1 a frame and the angle follows its sine times 10. Near frame 16 (phase
// 1.6) it peaks close to 10, and near frame 47 (phase 4.7) it is lowest. Angles below zero are
// stored a full turn higher, so -10 reads as 350 and the valid range has two pieces.
TEST_F(ImageSlots, PendulumSwingsWithinItsAmplitude)
{
    ImageSlotLoad(&slot, "a.bmp");
    ImageSlotSetRotation(&slot, kRotatePendulum, 0.1, 10, kRotateImageCentre, kRotateImageCentre, 1);
    EXPECT_EQ(slot.mode, kSlotRotation);
    double low = 360, high = 0;
    for (int frame = 1; frame <= 62; ++frame) {
        ImageSlotStepRotation(&slot);
        const double a = slot.rotation.angle;
        ASSERT_TRUE((a >= 0 && a <= 10) || (a >= 350 && a < 360)) << frame << " " << a;
        if (a >= 350) low = std::min(low, a);
        else high = std::max(high, a);
    }
    EXPECT_NEAR(high, 10.0, 0.01);
    EXPECT_NEAR(low, 350.0, 0.01);
    ImageSlotStepRotation(&slot);  // the 63rd frame passes 6.27
    EXPECT_EQ(slot.rotation.phase, 0.0);
    EXPECT_EQ(slot.rotation.angle, 0.0);
    // Turning rotation off also puts the slot back in plain mode.
    ImageSlotSetRotation(&slot, kRotateOff, 0, 0, 0, 0, 1);
    EXPECT_EQ(slot.mode, kSlotPlain);
}

// Whatever the step or amplitude, the stored angle must end in [0, 360) and its converted form in
// 0 to 1023. The step of 1e300 rules out a loop that subtracts 360 until the angle fits: at that
// size a double does not change when 360 is taken away, so the loop would not end.
TEST_F(ImageSlots, RotationAnglesStayWithinOneTurn)
{
    const struct {
        DWORD kind;
        double step;
        LONG amplitude;
    } cases[] = {{kRotateLeft, 725.5, 0},       {kRotateRight, -1000.0, 0},  {kRotateLeft, 0.0, -100000},
                 {kRotateRight, 0.0, 1081},     {kRotatePendulum, 1.0, 100000}, {kRotatePendulum, -3.0, -7777},
                 {kRotateRight, 1e300, 5}};
    ImageSlotLoad(&slot, "a.bmp");
    slot.visible = 1;
    for (const auto& c : cases) {
        ImageSlotSetRotation(&slot, c.kind, c.step, c.amplitude, kRotateImageCentre, kRotateImageCentre, 1);
        for (int i = 0; i < 5; ++i) {
            DrawnAt(0, 0);  // drawing steps the rotation
            const double a = slot.rotation.angle;
            ASSERT_TRUE(a >= 0 && a < 360) << c.step << " " << c.amplitude << " " << a;
            const LONG units = ImageSlotAngleUnits(&slot);
            ASSERT_TRUE(units >= 0 && units < 1024) << units;
        }
    }
}

// Which of the three parts (1-3, 0 for nothing) shows each frame.
std::string PartsSequence(const std::function<Colour()>& frame, int frames)
{
    std::string seq;
    for (int i = 0; i < frames; ++i) {
        const Colour c = frame();
        // A colour that belongs to none of the parts, a blended one included, also becomes '0'.
        seq += c == 0xFF0000 ? '1' : c == 0x00FF00 ? '2' : c == 0x0000FF ? '3' : '0';
    }
    return seq;
}

TEST_F(ImageSlots, PartsAnimationShowsEachPartForItsDuration)
{
    ASSERT_EQ(ImageSlotLoadParts(&slot, "walk.csv"), 1u);
    slot.mode = kSlotParts;
    slot.visible = 1;
    ASSERT_EQ(slot.object->GetPartCount(), 4);  // the header counts: one empty step
    // The first round gives part 1 four frames, not five; later rounds give it the full five. The
    // empty step costs one frame. So 4 + 5 + 5 + 1 frames make the first round, then 5 + 5 and the
    // first frame of part 3 fill up the 26.
    EXPECT_EQ(PartsSequence([&] { return DrawnAt(1, 1); }, 26), "11112222233333011111222223");
}

// Without the loop the list is dropped at its end: 4 + 5 + 5 = 14 frames with a picture, then six
// with nothing. The part count falls to 0 and the object is no longer busy, so code that waits on
// it can go on.
TEST_F(ImageSlots, StoppedPartsPlayOnceThenShowNothing)
{
    ImageSlotLoadParts(&slot, "walk.csv");
    slot.object->SetLoop(0);
    slot.mode = kSlotParts;
    slot.visible = 1;
    EXPECT_EQ(PartsSequence([&] { return DrawnAt(1, 1); }, 20), "11112222233333000000");
    EXPECT_EQ(slot.object->GetPartCount(), 0);
    EXPECT_EQ(slot.object->IsBusy(), 0u);
}

// Each frame takes two steps, and the slot under test gets the odd ones. Of the single sequence
// 1111 22222 33333 0, steps 1 and 3 show part 1, steps 5, 7 and 9 part 2, steps 11 and 13 part 3,
// and step 15 the empty one: "11222330".
TEST_F(ImageSlots, PartsAnimationsShareTheirCounters)
{
    CImageSlot other{};
    ImageSlotLoadParts(&slot, "walk.csv");
    ImageSlotLoadParts(&other, "walk.csv");
    for (CImageSlot* s : {&slot, &other}) {
        s->mode = kSlotParts;
        s->visible = 1;
    }
    // Both drawn each frame: the shared counter moves twice as fast.
    const std::string seq = PartsSequence(
        [&] {
            // Read before the other slot is drawn, since that one paints over the same canvas.
            const Colour c = DrawnAt(1, 1);
            ImageSlotDraw(&other, canvas.get());
            return c;
        },
        8);
    EXPECT_EQ(seq, "11222330");
}

// Each line is a part, the header and lines of bare commas included, and neither negative numbers
// nor a field of 5000 characters make the parse fail. Only empty text returns 0. One object reads
// all the cases, so a parse must replace the list of the one before: the count goes from 3 down to
// 2.
TEST_F(ImageSlots, PartsListsOfAnyShapeAreRead)
{
    const struct {
        std::string text;
        DWORD result;
        int parts;
    } cases[] = {
        {"", 0, 0},
        {"header only", 1, 1},
        {"h\r\n,\r\n,,,,,\r\n", 1, 3},
        {"h\n" + std::string(5000, 'x') + ",9,p1.bmp\n", 1, 2},
        {"h\r\n-5,-7,missing.png\r\n", 1, 2},
        {"h\r\n" + std::string(2000 * 3, '\n'), 1, 1000},  // cut at the limit
    };
    CObjectSurface object;
    for (const auto& c : cases) {
        EXPECT_EQ(object.ParseParts(c.text.data(), static_cast<DWORD>(c.text.size()), "x.csv"), c.result) << c.text.size();
        EXPECT_EQ(object.GetPartCount(), c.parts) << c.text.size();
    }
}

// After a step of 1 pixel x shows column x - 1, and pixel 0 gets the last column, blue. Half a
// pixel does not move the picture yet. A step of 9 over a width of 4 leaves 1, the same as the
// first case, and NaN counts as no movement.
TEST_F(ImageSlots, ScrollTilesTheImage)
{
    // Columns red, green, black, blue; where each shows after one frame.
    const struct {
        double stepX;
        Colour at0, at1, at3;
    } cases[] = {{1.0, 0x0000FF, 0xFF0000, 0x000000},
                 {0.5, 0xFF0000, 0x00FF00, 0x0000FF},
                 {-1.0, 0x00FF00, 0x000000, 0xFF0000},
                 {9.0, 0x0000FF, 0xFF0000, 0x000000},  // wraps past a whole width
                 {NAN, 0xFF0000, 0x00FF00, 0x0000FF}};
    for (const auto& c : cases) {
        ImageSlotLoad(&slot, "strip.bmp");
        slot.visible = 1;
        slot.object->SetScroll(1, c.stepX, 0.0);
        EXPECT_TRUE(ImageSlotIsBusy(&slot));
        EXPECT_EQ(DrawnAt(0, 0), c.at0) << c.stepX;
        EXPECT_EQ(Pixel(*canvas, 1, 0), c.at1) << c.stepX;
        EXPECT_EQ(Pixel(*canvas, 3, 0), c.at3) << c.stepX;
    }
}

TEST_F(ImageSlots, NullSlotsAndMissingImagesDoNothing)
{
    EXPECT_EQ(ImageSlotInit(nullptr), 0u);
    EXPECT_EQ(ImageSlotDraw(nullptr, canvas.get()), 0u);
    EXPECT_EQ(ZoomSlotSetSrc(nullptr, 0, 0, 1, 1), 0u);
    EXPECT_EQ(ImageSlotLoad(&slot, "absent.bmp"), 0u);
    // Made visible so that the 0 from the draw comes from the lack of a picture and not from a
    // hidden slot.
    slot.visible = 1;
    EXPECT_EQ(ImageSlotDraw(&slot, canvas.get()), 0u);
    EXPECT_EQ(slot.object->GetSourceInfo().file[0], '\0');
}

// At most 259 bytes are kept, but a character is not split: whole あ characters fill 258 bytes and
// the next would not fit in the one left. A leading 'a' shifts them by one, so that all 259 are
// used.
TEST(ImageSlotNames, LongNamesAreCutAtACharacterBoundary)
{
    const struct {
        std::string name;
        std::size_t kept;
    } cases[] = {{std::string(300, 'a'), 259}, {[] { std::string s; for (int i = 0; i < 150; ++i) s += "あ"; return s; }(), 258},
                 {"a" + [] { std::string s; for (int i = 0; i < 150; ++i) s += "あ"; return s; }(), 259},
                 {"over.png", 8}};
    for (const auto& c : cases) {
        CImageSlot s{};
        ImageSlotSetOverlay(&s, c.name.c_str(), 0, 0);
        EXPECT_EQ(std::strlen(s.effect.overlay), c.kept);
        EXPECT_EQ(std::string(s.effect.overlay), c.name.substr(0, c.kept));
    }
}

TEST(ZoomSlots, SourceRectanglesOfNoSizeAreRefused)
{
    const struct {
        LONG w, h;
        DWORD taken;
    } cases[] = {{10, 10, 1}, {0, 10, 0}, {10, 0, 0}, {-5, 10, 0}, {10, -1, 0}};
    for (const auto& c : cases) {
        CZoomSlot z{};
        // A valid rectangle first: a refused call must leave its 30 by 40 in place, which a slot
        // of zeros could not show. Width and height both have to be above zero.
        ZoomSlotSetSrc(&z, 1, 2, 30, 40);
        EXPECT_EQ(ZoomSlotSetSrc(&z, 5, 6, c.w, c.h), c.taken);
        EXPECT_EQ(z.srcW, c.taken ? c.w : 30);
        EXPECT_EQ(z.srcH, c.taken ? c.h : 40);
    }
}

}  // namespace
