// The game screen's image and zoom slots: creation, draw order, the
// composition of the scene, the eyes, the zoom views and the motions.
#include <algorithm>
#include <cmath>

#include "effects/MoveManager.h"
#include "game/GameMain.h"
#include "game/GameRandom.h"
#include "game/ImageSlot.h"

namespace {

// A script or save file asking for more slots gets this many: each zoom
// slot holds a whole scene-sized surface.
constexpr int kMaxImageSlotCount = 100;
constexpr int kMaxZoomSlotCount = 16;

// Seam: the surface viewer of the debug subsystem lists every slot's object;
// it does not exist yet.
void ShowInSurfaceViewer(CObjectSurface*) {}

}  // namespace

// Safe to call again: an existing manager is kept. StepMove, StepRate and StepFade treat a null
// manager as a finished motion and go straight to the end state, so without this call they would
// jump instead of glide.
void CGameMain::CreateSlotObjects()
{
    if (!m_moveManager) m_moveManager = new CMoveManager;
}

void CGameMain::DestroySlotObjects()
{
    FreeImageSlots();
    FreeZoomSlots();
    delete m_moveManager;
    m_moveManager = nullptr;
}

CImageSlot* CGameMain::GetImageSlot(int slot) const
{
    return m_imageSlots && slot >= 0 && slot < m_imageSlotCount ? &m_imageSlots[slot] : nullptr;
}

CZoomSlot* CGameMain::GetZoomSlot(int slot) const
{
    return m_zoomSlots && slot >= 0 && slot < m_zoomSlotCount ? &m_zoomSlots[slot] : nullptr;
}

// Replaces the old slots, so pointers got from GetImageSlot before this call dangle after it. A
// count of 0 or less leaves no slots at all: the accessor then returns null and the drawing loops
// run zero times.
void CGameMain::CreateImageSlots(int count)
{
    FreeImageSlots();
    count = std::min(count, kMaxImageSlotCount);
    if (count <= 0) return;
    m_imageSlots = new CImageSlot[static_cast<std::size_t>(count)]();
    m_drawOrder = new LONG[static_cast<std::size_t>(count)];
    m_imageSlotCount = count;
    for (int i = 0; i < count; ++i) {
        CImageSlot& s = m_imageSlots[i];
        s.object = std::make_unique<CObjectSurface>();
        s.order = i;
        ShowInSurfaceViewer(s.object.get());
    }
    // The order table comes from new with no values in it, so it must be filled before anything
    // draws through it. With order i in slot i, each slot lands in its own place.
    RebuildSlotOrder();
}

void CGameMain::CreateZoomSlots(int count)
{
    FreeZoomSlots();
    count = std::min(count, kMaxZoomSlotCount);
    if (count <= 0) return;
    m_zoomSlots = new CZoomSlot[static_cast<std::size_t>(count)]();
    m_zoomSlotCount = count;
    for (int i = 0; i < count; ++i) {
        CZoomSlot& z = m_zoomSlots[i];
        z.object = std::make_unique<CObjectSurface>();
        z.object->CreateBase(kSceneWidth, kSceneHeight);
        ZoomSlotSetDst(&z, 580, 430, 200, 150);
        ZoomSlotSetSrc(&z, 0, 0, kSceneWidth, kSceneHeight);
        z.inUse = 1;
        // A new view has its surface and rectangles ready but stays off the screen, since
        // DrawZoomSlots shows a slot only when both inUse and visible are set.
        z.visible = 0;
    }
}

// The order table has one place per slot, so it goes together with the slots. Null pointers and a
// zero count make a second call harmless.
void CGameMain::FreeImageSlots()
{
    delete[] m_imageSlots;
    m_imageSlots = nullptr;
    delete[] m_drawOrder;
    m_drawOrder = nullptr;
    m_imageSlotCount = 0;
}

void CGameMain::FreeZoomSlots()
{
    delete[] m_zoomSlots;
    m_zoomSlots = nullptr;
    m_zoomSlotCount = 0;
}

// Fills the table in two passes and leaves the slots' own order fields as they are. With four
// slots of orders 0, 2, 2, 7 the first pass puts slot 0 in place 0 and slot 1 in place 2; the
// second puts slot 2 in place 1 and slot 3 in place 3, so the table reads 0, 2, 1, 3.
void CGameMain::RebuildSlotOrder()
{
    if (!m_drawOrder) return;
    const int n = m_imageSlotCount;
    // -1 marks a free place; both passes test for a negative value.
    std::fill(m_drawOrder, m_drawOrder + n, -1);
    for (int i = 0; i < n; ++i) {
        const LONG o = m_imageSlots[i].order;
        if (o >= 0 && o < n && m_drawOrder[o] < 0) m_drawOrder[o] = i;
    }
    // Orders a save file left out of range or twice still get drawn, in the
    // free places, lowest slot first.
    int free = 0;
    for (int i = 0; i < n; ++i) {
        const LONG o = m_imageSlots[i].order;
        if (o >= 0 && o < n && m_drawOrder[o] == i) continue;
        while (free < n && m_drawOrder[free] >= 0) ++free;
        if (free < n) m_drawOrder[free] = i;
    }
}

// Swaps rather than inserts: the slot that held the wanted order takes this slot's old one, so
// orders that were distinct stay distinct. With orders 0, 1, 2, moving slot 0 to order 2 gives 2,
// 1, 0.
void CGameMain::SetSlotOrder(int slot, int order)
{
    CImageSlot* s = GetImageSlot(slot);
    // The table has a place for each slot and no more.
    if (!s || order < 0 || order >= m_imageSlotCount || s->order == order) return;
    for (int j = 0; j < m_imageSlotCount; ++j) {
        if (j != slot && m_imageSlots[j].order == order) {
            m_imageSlots[j].order = s->order;
            break;
        }
    }
    s->order = order;
    RebuildSlotOrder();
}

DWORD CGameMain::SetPosByKeyword(int slot, const char* keyword)
{
    CImageSlot* s = GetImageSlot(slot);
    if (!s) return 1;
    LONG w = 0, h = 0;
    ImageSlotGetSize(s, &w, &h);
    CScriptState::SetPosByKeyword(w, h, keyword ? keyword : "", &s->x, &s->y);
    return 1;
}

void CGameMain::ComposeScene(CDirectDrawSurface* target)
{
    if (!target) return;
    bool drew = false;
    for (int k = 0; k < m_imageSlotCount; ++k) {
        const int index = m_drawOrder ? m_drawOrder[k] : k;
        // The draw call stands left of the || on purpose: the other way round, short-circuiting
        // would skip every slot after the first that drew.
        if (CImageSlot* s = GetImageSlot(index)) drew = ImageSlotDraw(s, target) != 0 || drew;
        // Over the background, under everyone else.
        if (k == 0) DrawLetterbox(target);
    }
    // With nothing drawn, the target would keep its earlier pixels, so it is cleared to black,
    // except while the movie flag is set.
    if (!drew && !m_movieFlag) target->FillRect(0, 0, kSceneWidth, kSceneHeight, 0, 0, 0);
}

void CGameMain::DrawImageSlots(CDirectDrawSurface* target)
{
    if (!target) return;
    for (int k = 0; k < m_imageSlotCount; ++k) {
        CImageSlot* s = GetImageSlot(m_drawOrder ? m_drawOrder[k] : k);
        // A hidden slot's eyes stay hidden with it.
        if (!s || !s->object || (!s->visible && !s->fade.active)) continue;
        // The eye follows the slot's shake. Once DrawEye answers nonzero, each call has about one
        // chance in a hundred of restarting it, which makes the pause between runs irregular.
        if (s->object->DrawEye(target, s->x + s->shakeX, s->y + s->shakeY) && GameRandom() % 100 == 0)
            s->object->RestartEye();
    }
}

// Works through each slot's own view surface: the scene part is stretched into it, then it is
// copied to the target. The motions are stepped here, after the drawing, so each call with a
// target advances them one frame, for hidden slots too.
void CGameMain::DrawZoomSlots(CDirectDrawSurface* target)
{
    if (!target) return;
    for (int i = 0; i < m_zoomSlotCount; ++i) {
        CZoomSlot& z = m_zoomSlots[i];
        if (!z.object) continue;
        CDirectDrawSurface* view = z.object->GetBaseSurface();
        const bool shown = z.inUse && z.visible;
        if (shown && CObjectSurface::HasImage(view) && z.dstW > 0 && z.dstH > 0 && z.srcW > 0 && z.srcH > 0) {
            // The view is already scaled to the destination size here, so the copy below needs no
            // further scaling.
            view->StretchBlt(0, 0, z.dstW, z.dstH, m_sceneSurface, z.srcX, z.srcY, z.srcW, z.srcH);
            ApplyEffectFlags(view, z.effect);
        }
        if (CObjectSurface::HasImage(view) && z.dstW > 0 && z.dstH > 0) {
            // A running fade draws the view even when the slot is not shown; the view was not
            // refreshed above in that case and keeps its last picture.
            if (z.fade.active)
                target->ZoomAlphaBltOpacity(z.dstX, z.dstY, *view, 0, 0, z.dstW, z.dstH, 1024, z.opacity);
            else if (shown)
                target->BitBlt(z.dstX, z.dstY, z.dstW, z.dstH, *view, 0, 0, 0);
        }
        StepMove(z.moves[kZoomDstPos], &z.dstX, &z.dstY);
        StepMove(z.moves[kZoomSrcPos], &z.srcX, &z.srcY);
        StepMove(z.moves[kZoomDstSize], &z.dstW, &z.dstH);
        StepMove(z.moves[kZoomSrcSize], &z.srcW, &z.srcH);
        StepFade(z.fade, &z.opacity);
    }
}

void CGameMain::DrawHighlights(CDirectDrawSurface* target)
{
    if (!target) return;
    for (int i = 0; i < m_imageSlotCount; ++i) {
        const CImageSlot& s = m_imageSlots[i];
        if (s.object && s.object->GetSourceInfo().file[0]) m_highlights.Draw(target, s.object->GetSourceInfo().file);
    }
}

// Also used for sizes, with x and y as width and height. With count 3, frames 0, 1 and 2 are
// interpolated and the fourth call writes the exact end and stops. A count of 0 reaches the end on
// the first call.
void CGameMain::StepMove(SImageMove& move, LONG* x, LONG* y)
{
    if (!move.active) return;
    if (move.frame >= move.count || !m_moveManager) {
        *x = move.endX;
        *y = move.endY;
        move.active = 0;
    } else {
        POINT p{};
        m_moveManager->GetPoint(&p, move.frame, move.count, move.startX, move.startY, move.endX, move.endY, move.easeX,
                                move.easeY);
        *x = p.x;
        *y = p.y;
    }
    ++move.frame;
}

void CGameMain::StepRate(SImageRate& rate, CImageSlot& slot)
{
    if (!rate.active) return;
    if (rate.frame >= rate.count || !m_moveManager) {
        ImageSlotSetRate(&slot, rate.end);
        rate.active = 0;
    } else {
        POINT p{};
        // GetPoint works on pairs; only x carries the rate, and y is a dummy running from 0 to 0.
        m_moveManager->GetPoint(&p, rate.frame, rate.count, rate.start, 0, rate.end, 0, rate.ease, kMoveLinear);
        ImageSlotSetRate(&slot, p.x);
    }
    ++rate.frame;
}

void CGameMain::StepShake(SImageShake& shake, LONG* x, LONG* y)
{
    if (!shake.active) return;
    if (shake.frame >= shake.count) {
        *x = shake.finalX;
        *y = shake.finalY;
        shake.active = 0;
    } else if (shake.kind == kShakeRandom) {
        // Even frames return to the centre and odd frames jolt, so the picture snaps back between
        // jolts.
        if (shake.frame % 2 == 0) {
            *x = 0;
            *y = 0;
        } else {
            const auto jolt = [](LONG amplitude, LONG* out) {
                // Guards the modulo against zero. The axis then keeps the 0 set by the even frame
                // before.
                if (amplitude <= 0) return;
                // Amplitude 8 gives 1 to 8, never 0, before the sign is chosen, so each jolt is
                // visible.
                LONG v = amplitude - GameRandom() % amplitude;
                if (GameRandom() % 2 == 0) v = -v;
                *out = v;
            };
            jolt(shake.amplitudeX, x);
            jolt(shake.amplitudeY, y);
        }
    } else {
        *x = static_cast<LONG>(std::sin(shake.phaseX) * shake.amplitudeX);
        *y = static_cast<LONG>(std::sin(shake.phaseY) * shake.amplitudeY);
        // The phase moves on after use, so the first frame shows the starting phase. Amplitude 10,
        // phase 0 and step 0.5 give offsets 0, 4, 8, as the cast drops the fraction.
        shake.phaseX += shake.phaseStepX;
        shake.phaseY += shake.phaseStepY;
    }
    ++shake.frame;
}

void CGameMain::StepFade(SImageFade& fade, LONG* opacity)
{
    if (!fade.active) return;
    if (fade.frame >= fade.count || !m_moveManager) {
        *opacity = fade.end;
        fade.active = 0;
    } else {
        POINT p{};
        m_moveManager->GetLinearPoint(&p, fade.frame, fade.count, fade.start, 0, fade.end, 0);
        *opacity = p.x;
    }
    ++fade.frame;
}

int CGameMain::StepImageMotions()
{
    int busy = 0;
    for (int i = 0; i < m_imageSlotCount; ++i) {
        CImageSlot& s = m_imageSlots[i];
        StepMove(s.move, &s.x, &s.y);
        StepRate(s.rate, s);
        StepShake(s.shake, &s.shakeX, &s.shakeY);
        StepFade(s.fade, &s.opacity);
        // Asked after the steps, so a motion that reached its end in this call no longer counts.
        if (ImageSlotIsBusy(&s)) ++busy;
    }
    return busy;
}

void CGameMain::FinishImageMotions()
{
    bool finished = false, scrolling = false;
    for (int i = 0; i < m_imageSlotCount; ++i) {
        CImageSlot& s = m_imageSlots[i];
        if (s.move.active) {
            s.x = s.move.endX;
            s.y = s.move.endY;
            s.move.active = 0;
            finished = true;
        }
        if (s.rate.active) {
            ImageSlotSetRate(&s, s.rate.end);
            s.rate.active = 0;
            finished = true;
        }
        if (s.shake.active) {
            s.shakeX = s.shakeY = 0;
            s.shake.active = 0;
            finished = true;
        }
        if (s.fade.active) {
            s.opacity = s.fade.end;
            s.fade.active = 0;
            finished = true;
        }
        if (s.object && s.object->IsScrolling()) scrolling = true;
    }
    // The scene surface is composed at once to show the end states, and the change flag is cleared
    // because the surface is then up to date. A scroll is not finished here, so while one runs
    // both are left alone.
    if (finished && !scrolling) {
        m_sceneChanged = 0;
        ComposeScene(&m_sceneSurface);
    }
}
