// The script commands of the image and zoom slots.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "effects/MoveManager.h"
#include "game/CommandArgs.h"
#include "game/DataLists.h"
#include "game/GameApp.h"
#include "game/GameMain.h"
#include "game/ImageSlot.h"
#include "platform/time.h"

namespace {


// "+" eases in, "-" eases out, anything else is linear.
DWORD EaseOf(const char* argument) { return IsKeyword(argument, "+") ? kMoveEaseIn : IsKeyword(argument, "-") ? kMoveEaseOut : kMoveLinear; }

// A decimal fraction; what is not finite counts as 0.
double FractionOf(const char* argument)
{
    // strtod reads the longest numeric prefix, so "0.25abc" gives 0.25 and text without a number
    // gives 0. It also accepts "inf" and "nan" and turns an overflow such as "1e999" into
    // infinity; the next test maps these to 0.
    const double v = std::strtod(argument, nullptr);
    return std::isfinite(v) ? v : 0.0;
}

// One command's view of its arguments and of the game screen.
class CImageCommand : public CCommandArgs {
public:
    using CCommandArgs::CCommandArgs;

    // Argument 0 is the slot number. The result can be null, so a handler that touches the slot's
    // fields has to test it first.
    CImageSlot* Slot() const { return m_game.GetImageSlot(V(0)); }
    CZoomSlot* Zoom() const { return m_game.GetZoomSlot(V(0)); }

    // Skip or transitions off: the timed commands take their end state at once.
    bool Skipping() const { return m_game.IsSkip() || m_game.m_options.noTransitions; }

    // The game screen's timed wait for a command's frames (30 a second);
    // none for 0 or fewer. Yield 1.
    LONG Wait(LONG frames) const
    {
        // The product is formed in 64 bits because a LONG would overflow from 2147484 frames on.
        // The division truncates: 1 frame gives 33 ms, 45 frames give 1500 ms.
        const std::int64_t ms = frames > 0 ? static_cast<std::int64_t>(frames) * 1000 / 30 : 0;
        // The clamp keeps a huge frame count from turning into a negative wait when it is narrowed
        // to LONG.
        m_game.SetTimedWait(static_cast<LONG>(std::min<std::int64_t>(ms, 0x7FFFFFFF)));
        return 1;
    }
    // With the argument off, no timed wait is set and the result is 0, so the motion already
    // stored in the slot runs without holding up the script. The index of this argument differs
    // from command to command.
    LONG WaitIf(LONG onArgument, LONG frames) const { return On(onArgument) ? Wait(frames) : 0; }

    // Arguments x, x + 1, x + 2 place the slot: a keyword (then an order),
    // or x and y ("-" keeps one) and an order.
    void Place(int slot, LONG x) const
    {
        CImageSlot* s = m_game.GetImageSlot(slot);
        const char* X = A(x);
        const char* Y = A(x + 1);
        const char* O = A(x + 2);
        // An empty first argument means that no placement was given: position and order both stay
        // as they are.
        if (!s || !X[0]) return;
        // The keyword takes the place of x and y, so the order moves up by one argument. For
        // Image, which passes x = 2, it is argument 3 after a keyword and argument 4 after a pair
        // of numbers.
        if (IsKeyword(X, "左") || IsKeyword(X, "中") || IsKeyword(X, "右")) {
            m_game.SetPosByKeyword(slot, X);
            if (Y[0]) m_game.SetSlotOrder(slot, V(x + 1));
            return;
        }
        // Each axis is decided alone, so "-" and 120 keep x and set y to 120. Only "-" keeps a
        // value; an empty y still goes through V.
        s->x = IsKeyword(X, "-") ? s->x : V(x);
        s->y = IsKeyword(Y, "-") ? s->y : V(x + 1);
        if (O[0]) m_game.SetSlotOrder(slot, V(x + 2));
    }

    // Sets the seen bit of a file that is in the event CG list. Without an application or a list
    // the index stays -1 and nothing is marked.
    void MarkEventCg(const char* file) const
    {
        CGameApp* app = GetGameApp();
        CEventCgList* list = app ? app->GetEventCgList() : nullptr;
        const int index = list ? list->Find(file) : -1;
        // Eight pictures share a byte: index 13 sets bit 5 of byte 1. The bound limits the marks
        // to 2000 bits, which is 250 bytes.
        if (index >= 0 && index < 2000) m_game.m_cgSeen[index / 8] |= static_cast<BYTE>(1u << (index % 8));
    }
};

using Handler = LONG (*)(const CImageCommand&);

// Resets each slot and gives it its own index as its order. Initialising a single slot through
// ImageInit does not set the order here.
void InitAll(CGameMain& g)
{
    for (int i = 0; i < g.m_imageSlotCount; ++i) {
        ImageSlotInit(g.GetImageSlot(i));
        ImageSlotSetOrder(g.GetImageSlot(i), i);
    }
    // The rebuild comes after the loop, when the last slot has its new order, so one pass is
    // enough.
    g.RebuildSlotOrder();
}

LONG ImageCreate(const CImageCommand& c)
{
    c.m_game.CreateImageSlots(c.V(0));
    return 0;
}

LONG ImageInit(const CImageCommand& c)
{
    if (IsKeyword(c.A(0), "ALL"))
        InitAll(c.m_game);
    else
        ImageSlotInit(c.Slot());
    return 0;
}

// Slot 0 is treated as the background; ChrInit covers the slots from 1 up, so the two together
// reach the whole range.
LONG BgInit(const CImageCommand& c)
{
    ImageSlotInit(c.m_game.GetImageSlot(0));
    return 0;
}

LONG ChrInit(const CImageCommand& c)
{
    for (int i = 1; i < c.m_game.m_imageSlotCount; ++i) ImageSlotInit(c.m_game.GetImageSlot(i));
    return 0;
}

// Shows a picture by its alias in the image table, which supplies the file and, if there is one,
// an overlay with its offset. Unlike ImageLoad, it does not initialise the slot first.
LONG Image(const CImageCommand& c)
{
    CImageSlot* s = c.Slot();
    CGameApp* app = GetGameApp();
    const SImageAlias* alias = app && app->GetImageTable() ? app->GetImageTable()->Find(c.A(1)) : nullptr;
    // An unknown alias leaves the slot's present picture alone.
    if (!s || !alias) return 0;
    ImageSlotLoad(s, alias->image);
    ImageSlotApplyEffect(s);
    s->visible = 1;
    c.MarkEventCg(alias->image);
    if (alias->overlay[0]) {
        ImageSlotSetOverlay(s, alias->overlay, alias->overlayX, alias->overlayY);
        // The overlay changes the picture after the effect was first applied, so the effect is
        // applied again.
        ImageSlotApplyEffect(s);
    }
    c.Place(c.V(0), 2);
    return 0;
}

LONG ImageLoad(const CImageCommand& c)
{
    CImageSlot* s = c.Slot();
    if (!s) return 0;
    const char* file = c.A(1);
    // The slot is reset before the load, so settings of the former picture do not carry over to
    // the new one.
    ImageSlotInit(s);
    // A name ending in "csv" is loaded as a parts description instead of a single picture, and the
    // slot is switched to parts mode.
    if (EndsWithNoCase(file, "csv")) {
        ImageSlotLoadParts(s, file);
        s->mode = kSlotParts;
        ImageSlotSetRate(s, 100);
        c.m_game.m_sceneChanged = 1;
        // Parts loop unless argument 2 is "STOP".
        s->object->SetLoop(IsKeyword(c.A(2), "STOP") ? 0 : 1);
    } else {
        ImageSlotLoad(s, file);
    }
    ImageSlotApplyEffect(s);
    s->visible = 1;
    c.MarkEventCg(file);
    c.Place(c.V(0), 2);
    return 0;
}

LONG ImageLoadEye(const CImageCommand& c)
{
    CImageSlot* s = c.Slot();
    if (!s) return 0;
    if (IsKeyword(c.A(1), "OFF")) {
        ImageSlotStopEye(s);
        return 0;
    }
    // "-" takes the coordinate from the slot's own position, so the eye can be given relative to
    // where the image already stands, one axis at a time.
    const LONG x = IsKeyword(c.A(2), "-") ? s->x : c.V(2);
    const LONG y = IsKeyword(c.A(3), "-") ? s->y : c.V(3);
    ImageSlotLoadEye(s, c.A(1), x, y);
    return 0;
}

LONG ImagePos(const CImageCommand& c)
{
    c.Place(c.V(0), 1);
    return 0;
}

LONG ImageVisible(const CImageCommand& c)
{
    ImageSlotSetVisible(c.Slot(), c.On(1));
    return 0;
}

// The script gives red, green, blue and level as arguments 1 to 4, while ImageSlotSetTint takes
// the level first. "-" keeps a component: "-", "-", "-", 128 changes the level alone.
LONG ImageRGBA(const CImageCommand& c)
{
    CImageSlot* s = c.Slot();
    if (!s) return 0;
    if (IsKeyword(c.A(1), "OFF")) {
        ImageSlotSetTint(s, 0, 0, 0, 0);
    } else {
        const SEffectRecord& e = s->effect;
        const auto value = [&](LONG i, BYTE current) { return IsKeyword(c.A(i), "-") ? current : c.V(i); };
        ImageSlotSetTint(s, value(4, e.tintLevel), value(1, e.tintRed), value(2, e.tintGreen), value(3, e.tintBlue));
    }
    ImageSlotApplyEffect(s);
    return 0;
}

// ImageReverse, ImageNegaposi, ImageMono: one flag of the effect record.
template <DWORD SEffectRecord::*Flag>
LONG EffectFlag(const CImageCommand& c)
{
    CImageSlot* s = c.Slot();
    if (!s) return 0;
    // The flag is kept as exactly 0 or 1 in the record; the picture follows through the
    // ImageSlotApplyEffect call after it.
    s->effect.*Flag = c.On(1) ? 1 : 0;
    ImageSlotApplyEffect(s);
    return 0;
}

LONG ImageRate(const CImageCommand& c)
{
    ImageSlotSetRate(c.Slot(), c.V(1));
    return 0;
}

// Arguments: 1 frames, 2 and 3 target, 4 wait, 5 and 6 easing of x and y. A missing slot yields 8
// here, where ImageFade and ImageMoveRate yield 0.
LONG ImageMove(const CImageCommand& c)
{
    CImageSlot* s = c.Slot();
    if (!s) return 8;
    if (c.Skipping()) {
        ImageSlotSetPos(s, c.V(2), c.V(3));
        // No motion is started under skip, so the scene is composed here to show the image at its
        // target.
        c.m_game.ComposeScene(&c.m_game.m_sceneSurface);
        return 0;
    }
    s->move = SImageMove{s->x, s->y, c.V(2), c.V(3), 0, c.V(1), 1, EaseOf(c.A(5)), EaseOf(c.A(6))};
    c.m_game.m_sceneChanged = 1;
    return c.WaitIf(4, c.V(1));
}

// A fade of an image or a zoom slot: in from 0 with the slot shown at once,
// or out from 255 with the slot hidden at once and drawn while it fades.
template <class Slot>
LONG Fade(const CImageCommand& c, Slot* s)
{
    if (!s) return 0;
    const bool in = c.On(2);
    if (c.Skipping()) {
        s->visible = in ? 1 : 0;
        return 0;
    }
    s->fade = SImageFade{in ? 0 : 255, in ? 255 : 0, 0, c.V(1), 1};
    // The start opacity is stored at once, so that a frame drawn before the first fade step does
    // not show the slot at its old opacity.
    s->opacity = s->fade.start;
    s->visible = in ? 1 : 0;
    c.m_game.m_sceneChanged = 1;
    return c.WaitIf(3, c.V(1));
}

LONG ImageFade(const CImageCommand& c) { return Fade(c, c.Slot()); }
LONG ZoomFade(const CImageCommand& c) { return Fade(c, c.Zoom()); }

LONG ImageShake(const CImageCommand& c)
{
    CImageSlot* s = c.Slot();
    // A shake has no end state to jump to, so skipping drops it altogether.
    if (!s || c.Skipping()) return 0;
    // Clearing the whole record first removes the phase steps and progress of an earlier shake.
    s->shake = SImageShake{};
    s->shake.amplitudeX = c.V(2);
    s->shake.amplitudeY = c.V(3);
    s->shake.count = c.V(1);
    s->shake.active = 1;
    s->shake.kind = kShakeRandom;
    c.m_game.m_sceneChanged = 1;
    return c.WaitIf(4, c.V(1));
}

LONG ImageShake2(const CImageCommand& c)
{
    CImageSlot* s = c.Slot();
    if (!s || c.Skipping()) return 0;
    s->shake = SImageShake{};
    s->shake.amplitudeX = c.V(2);
    s->shake.amplitudeY = c.V(3);
    // The phase steps are given in tenths: 5 becomes 0.5. They occupy arguments 4 and 5, which is
    // why the wait flag is argument 6 here and 4 in ImageShake.
    s->shake.phaseStepX = c.V(4) * 0.1;
    s->shake.phaseStepY = c.V(5) * 0.1;
    s->shake.count = c.V(1);
    s->shake.active = 1;
    s->shake.kind = kShakeWave;
    c.m_game.m_sceneChanged = 1;
    return c.WaitIf(6, c.V(1));
}

LONG ImagePry(const CImageCommand& c)
{
    // Empty or "-" leaves the order alone. The slot is looked up only to prove that it exists,
    // since SetSlotOrder takes its number.
    if (c.Slot() && c.A(1)[0] && !IsKeyword(c.A(1), "-")) c.m_game.SetSlotOrder(c.V(0), c.V(1));
    return 0;
}

LONG ImageParts(const CImageCommand& c)
{
    CImageSlot* s = c.Slot();
    if (!s) return 0;
    ImageSlotSetOverlay(s, c.A(1), c.V(2), c.V(3));
    ImageSlotApplyEffect(s);
    return 0;
}

LONG ImagePartsDel(const CImageCommand& c)
{
    CImageSlot* s = c.Slot();
    if (!s) return 0;
    ImageSlotRemoveOverlay(s);
    ImageSlotApplyEffect(s);
    return 0;
}

LONG ImageMoveRate(const CImageCommand& c)
{
    CImageSlot* s = c.Slot();
    if (!s) return 0;
    if (c.Skipping()) {
        ImageSlotSetRate(s, c.V(2));
        c.m_game.ComposeScene(&c.m_game.m_sceneSurface);
        return 0;
    }
    // The zoom starts from the object's present rate, or from 100 when the slot has no object.
    s->rate = SImageRate{s->object ? s->object->GetRate() : 100, c.V(2), 0, c.V(1), 1, EaseOf(c.A(4))};
    c.m_game.m_sceneChanged = 1;
    return c.WaitIf(3, c.V(1));
}

LONG ImageMoveRotate(const CImageCommand& c)
{
    CImageSlot* s = c.Slot();
    if (!s) return 0;
    const char* k = c.A(1);
    // A word other than the three directions selects kRotateOff, so the same command also ends a
    // rotation.
    const DWORD kind = IsKeyword(k, "左") ? kRotateLeft : IsKeyword(k, "右") ? kRotateRight : IsKeyword(k, "振り子") ? kRotatePendulum : kRotateOff;
    // Argument 2 is in hundredths: 150 is passed on as 1.5. The last flag is 1 unless argument 6
    // holds the keyword.
    ImageSlotSetRotation(s, kind, c.V(2) * 0.01, c.V(3), c.V(4), c.V(5), IsKeyword(c.A(6), "角度維持") ? 0 : 1);
    c.m_game.m_sceneChanged = 1;
    return 0;
}

LONG ImageScroll(const CImageCommand& c)
{
    CImageSlot* s = c.Slot();
    if (!s || !s->object) return 0;
    if (c.On(1)) {
        // The scroll values are read as decimal text, so 0.25 keeps its fraction.
        s->object->SetScroll(1, FractionOf(c.A(2)), FractionOf(c.A(3)));
        c.m_game.m_sceneChanged = 1;
    } else {
        s->object->SetScroll(0, 0.0, 0.0);
    }
    return 0;
}

LONG ZoomCreate(const CImageCommand& c)
{
    c.m_game.CreateZoomSlots(c.V(0));
    return 0;
}

LONG ZoomInit(const CImageCommand& c)
{
    if (IsKeyword(c.A(0), "ALL")) {
        for (int i = 0; i < c.m_game.m_zoomSlotCount; ++i) ZoomSlotInit(c.m_game.GetZoomSlot(i));
    } else {
        ZoomSlotInit(c.Zoom());
    }
    return 0;
}

LONG ZoomVisible(const CImageCommand& c)
{
    if (CZoomSlot* z = c.Zoom()) z->visible = c.On(1) ? 1 : 0;
    return 0;
}

LONG ZoomDst(const CImageCommand& c)
{
    ZoomSlotSetDst(c.Zoom(), c.V(1), c.V(2), c.V(3), c.V(4));
    return 0;
}

LONG ZoomSrc(const CImageCommand& c)
{
    ZoomSlotSetSrc(c.Zoom(), c.V(1), c.V(2), c.V(3), c.V(4));
    return 0;
}

// Moves one pair of a zoom slot, the position or size of its source or destination, named by
// argument 2. Arguments: 1 frames, 3 and 4 target, 5 wait, 6 and 7 easing.
LONG ZoomMove(const CImageCommand& c)
{
    CZoomSlot* z = c.Zoom();
    if (!z) return 0;
    const char* part = c.A(2);
    int which = kZoomDstPos;
    bool known = true;
    if (IsKeyword(part, "SrcPos")) which = kZoomSrcPos;
    else if (IsKeyword(part, "SrcSize")) which = kZoomSrcSize;
    else if (IsKeyword(part, "DstSize")) which = kZoomDstSize;
    else known = IsKeyword(part, "DstPos");
    // The rows are indexed by the kZoom constants, so their order has to match the constants'
    // values.
    LONG* pair[kZoomMoveCount][2] = {
        {&z->srcX, &z->srcY}, {&z->dstX, &z->dstY}, {&z->srcW, &z->srcH}, {&z->dstW, &z->dstH}};
    LONG* x = pair[which][0];
    LONG* y = pair[which][1];
    if (c.Skipping()) {
        if (known) {
            *x = c.V(3);
            *y = c.V(4);
        }
        return 0;
    }
    // Each pair has its own entry in moves, so a position and a size can be in motion together.
    z->moves[which] = SImageMove{*x, *y, c.V(3), c.V(4), 0, c.V(1), 1, EaseOf(c.A(6)), EaseOf(c.A(7))};
    c.m_game.m_sceneChanged = 1;
    return c.WaitIf(5, c.V(1));
}

struct SCommand {
    const char* name;
    Handler handler;
};

// ExecImageCommand searches this table from the top, ignoring case. ImageLoadInit shares the
// handler of ImageLoad, which already initialises the slot.
constexpr SCommand kCommands[] = {
    {"ImageCreate", ImageCreate},
    {"ImageInit", ImageInit},
    {"BgInit", BgInit},
    {"ChrInit", ChrInit},
    {"Image", Image},
    {"ImageLoad", ImageLoad},
    {"ImageLoadInit", ImageLoad},
    {"ImageLoadEye", ImageLoadEye},
    {"ImagePos", ImagePos},
    {"ImageVisible", ImageVisible},
    {"ImageRGBA", ImageRGBA},
    {"ImageReverse", EffectFlag<&SEffectRecord::reverse>},
    {"ImageNegaposi", EffectFlag<&SEffectRecord::negaPosi>},
    {"ImageRate", ImageRate},
    {"ImageMove", ImageMove},
    {"ImageFade", ImageFade},
    {"ImageShake", ImageShake},
    {"ImageShake2", ImageShake2},
    {"ImagePry", ImagePry},
    {"ImageParts", ImageParts},
    {"ImagePartsDel", ImagePartsDel},
    {"ImageMoveRate", ImageMoveRate},
    {"ImageMono", EffectFlag<&SEffectRecord::grey>},
    {"ImageMoveRotate", ImageMoveRotate},
    {"ImageScroll", ImageScroll},
    {"ZoomCreate", ZoomCreate},
    {"ZoomInit", ZoomInit},
    {"ZoomVisible", ZoomVisible},
    {"ZoomDst", ZoomDst},
    {"ZoomSrc", ZoomSrc},
    {"ZoomMove", ZoomMove},
    {"ZoomFade", ZoomFade},
};

}  // namespace

// Runs the handler whose name matches and passes its result on: 0, 1 after a timed wait was set,
// or 8 from ImageMove. A command counts as handled even if its slot does not exist.
LONG CGameMain::ExecImageCommand(const char* name, LONG argc, const char (*args)[kScriptArgSize], DWORD* handled)
{
    // Cleared before the search, so an unknown or null name is reported as not handled.
    if (handled) *handled = 0;
    if (!name) return 0;
    for (const SCommand& command : kCommands) {
        if (!StrEqualNoCase(name, command.name)) continue;
        if (handled) *handled = 1;
        return command.handler(CImageCommand(*this, argc, args));
    }
    return 0;
}
