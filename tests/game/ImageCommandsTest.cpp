/*
 * Runs image and zoom command tags against a CGameMain and checks the slots, the timed wait and
 * the composed pixels. Exec splits a tag into name and arguments with the script parser and passes
 * them to ExecImageCommand, which changes slot state and returns a yield code. Motions only start
 * there: StepImageMotions advances those of the image slots, and DrawZoomSlots those of the zoom
 * slots. ComposeScene then draws the slots in their order. The last test goes through the script
 * runner, to show that a waiting command really holds back the text after it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/AnimePlayer.h"
#include "game/GameMain.h"
#include "game/ImageSlot.h"
#include "game/ScriptParser.h"
#include "platform/time.h"
#include "tests/game/GameMainFixture.h"
#include "tests/game/ImageSceneSupport.h"

namespace {

using imagetest::Bmp;
using imagetest::Colour;

// One 2 x 2 frame of the sheet eye.bmp, for ever.
std::string EyeFile()
{
    // Zero-initialised, so the frames and fields not set here are empty. The structure's bytes in
    // memory serve directly as the file.
    CAnimeFile f{};
    f.frames[0].width = f.frames[0].height = 2;
    f.frames[0].duration = 1;
    std::strcpy(f.imageName, "eye.bmp");
    return std::string(reinterpret_cast<const char*>(&f), sizeof f);
}

// Works on a bare CGameMain without the script runner, so a test decides itself when motions step
// and when the scene is drawn.
class ImageCommands : public imagetest::ImageSceneTest {
protected:
    void SetUp() override
    {
        ImageSceneTest::SetUp();
        // The pictures differ in size and colour, so a single pixel tells which one was drawn, and
        // 300 x 500 gives placement results that can be worked out by hand.
        Install({{"tall.bmp", Bmp(300, 500, 0xFF0000)},
                 {"bg.bmp", Bmp(1024, 576, 0x0000FF)},
                 {"dot.bmp", Bmp(10, 10, 0x00FF00)},
                 {"red.bmp", Bmp(4, 4, 0xFF0000)},
                 {"eye.bmp", imagetest::BmpAlpha(2, 2, std::vector<std::uint32_t>(4, 0xFFFFFFFF))}},
                {Entry("省略.csv", "alias,-,file\r\nA,-,tall.bmp\r\nB,-,dot.bmp\r\n"),
                 Entry("eye.ani", EyeFile()),
                 Entry("walk.csv", "no,frames,image\r\n0,2,red.bmp\r\n1,2,dot.bmp\r\n"),
                 Entry("イベントＣＧリスト.csv", "h\r\nh\r\nh\r\nev0\r\nev1\r\nev2\r\nev3\r\nev4\r\nev5\r\nev6\r\n"
                                                 "ev7\r\nev8\r\ntall.bmp\r\n")});
        // Makes A stand for tall.bmp and B for dot.bmp. The archives must be installed before
        // either list can load.
        app->GetImageTable()->Load("省略.csv");
        // Three heading lines are passed over, then ev0 to ev8 take numbers 0 to 8, which makes
        // tall.bmp number 9.
        app->GetEventCgList()->LoadDefault();
        game = std::make_unique<CGameMain>();
        // Ten slots give valid numbers and draw orders 0 to 9. Tests use 10 and 12 as values just
        // outside and well outside.
        game->CreateImageSlots(10);
        game->CreateZoomSlots(5);
        game->m_sceneSurface.Create(1024, 576, CDirectDrawSurface::kSystemMemory);
    }

    void TearDown() override
    {
        // The game goes first, while the application that the base class tears down still exists.
        game.reset();
        ImageSceneTest::TearDown();
    }

    // One command tag as the interpreter hands it over.
    LONG Exec(const std::string& tag)
    {
        char name[kScriptArgSize] = {};
        static char args[kScriptMaxArgs][kScriptArgSize];
        // The buffer is static and keeps the last tag's arguments, so it is cleared to make
        // missing arguments read as empty.
        std::memset(args, 0, sizeof args);
        const LONG argc = CScriptParser::GetArgCount(tag.c_str(), name, sizeof name);
        for (LONG i = 0; i < argc; ++i) CScriptParser::GetArgument(tag.c_str(), i, args[i], kScriptArgSize);
        // Starts at 0 so that the check below proves the command was recognised. The return value
        // alone cannot, as 0 is also a normal yield.
        DWORD handled = 0;
        const LONG yield = game->ExecImageCommand(name, argc, args, &handled);
        EXPECT_EQ(handled, 1u) << tag;
        return yield;
    }

    CImageSlot& Slot(int i) { return game->m_imageSlots[i]; }
    CZoomSlot& Zoom(int i) { return game->m_zoomSlots[i]; }

    std::unique_ptr<CGameMain> game;
};

// The steps build on one another: a dash keeps the coordinate an earlier step set, and an order
// given to one slot is taken from its holder. On the 1024 x 576 scene the 300-wide picture is
// centred on x 256, 512 or 768, giving 106, 362 or 618, and 576 - 500 puts its top at 76.
TEST_F(ImageCommands, PlacementByKeywordValuesAndOrder)
{
    const struct {
        const char* tag;
        int slot;
        LONG x, y, order;
    } steps[] = {
        {"<Image 1,A,左>", 1, 106, 76, 1},  // 300 x 500: bottom, centred on the left quarter
        {"<ImagePos 2,5,7>", 2, 5, 7, 2},
        {"<ImagePos 2,-,100>", 2, 5, 100, 2},
        {"<ImagePos 2,40,->", 2, 40, 100, 2},
        {"<ImagePos 2,,9,9>", 2, 40, 100, 2},  // no X: nothing placed
        {"<ImageLoad 2,tall.bmp,中,3>", 2, 362, 76, 3},
        {"<ImageLoad 3,tall.bmp,右>", 3, 618, 76, 2},  // slot 2 took order 3 from slot 3
        {"<ImageLoadInit 4,dot.bmp,10,20,0>", 4, 10, 20, 0},
        {"<Image 5,unknown,1,1>", 5, 0, 0, 5},  // unknown alias: nothing
    };
    for (const auto& s : steps) {
        EXPECT_EQ(Exec(s.tag), 0) << s.tag;
        EXPECT_EQ(Slot(s.slot).x, s.x) << s.tag;
        EXPECT_EQ(Slot(s.slot).y, s.y) << s.tag;
        // A slot's order starts as its own number, which is why slot 1 shows 1 and the untouched
        // slot 5 shows 5.
        EXPECT_EQ(Slot(s.slot).order, s.order) << s.tag;
    }
    EXPECT_EQ(Slot(1).visible, 1u);
    EXPECT_EQ(Slot(5).visible, 0u);
}

// Frame counts become milliseconds at 30 frames a second, rounded down: 15 gives 500 and 7 gives
// 233. A yield of 1 ends the frame. A bad slot number yields 8 for an image move but 0 for a zoom
// fade.
TEST_F(ImageCommands, WaitsYieldAndTimedWait)
{
    const struct {
        const char* tag;
        LONG yield;
        DWORD waiting;
        DWORD duration;
    } cases[] = {
        {"<ImageMove 1,30,500,0,ON>", 1, 1, 1000},
        {"<ImageMove 1,30,500,0>", 0, 0, 0},
        {"<ImageMove 1,0,500,0,ON>", 1, 0, 0},   // ends the frame, waits for nothing
        {"<ImageMove 1,-9,500,0,ON>", 1, 0, 0},  // no wait of a negative time
        {"<ImageMove 12,30,0,0,ON>", 8, 0, 0},   // no such slot
        {"<ImageFade 1,15,OFF,ON>", 1, 1, 500},
        {"<ImageShake 1,7,4,4,ON>", 1, 1, 233},
        {"<ImageShake2 1,3,4,4,1,1,ON>", 1, 1, 100},
        {"<ImageMoveRate 1,60,50,ON>", 1, 1, 2000},
        {"<ZoomMove 0,45,DstPos,1,1,ON>", 1, 1, 1500},
        {"<ZoomFade 0,30,ON,ON>", 1, 1, 1000},
        {"<ZoomFade 9,30,ON,ON>", 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Cleared before each tag, so a wait left by the previous case is not mistaken for one
        // this tag started.
        game->m_timedWaitActive = 0;
        game->m_timedWaitDuration = 0;
        EXPECT_EQ(Exec(c.tag), c.yield) << c.tag;
        EXPECT_EQ(game->m_timedWaitActive, c.waiting) << c.tag;
        EXPECT_EQ(game->m_timedWaitDuration, c.duration) << c.tag;
    }
}

// Four motions of different lengths run on one slot at once. The first step still shows the start
// values, so a move of three frames needs four steps to reach its end.
TEST_F(ImageCommands, MotionsStepToTheirEndStates)
{
    Exec("<ImageLoad 1,dot.bmp,0,0>");
    Exec("<ImageMove 1,3,300,60,OFF,,->");  // x linear, y eased out
    Exec("<ImageMoveRate 1,2,50>");
    Exec("<ImageFade 1,3,OFF>");
    Exec("<ImageShake 1,2,5,5>");
    EXPECT_EQ(game->m_sceneChanged, 1u);
    EXPECT_EQ(Slot(1).visible, 0u);  // hidden at once, drawn while it fades
    const struct {
        LONG x, y, rate, opacity;
    } frames[] = {{0, 0, 100, 255}, {100, 33, 75, 170}, {200, 53, 50, 85}, {300, 60, 50, 0}};
    for (const auto& f : frames) {
        game->StepImageMotions();
        EXPECT_EQ(Slot(1).x, f.x);
        EXPECT_EQ(Slot(1).y, f.y);
        EXPECT_EQ(Slot(1).object->GetRate(), f.rate);
        EXPECT_EQ(Slot(1).opacity, f.opacity);
    }
    // A finished shake must leave no offset behind, or the picture would stay displaced.
    EXPECT_EQ(Slot(1).shakeX, 0);
    EXPECT_EQ(Slot(1).shakeY, 0);
    // A result of 0 means no motion is left, and the next line confirms that for each kind.
    EXPECT_EQ(game->StepImageMotions(), 0);
    EXPECT_FALSE(Slot(1).move.active || Slot(1).rate.active || Slot(1).fade.active || Slot(1).shake.active);
}

// With 100 frames each, two steps leave the motions near their start, so the end values checked
// here can only come from FinishImageMotions.
TEST_F(ImageCommands, FinishingJumpsEveryMotionToItsEnd)
{
    Exec("<ImageLoad 2,dot.bmp,0,0>");
    Exec("<ImageMove 2,100,-40,90>");
    Exec("<ImageMoveRate 2,100,300>");
    Exec("<ImageShake2 2,100,9,9,3,3>");
    Exec("<ImageFade 2,100,ON>");
    game->StepImageMotions();
    game->StepImageMotions();
    game->FinishImageMotions();
    EXPECT_EQ(Slot(2).x, -40);
    EXPECT_EQ(Slot(2).y, 90);
    EXPECT_EQ(Slot(2).object->GetRate(), 300);
    // The end state of a shake is rest, not its last or largest offset.
    EXPECT_EQ(Slot(2).shakeX, 0);
    EXPECT_EQ(Slot(2).opacity, 255);
    EXPECT_EQ(game->m_sceneChanged, 0u);
    EXPECT_EQ(game->StepImageMotions(), 0);
}

// While skipping, or with transitions off, a command sets its end value at once. It then neither
// starts a motion nor yields nor begins a timed wait, even though the tag asks for one with ON.
TEST_F(ImageCommands, SkipSetsEndStatesAtOnce)
{
    const struct {
        bool skip;  // else transitions off
        const char* tag;
        LONG x, rate;
        DWORD visible, busy;
    } cases[] = {
        {true, "<ImageMove 1,30,500,7,ON>", 500, 100, 0, 0},
        {true, "<ImageShake 1,30,8,8,ON>", 0, 100, 0, 0},
        {true, "<ImageShake2 1,30,8,8,1,1,ON>", 0, 100, 0, 0},
        {true, "<ImageFade 1,30,ON,ON>", 0, 100, 1, 0},
        {true, "<ImageMoveRate 1,30,40,ON>", 0, 40, 0, 0},
        {false, "<ImageMove 1,30,123,7,ON>", 123, 100, 0, 0},
    };
    for (const auto& c : cases) {
        // Reloading puts position and rate back to 0 and 100, so what a case expects does not
        // depend on the one before.
        Exec("<ImageLoad 1,dot.bmp,0,0>");
        // Loading shows the slot, so it is hidden again to let the fade-in case prove that it sets
        // the flag.
        Slot(1).visible = 0;
        game->m_options.skipOn = c.skip ? 1 : 0;
        game->m_options.noTransitions = c.skip ? 0 : 1;
        game->m_timedWaitActive = 0;
        EXPECT_EQ(Exec(c.tag), 0) << c.tag;
        EXPECT_EQ(game->m_timedWaitActive, 0u) << c.tag;
        EXPECT_EQ(Slot(1).x, c.x) << c.tag;
        EXPECT_EQ(Slot(1).object->GetRate(), c.rate) << c.tag;
        EXPECT_EQ(Slot(1).visible, c.visible) << c.tag;
        EXPECT_EQ(ImageSlotIsBusy(&Slot(1)), c.busy) << c.tag;
    }
}

// A dash leaves that component as it was, so the second tag changes only the level, from 40 to
// 128. OFF empties the record and takes the slot's effect out of use.
TEST_F(ImageCommands, TintKeepsWhatADashNames)
{
    Exec("<ImageLoad 1,dot.bmp>");
    Exec("<ImageRGBA 1,10,20,30,40>");
    Exec("<ImageRGBA 1,-,-,-,128>");
    const SEffectRecord& e = Slot(1).effect;
    EXPECT_EQ(e.tintRed, 10);
    EXPECT_EQ(e.tintGreen, 20);
    EXPECT_EQ(e.tintBlue, 30);
    EXPECT_EQ(e.tintLevel, 128);
    EXPECT_EQ(Slot(1).effectInUse, 1u);
    Exec("<ImageRGBA 1,OFF>");
    EXPECT_TRUE(Slot(1).effect.IsEmpty());
    EXPECT_EQ(Slot(1).effectInUse, 0u);
    // 999 and 300 end at 255 and -5 at 0. Plain truncation to a byte would give 231, 44 and 251
    // instead.
    Exec("<ImageRGBA 1,999,-5,0,300>");  // bytes: clamped
    EXPECT_EQ(Slot(1).effect.tintRed, 255);
    EXPECT_EQ(Slot(1).effect.tintGreen, 0);
    EXPECT_EQ(Slot(1).effect.tintLevel, 255);
}

// Giving a slot an order swaps it with the slot that held it, so no two slots share one. Orders
// outside 0 to 9, and a dash, change nothing.
TEST_F(ImageCommands, DrawOrderSwapsAndRefusesOutsideTheTable)
{
    Exec("<ImageLoad 0,bg.bmp,0,0>");
    Exec("<ImageLoad 2,tall.bmp,0,0>");
    const struct {
        const char* tag;
        LONG order0, order1, order2;
    } steps[] = {
        {"<ImagePry 2,0>", 2, 1, 0},  // slot 2 becomes the background layer
        {"<ImagePry 1,-1>", 2, 1, 0},
        {"<ImagePry 1,10>", 2, 1, 0},
        {"<ImagePry 1,->", 2, 1, 0},
        {"<ImagePry 1,2>", 1, 2, 0},
    };
    for (const auto& s : steps) {
        Exec(s.tag);
        EXPECT_EQ(Slot(0).order, s.order0) << s.tag;
        EXPECT_EQ(Slot(1).order, s.order1) << s.tag;
        EXPECT_EQ(Slot(2).order, s.order2) << s.tag;
        // m_drawOrder is the inverse of the slots' order fields: entry n names the slot drawn
        // n-th. Code that changes one has to change the other with it.
        for (int i = 0; i < 10; ++i) EXPECT_EQ(game->m_drawOrder[Slot(i).order], i) << s.tag;
    }
    // The full blue background now lies over the red character.
    auto target = Canvas();
    game->ComposeScene(target.get());
    EXPECT_EQ(Pixel(*target, 5, 5), 0x0000FFu);
    // Slot 0 goes back to order 0 and slot 2 moves to 1, so the red picture is drawn last and
    // covers the point.
    Exec("<ImagePry 0,0>");
    game->ComposeScene(target.get());
    EXPECT_EQ(Pixel(*target, 5, 5), 0xFF0000u);
}

// Each case runs its tags in order, composes the scene and reads one pixel. Inverted green is
// magenta, and mono averages 0, 255 and 0 to 85, which is 0x55. The 4 x 4 part laid at (2, 3)
// covers that pixel but leaves (1, 2) green.
TEST_F(ImageCommands, EffectCommandsComposeTheSlotsPicture)
{
    const struct {
        std::vector<const char*> tags;
        int x, y;
        Colour expected;
        DWORD inUse;
    } cases[] = {
        // The colour flags outlive the clearing that loading does.
        {{"<ImageNegaposi 1,ON>", "<ImageLoad 1,dot.bmp,0,0>"}, 3, 3, 0xFF00FF, 1},
        {{"<ImageMono 1,ON>", "<ImageLoad 1,dot.bmp,0,0>"}, 3, 3, 0x555555, 1},
        {{"<ImageLoad 1,dot.bmp,0,0>", "<ImageParts 1,red.bmp,2,3>"}, 2, 3, 0xFF0000, 1},
        {{"<ImageLoad 1,dot.bmp,0,0>", "<ImageParts 1,red.bmp,2,3>"}, 1, 2, 0x00FF00, 1},
        {{"<ImageLoad 1,dot.bmp,0,0>", "<ImageParts 1,red.bmp,2,3>", "<ImagePartsDel 1>"}, 2, 3, 0x00FF00, 0},
        {{"<ImageLoad 1,dot.bmp,0,0>", "<ImageReverse 1,ON>"}, 2, 3, 0x00FF00, 1},
    };
    for (const auto& c : cases) {
        // Loading does not reset the colour flags, so without this a case would inherit those of
        // the one before.
        for (const char* off : {"<ImageNegaposi 1,OFF>", "<ImageMono 1,OFF>", "<ImageReverse 1,OFF>"}) Exec(off);
        for (const char* tag : c.tags) Exec(tag);
        auto target = Canvas();
        game->ComposeScene(target.get());
        EXPECT_EQ(Pixel(*target, c.x, c.y), c.expected) << c.tags.back();
        // The dot has one colour, so reversing it changes no pixel. For that case this flag is the
        // only evidence that the command took effect.
        EXPECT_EQ(Slot(1).effectInUse, c.inUse) << c.tags.back();
    }
}

// The eye is placed at the slot's position plus its own offset plus the shake: 100 + 3 + 7 = 110
// and 50 + 4 + 1 = 55.
TEST_F(ImageCommands, EyeFollowsTheSlotAndTakesItsColours)
{
    Exec("<ImageLoad 1,dot.bmp,100,50>");
    Exec("<ImageLoadEye 1,eye.ani,3,4>");
    Slot(1).shakeX = 7;
    Slot(1).shakeY = 1;
    auto target = Canvas();
    game->DrawImageSlots(target.get());
    EXPECT_EQ(Pixel(*target, 110, 55), 0xFFFFFFu);
    // The eye is 2 x 2 and ends at (111, 56), so this point lies just outside it and keeps the
    // canvas colour.
    EXPECT_EQ(Pixel(*target, 112, 57), 0u);
    // "-" takes the slot's x as the offset; loaded over a nega-posi effect
    // the eye turns too.
    Exec("<ImageNegaposi 1,ON>");
    Exec("<ImageLoadEye 1,eye.ani,-,4>");
    // A grey canvas, because the white eye now turns black and could not be told from an untouched
    // black one.
    target = Canvas(1024, 576, 0x808080);
    game->DrawImageSlots(target.get());
    // The dash makes the offset 100, so x is 100 + 100 + 7 = 207.
    EXPECT_EQ(Pixel(*target, 207, 55), 0u);
    Exec("<ImageLoadEye 1,OFF>");
    target = Canvas(1024, 576, 0x808080);
    game->DrawImageSlots(target.get());
    EXPECT_EQ(Pixel(*target, 207, 55), 0x808080u);
}

// STOP makes a parts list play once instead of looping. The list is recognised by its extension in
// either case, and for a plain picture STOP has no effect on the loop setting.
TEST_F(ImageCommands, LoadingAPartsListPlaysItOrOnce)
{
    const struct {
        const char* tag;
        int slot;
        DWORD mode, loop;
    } cases[] = {{"<ImageLoad 3,walk.csv,STOP>", 3, kSlotParts, 0},
                 {"<ImageLoadInit 4,WALK.CSV>", 4, kSlotParts, 1},
                 {"<ImageLoad 5,dot.bmp,STOP>", 5, kSlotPlain, 1}};
    for (const auto& c : cases) {
        Exec(c.tag);
        EXPECT_EQ(Slot(c.slot).mode, c.mode) << c.tag;
        EXPECT_EQ(Slot(c.slot).object->GetLoop(), c.loop) << c.tag;
        EXPECT_EQ(Slot(c.slot).visible, 1u) << c.tag;
    }
    EXPECT_EQ(Slot(3).object->GetPartCount(), 3);
}

// With no slot loaded the canvas colour must not show through: composing paints the whole scene,
// not just the slots.
TEST_F(ImageCommands, EmptySceneIsBlack)
{
    auto target = Canvas(1024, 576, 0x123456);
    game->ComposeScene(target.get());
    EXPECT_EQ(Pixel(*target, 512, 300), 0u);
}

// The mark depends on the file name that is finally loaded, so the alias A counts as tall.bmp. The
// comparison with the list is exact, and the same name in capitals marks nothing.
TEST_F(ImageCommands, LoadingAnEventCgMarksItSeen)
{
    const struct {
        const char* tag;
        bool seen;
    } cases[] = {{"<Image 1,A>", true}, {"<ImageLoad 1,tall.bmp>", true}, {"<ImageLoad 1,TALL.BMP>", false},
                 {"<Image 1,B>", false}};
    for (const auto& c : cases) {
        // Cleared for each case, since a mark stays once it is set.
        std::memset(game->m_cgSeen, 0, sizeof game->m_cgSeen);
        Exec(c.tag);
        EXPECT_EQ(game->m_cgSeen[1], c.seen ? 0x02 : 0x00) << c.tag;  // CG 9
    }
}

// Zoom slots copy from the scene surface to the target. A 50 x 50 source drawn into 200 x 200 is
// enlarged four times, so green reaches (190, 190) but not (205, 205).
TEST_F(ImageCommands, ZoomSlotMagnifiesTheScene)
{
    game->m_sceneSurface.FillRect(0, 0, 1024, 576, 0, 0, 0);
    // The green square matches the source rectangle exactly, so any other colour inside the zoomed
    // area would mean a wrong source.
    game->m_sceneSurface.FillRect(100, 100, 50, 50, 0, 255, 0);
    Exec("<ZoomInit 0>");
    Exec("<ZoomSrc 0,100,100,0,50>");  // no width: refused
    EXPECT_EQ(Zoom(0).srcW, 0);
    Exec("<ZoomSrc 0,100,100,50,50>");
    Exec("<ZoomDst 0,0,0,200,200>");
    Exec("<ZoomVisible 0,ON>");
    auto target = Canvas(1024, 576, 0xFF0000);
    game->DrawZoomSlots(target.get());
    EXPECT_EQ(Pixel(*target, 10, 10), 0x00FF00u);
    EXPECT_EQ(Pixel(*target, 190, 190), 0x00FF00u);
    EXPECT_EQ(Pixel(*target, 205, 205), 0xFF0000u);
    // The default slot 1 is hidden: nothing drawn at its place.
    EXPECT_EQ(Pixel(*target, 600, 450), 0xFF0000u);
}

// The rectangles cover negative origins, parts beyond the right and bottom edges, empty and
// negative sizes, and sums such as 10 + 2147483647 that do not fit a signed 32-bit integer.
TEST_F(ImageCommands, ZoomRectanglesOffTheSurfacesAreClipped)
{
    // Drawn shown and fading, each stays within both surfaces (the
    // sanitizer build watches).
    const char* cases[][2] = {{"<ZoomDst 0,-50,-50,5000,5000>", "<ZoomSrc 0,-100,-100,2000,2000>"},
                              {"<ZoomDst 0,1000,560,300,300>", "<ZoomSrc 0,1000,500,500,500>"},
                              {"<ZoomDst 0,0,0,0,-5>", "<ZoomSrc 0,0,0,1,1>"},
                              {"<ZoomDst 0,10,10,2147483647,2147483647>", "<ZoomSrc 0,2147483000,0,100,100>"}};
    auto target = Canvas(1024, 576, 0x102030);
    for (const auto& c : cases) {
        Exec(c[0]);
        Exec(c[1]);
        Exec("<ZoomVisible 0,ON>");
        game->DrawZoomSlots(target.get());
        // A fade of two frames is still running at the next draw, so the fading way of drawing is
        // tested with the same rectangles as the plain one.
        Exec("<ZoomFade 0,2,OFF>");
        game->DrawZoomSlots(target.get());
    }
    // Only one draw has followed the last fade command, so the fade cannot have ended yet.
    EXPECT_EQ(Zoom(0).fade.active, 1u);
}

// Source and destination positions move independently and at the same time. Without skip a name
// that is not known means the destination position. With skip the named pair is set at once, while
// an unknown name sets nothing.
TEST_F(ImageCommands, ZoomMovesStepWhenDrawnAndSkipSetsThePair)
{
    auto target = Canvas();
    Exec("<ZoomMove 1,2,SrcPos,10,20>");
    Exec("<ZoomMove 1,2,anything,30,40>");  // the destination position
    // Zoom motions advance as they are drawn. The first draw shows the start values, so two frames
    // of movement take three draws.
    for (int i = 0; i < 3; ++i) game->DrawZoomSlots(target.get());
    EXPECT_EQ(Zoom(1).srcX, 10);
    EXPECT_EQ(Zoom(1).srcY, 20);
    EXPECT_EQ(Zoom(1).dstX, 30);
    EXPECT_EQ(Zoom(1).dstY, 40);
    game->m_options.skipOn = 1;
    Exec("<ZoomMove 1,30,SrcSize,64,48,ON>");
    EXPECT_EQ(Zoom(1).srcW, 64);
    EXPECT_EQ(Zoom(1).srcH, 48);
    Exec("<ZoomMove 1,30,nothing,1,1,ON>");
    // Still the 30 set by the earlier move. The next line checks that no new move was started
    // either.
    EXPECT_EQ(Zoom(1).dstX, 30);
    EXPECT_EQ(Zoom(1).moves[kZoomDstPos].active, 0u);
}

// The speed argument is in hundredths, so 10 becomes a step of 0.1. Loading comes first, as the
// rotation and scroll checks use the slot's object.
TEST_F(ImageCommands, RotationAndScrollArguments)
{
    Exec("<ImageLoad 1,dot.bmp>");
    Exec("<ImageMoveRotate 1,振り子,10,15,-1024,-1024>");
    EXPECT_EQ(Slot(1).mode, kSlotRotation);
    EXPECT_EQ(Slot(1).rotation.kind, kRotatePendulum);
    EXPECT_DOUBLE_EQ(Slot(1).rotation.step, 0.1);
    EXPECT_EQ(Slot(1).rotation.amplitude, 15);
    // A value that no tag here sets, so it can be seen whether the next command keeps the current
    // angle.
    Slot(1).rotation.angle = 42;
    Exec("<ImageMoveRotate 1,左,100,30,0,0,角度維持>");
    EXPECT_EQ(Slot(1).rotation.angle, 42.0);
    // Without the keyword that keeps the angle, the angle starts from the argument, 30.
    Exec("<ImageMoveRotate 1,右,100,30,0,0>");
    EXPECT_EQ(Slot(1).rotation.angle, 30.0);
    Exec("<ImageMoveRotate 1,OFF>");
    EXPECT_EQ(Slot(1).mode, kSlotPlain);

    Exec("<ImageScroll 1,ON,1.5,-0.25>");
    EXPECT_DOUBLE_EQ(Slot(1).object->GetScroll().stepX, 1.5);
    EXPECT_DOUBLE_EQ(Slot(1).object->GetScroll().stepY, -0.25);
    // The texts nan and inf can parse as floating-point values, and a scroll position could never
    // recover from adding them, so both must end as 0.
    Exec("<ImageScroll 1,ON,nan,inf>");
    EXPECT_EQ(Slot(1).object->GetScroll().stepX, 0.0);
    EXPECT_EQ(Slot(1).object->GetScroll().stepY, 0.0);
    Exec("<ImageScroll 1,OFF>");
    EXPECT_EQ(Slot(1).object->IsScrolling(), 0u);
}

// Clearing one slot must leave its order alone, because another slot holds the order it began
// with. Clearing them all can put every slot back to its own number.
TEST_F(ImageCommands, InitKeepsOrMendsTheOrder)
{
    Exec("<ImageLoad 3,dot.bmp,1,1,7>");
    Exec("<ImageInit 3>");
    EXPECT_EQ(Slot(3).order, 7);
    EXPECT_EQ(Slot(3).visible, 0u);
    Exec("<ImageInit ALL>");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Slot(i).order, i);
    Exec("<ImageCreate 3>");
    EXPECT_EQ(game->m_imageSlotCount, 3);
    Exec("<ImageCreate 100000>");
    // A count from a script is limited, so a huge number cannot force a huge allocation.
    EXPECT_LE(game->m_imageSlotCount, 100);
}

TEST(ImageCommandNames, OthersAreNotHandled)
{
    auto game = std::make_unique<CGameMain>();
    // Starts at 1 to prove that an unknown name actively sets it to 0, which lets the caller try
    // other commands.
    DWORD handled = 1;
    char args[1][kScriptArgSize] = {};
    EXPECT_EQ(game->ExecImageCommand("ImageMovieLoad", 0, args, &handled), 0);
    EXPECT_EQ(handled, 0u);
    // No slots have been created, so even slot 0 is out of range and the command returns 8 without
    // touching a slot. The name still counts as handled.
    EXPECT_EQ(game->ExecImageCommand("imagemove", 1, args, &handled), 8);  // any case; slot 0 of none
    EXPECT_EQ(handled, 1u);
}

}  // namespace

namespace {

// Uses the fixture with the full game loop, unlike the tests above, which call the commands
// directly.
class ImageCommandsRun : public gamemaintest::GameMainTest {};

TEST_F(ImageCommandsRun, MoveWithWaitHoldsTheRunnerUntilItsTime)
{
    AddImage("dot.bmp", fixtures::MakeBmp(10, 10, 24, std::vector<std::uint32_t>(100, 0x00FF00)));
    // The text stands right behind the waiting move, so the moment it appears shows when the
    // runner was let go.
    AddScript("main.txt", "<ImageLoad 1,dot.bmp,0,0><ImageMove 1,30,500,0,ON>待った<KW>\r\nend");
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        const DWORD start = timeGetTime();
        int frames = 0;
        // The frame limit ends the loop if the wait is never released, and the text check below
        // then fails.
        while (WindowText(game).empty() && frames < 100) {
            Frame(app);
            ++frames;
        }
        EXPECT_EQ(WindowText(game), "待った");
        // Not before the move's 30 frames of time, and soon after.
        EXPECT_GE(timeGetTime() - start, 1000u);
        // Allows three frames over the 1000 ms, as the wait's end is noticed only when a frame
        // runs.
        EXPECT_LE(timeGetTime() - start, 1000u + 3 * gamemaintest::kFrameMs);
        // The wait goes by the clock and the move by steps, so a few more frames let the move
        // finish before its end state is checked.
        Frames(app, 5);
        EXPECT_EQ(game.m_imageSlots[1].x, 500);
        EXPECT_EQ(game.m_imageSlots[1].move.active, 0u);
    });
}

}  // namespace
