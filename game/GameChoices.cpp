// Choices, colour-mask choices, the zap list, tarot and save commands, and
// how the game screen shows and decides text and mask choices.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/Mouse.h"
#include "game/CommandArgs.h"
#include "game/GameApp.h"
#include "game/GameMain.h"
#include "game/ReadTextFlags.h"
#include "platform/time.h"
#include "text/MessageLayout.h"

namespace {

// Button b's top; the last two overlap the ones above them.
constexpr LONG kButtonTops[CGameMain::kChoiceCount] = {130, 178, 226, 254, 282};
// Source row of a lit button. The drawing code takes a third of the picture's height as one
// button, while these offsets are fixed, so the picture needs three rows of 48: plain, hover,
// pressed.
constexpr LONG kButtonHoverY = 48;
constexpr LONG kButtonPressedY = 96;
constexpr int kChoiceTextSize = 22;
constexpr int kChoicePitch = 24;
constexpr int kReadChoiceSize = 24;
// The flash begins at stage 1 and moves on every 200 ms or more, so stage 5, which makes the jump,
// comes at least 800 ms after the click.
constexpr DWORD kFlashStageMs = 200;
constexpr DWORD kFlashLastStage = 5;
// Size of one countdown frame. Each countdown picture is a sheet of 30 of them, five across and
// six down.
constexpr LONG kCountdownWidth = 512;
constexpr LONG kCountdownHeight = 96;
constexpr LONG kCountdownX = 256;
constexpr LONG kCountdownY = 416;
// Upper limit of the zap slide counter. The first kZapSlideFrom steps are a delay and the next 20
// move the entries, see StepZap.
constexpr LONG kZapSlideMax = 40;
constexpr LONG kZapSlideFrom = 20;
constexpr int kZapCount = 3;

DWORD Now() { return timeGetTime(); }

POINT Cursor()
{
    CGlobalMouse* mouse = GetGlobalMouse();
    return mouse ? mouse->GetPos() : POINT{0, 0};
}

// The name ends in ".txt" (any case).
bool HasTxtExtension(const char* name)
{
    const size_t n = std::strlen(name);
    // The length test comes first, because a name shorter than four characters would put the
    // compared pointer before its start.
    return n >= 4 && IsKeyword(name + n - 4, ".txt");
}

void ClearText(char* field, size_t size) { std::memset(field, 0, size); }

// Kept in step with the script only in archive mode, as the runner keeps it.
CReadTextFlags* ReadText()
{
    CGameApp* app = GetGameApp();
    // Callers take null as "keep no record": choices then count as unread and nothing is marked
    // when one is chosen.
    return app && app->IsArchiveMode() ? app->GetReadTextFlags() : nullptr;
}

// The jump to a file and label held in fixed fields, which a save file may
// fill to their last byte.
template <size_t F, size_t L>
DWORD JumpTo(CScriptState& script, const char (&file)[F], const char (&label)[L])
{
    // One byte longer than the field, so that a field filled to its last byte still gets a
    // terminator.
    char f[F + 1];
    char l[L + 1];
    CopyBounded(f, sizeof f, file, F);
    CopyBounded(l, sizeof l, label, L);
    return script.JumpFile(f, l);
}

void ClearChoiceBuffer(CMessageWindow& buffer)
{
    if (CMessageLayout* layout = GetMessageLayout()) layout->ClearBuffer(&buffer.buffer);
    else buffer.buffer = CMessageBuffer{};
}

// One command's view of its arguments.
class CChoiceCommand : public CCommandArgs {
public:
    using CCommandArgs::CCommandArgs;
    // Only the low eight bits are kept, so an argument of 256 becomes 0.
    BYTE Byte(LONG i) const { return static_cast<BYTE>(V(i)); }
    // An optional entry number below count: -1 when absent, count when out of range.
    LONG Index(LONG count) const
    {
        // The caller takes -1 as "all entries". A written negative number gives count instead, so
        // "-1" in a script clears nothing.
        if (!A(0)[0]) return -1;
        const LONG i = V(0);
        return i >= 0 && i < count ? i : count;
    }
};

}  // namespace

// ---- commands ----

LONG CGameMain::ExecChoiceCommand(const char* name, LONG argc, const char (*args)[kScriptArgSize], DWORD* handled)
{
    DWORD dummy = 0;
    // A caller that does not want the flag may pass null. The flag matters because 0 is returned
    // both for many handled commands and for an unknown one.
    if (!handled) handled = &dummy;
    *handled = 1;
    const CChoiceCommand c(*this, argc, args);

    if (IsKeyword(name, "SltAdd")) {
        CReadTextFlags* readText = ReadText();
        const LONG i = c.V(0);
        if (i < 0 || i >= kChoiceCount) {
            // The record counts every SltAdd of the script; stay in step with it.
            if (readText) readText->NextChoice();
            return 0;
        }
        // Four arguments are index, file, label and text; three leave out the file, which moves
        // label and text down by one.
        const bool withFile = c.Count() >= 4;
        CChoiceEntry& e = m_choices[i];
        e = CChoiceEntry{};
        e.enabled = 1;
        CopyBounded(e.file, sizeof e.file, withFile ? c.A(1) : "");
        CopyBounded(e.label, sizeof e.label, c.A(withFile ? 2 : 1));
        CopyBounded(e.text, sizeof e.text, c.A(withFile ? 3 : 2));
        if (readText) {
            // The position must be taken before NextChoice moves the record on. DrawChoiceFlash
            // later marks this same index as read.
            e.readIndex = readText->GetCurrentChoice();
            e.read = readText->IsCurrentChoiceRead();
            readText->NextChoice();
        }
        return 0;
    }
    if (IsKeyword(name, "SltDel")) {
        const LONG i = c.Index(kChoiceCount);
        if (i == kChoiceCount) return 0;
        if (i >= 0) m_choices[i] = CChoiceEntry{};
        else
            for (CChoiceEntry& e : m_choices) e = CChoiceEntry{};
        ClearChoiceBuffer(m_choiceBuffer);
        return 0;
    }
    if (IsKeyword(name, "SltRun")) return ShowChoices(0, nullptr, nullptr);
    if (IsKeyword(name, "SltRunCD3") || IsKeyword(name, "SltRunCD5")) {
        const DWORD ms = IsKeyword(name, "SltRunCD3") ? 3000 : 5000;
        // With two arguments they are the file and label to jump to when time runs out; a single
        // one is the label alone.
        return c.A(1)[0] ? ShowChoices(ms, c.A(0), c.A(1)) : ShowChoices(ms, "", c.A(0));
    }
    if (IsKeyword(name, "SltMaskHitSet")) {
        SetMaskHitImage(c.A(0));
        return 0;
    }
    if (IsKeyword(name, "SltMaskOverSet")) {
        SetMaskHover(c.V(0), c.A(1), 0, 0);
        return 0;
    }
    if (IsKeyword(name, "SltMaskDel")) {
        const LONG i = c.Index(kMaskCount);
        // -1 passes this test on purpose and makes DeleteMask clear every entry; an index out of
        // range has become kMaskCount and is dropped.
        if (i < kMaskCount) DeleteMask(i);
        return 0;
    }
    if (IsKeyword(name, "SltMaskAdd")) {
        // The file argument is optional and is known by its ".txt" ending, not by the argument
        // count. Without it the label and the three colour bytes each sit one place earlier.
        if (HasTxtExtension(c.A(1))) AddMask(c.V(0), c.A(1), c.A(2), c.Byte(3), c.Byte(4), c.Byte(5));
        else AddMask(c.V(0), c.A(1), "", c.Byte(2), c.Byte(3), c.Byte(4));
        return 0;
    }
    if (IsKeyword(name, "SltMaskRun")) {
        m_maskChoiceActive = 1;
        return 5;
    }
    if (IsKeyword(name, "ZapAdd")) {
        const LONG i = c.V(0);
        if (i < 0 || i >= kZapCount) return 0;
        // Five arguments are index, value, ON switch, file and label; with four the file is
        // missing and the label takes its place.
        const bool withFile = c.Count() >= 5;
        CZapEntry& e = m_zapList.entries[i];
        e = CZapEntry{};
        e.value = c.V(1);
        e.on = IsKeyword(c.A(2), "ON") ? 1 : 0;
        CopyBounded(e.file, sizeof e.file, withFile ? c.A(3) : "");
        CopyBounded(e.label, sizeof e.label, c.A(withFile ? 4 : 3));
        // The value and switch are held twice, in the list with the jump target and in the state
        // that StepZap runs on. ZapAdd and ZapDel must change both.
        m_zapState.values[i] = e.value;
        m_zapState.on[i] = e.on;
        return 0;
    }
    if (IsKeyword(name, "ZapDel")) {
        const LONG i = c.Index(kZapCount);
        if (i == kZapCount) return 0;
        for (int k = 0; k < kZapCount; ++k) {
            if (i >= 0 && k != i) continue;
            m_zapList.entries[k] = CZapEntry{};
            // -1 marks a slot without a value, the same mark that ResetZapState sets.
            m_zapList.entries[k].value = -1;
            m_zapState.values[k] = -1;
            m_zapState.on[k] = 0;
        }
        return 0;
    }
    if (IsKeyword(name, "ZapRun")) {
        m_zapList.active = 1;
        m_zapState.active = 1;
        for (LONG& s : m_zapState.slide) s = kZapSlideFrom;
        // Forgets an earlier hover, so that a click cannot choose an entry before one is pointed
        // at again.
        m_zapState.hover = -1;
        m_zapState.slideCounter = 0;
        return 3;
    }
    if (IsKeyword(name, "ZapEnd")) {
        m_zapList.active = 0;
        m_zapState.active = 0;
        // slideCounter is left alone, so StepZap still counts it down and moves the entries out
        // again: from 40 it adds 1 in each of the next 20 steps.
        for (LONG& s : m_zapState.slide) s = 0;
        return 4;
    }
    if (IsKeyword(name, "TarotAdd")) {
        const bool withFile = c.Count() >= 5;
        // The arguments are index, card, value, an optional file, and label. A null file is stored
        // as an empty name.
        AddTarotEntry(c.V(0), c.A(1), withFile ? c.A(3) : nullptr, c.A(withFile ? 4 : 3), c.V(2));
        return 0;
    }
    if (IsKeyword(name, "TarotDel")) {
        DeleteTarotEntry(-1);
        return 0;
    }
    if (IsKeyword(name, "TarotRun")) {
        if (IsLinked()) OpenTarot();
        return 3;
    }
    if (IsKeyword(name, "SaveRun")) {
        // Set before the call, so that it already holds while the save screen opens.
        m_saveFromScript = 1;
        OpenSaveScreen();
        return 3;
    }
    *handled = 0;
    return 0;
}

// ---- text choices ----

int CGameMain::CountEnabledChoices() const
{
    int n = 0;
    for (const CChoiceEntry& e : m_choices)
        if (e.enabled) ++n;
    return n;
}

// Puts the enabled entries on the buttons, drawing their text once into a layer that
// DrawChoiceButtons lays over them each time. The same texts go into the choice buffer, which
// CloseChoicePage hands to the history. A countdown of 0 means no time limit; with no enabled
// entry it returns 0 and no choice opens.
LONG CGameMain::ShowChoices(DWORD countdownMs, const char* first, const char* second)
{
    CMessageLayout* layout = GetMessageLayout();
    ClearChoiceBuffer(m_choiceBuffer);
    m_choiceTextLayer.Release();
    m_choiceTextLayer.Create(kSceneWidth, kSceneHeight, CDirectDrawSurface::kSystemMemory);
    if (m_choiceTextLayer.HasImage()) {
        m_choiceTextLayer.FillRect(0, 0, kSceneWidth, kSceneHeight, 0, 0, 0);
        m_choiceTextLayer.GetAlphaMap().Free();
        m_choiceTextLayer.GetAlphaMap().Create(kSceneWidth, kSceneHeight);
        m_choiceTextLayer.SetHasAlpha(1);
    }

    // b counts buttons and i counts entries. Enabled entries fill the buttons from the top without
    // gaps: with only 0 and 2 enabled, entry 2 gets button 1 at y 178.
    int b = 0;
    for (int i = 0; i < kChoiceCount; ++i) {
        const CChoiceEntry& e = m_choices[i];
        if (!e.enabled) continue;
        // The fields are 64 bytes; a text read back from a save may lack its end.
        char text[sizeof e.text + 1];
        CopyBounded(text, sizeof text, e.text, sizeof e.text);
        const POINT at = GetChoiceButtonPos(b);
        // Two bytes count as one character. A text of 20 bytes is 10 characters, or 240 pixels at
        // the pitch of 24, and is centred on that width; the maximum of 0 keeps a very long text
        // from starting left of the button.
        const LONG characters = static_cast<LONG>(std::strlen(text) / 2);
        const LONG x = at.x + std::max<LONG>(0, (kSceneWidth - characters * kChoicePitch) / 2);
        if (layout) {
            const BYTE* color = layout->GetColor();
            layout->DrawStringAt(text, &m_choiceTextLayer, x, at.y + 12, kChoiceTextSize, color[0], color[1], color[2],
                                 0);
            CMessageBuffer* buffer = &m_choiceBuffer.buffer;
            // The item's line break goes in with its text, at the text's size.
            char item[sizeof text + 2];
            CopyBounded(item, sizeof item, text);
            // Fits even with a full text, since item is two bytes longer than text.
            std::strcat(item, "\r\n");
            layout->BeginChoice(buffer, i, -1);
            // A choice taken before gets its own size and colour in the buffer; the text on the
            // button looks the same either way.
            if (e.read) layout->AddString(buffer, item, CMessageBuffer::kMaxGlyphs, kReadChoiceSize, 0, 255, 255);
            else layout->AddText(buffer, item, static_cast<int>(std::strlen(item)));
            layout->EndChoice(buffer, i, -1);
            layout->SetChoiceText(buffer, i, text);
        }
        ++b;
    }
    if (layout) layout->AddText(&m_choiceBuffer.buffer, "\r\n", 2);
    if (b == 0) return 0;

    if (layout) layout->Draw(&m_choiceBuffer.buffer, &m_choiceArea, 0, 1);
    m_choiceBuffer.frameX = m_windows[m_currentWindow].frameX;
    m_choiceBuffer.frameY = m_windows[m_currentWindow].frameY;
    m_textChoiceActive = 1;
    // StepTextChoice looks again only after the mouse has moved, so a cursor already resting on a
    // button must be found here.
    m_hoverIndex = GetChoiceUnderCursor();

    if (countdownMs) {
        CopyBounded(m_countdownFile, sizeof m_countdownFile, first ? first : "");
        CopyBounded(m_countdownLabel, sizeof m_countdownLabel, second ? second : "");
        m_countdownActive = 1;
        // This sum may wrap past the end of the 32-bit millisecond clock; DrawChoices compares by
        // signed difference to allow for that.
        m_countdownDeadline = Now() + countdownMs;
    }
    // Remembers whether skipping should go on once the choice is made; DrawChoiceFlash turns it
    // back on after the jump.
    if (m_options.skipStopsAtChoice == 1) m_skipToResume = 0;
    else if (IsSkip()) m_skipToResume = 1;
    return 3;
}

POINT CGameMain::GetChoiceButtonPos(int button) const
{
    if (button < 0 || button >= kChoiceCount) return POINT{0, 0};
    return POINT{0, kButtonTops[button]};
}

// Returns a button number, or -1 when the cursor is on none or the button picture is not loaded.
// Both edges of a button count as inside.
int CGameMain::GetChoiceUnderCursor() const
{
    const LONG w = m_choiceButtons.GetWidth();
    const LONG h = m_choiceButtons.GetHeight() / 3;
    if (w <= 0 || h <= 0) return -1;
    const POINT cursor = Cursor();
    const int count = std::min(CountEnabledChoices(), static_cast<int>(kChoiceCount));
    int hit = -1;
    for (int b = 0; b < count; ++b) {
        const POINT at = GetChoiceButtonPos(b);
        // The loop goes on after a hit, so where buttons overlap the later one wins, as it is also
        // drawn on top. With four choices and a height of 48, y 260 lies in button 2 (226 to 274)
        // and button 3 (254 to 302) and gives 3.
        if (cursor.x >= at.x && cursor.x <= at.x + w && cursor.y >= at.y && cursor.y <= at.y + h) hit = b;
    }
    return hit;
}

void CGameMain::DrawChoiceButtons(CDirectDrawSurface* target, int lit, LONG litY)
{
    const LONG w = m_choiceButtons.GetWidth();
    const LONG h = m_choiceButtons.GetHeight() / 3;
    const int count = CountEnabledChoices();
    for (int b = 0; b < count; ++b) {
        const POINT at = GetChoiceButtonPos(b);
        target->BitBlt(at.x, at.y, w, h, m_choiceButtons, 0, b == lit ? litY : 0, 2);
    }
    // The text layer goes on last, because the buttons would otherwise cover the text.
    target->BitBlt(0, 0, kSceneWidth, kSceneHeight, m_choiceTextLayer, 0, 0, 2);
}

void CGameMain::CloseChoicePage()
{
    FlushPage(-1);
    // Must come before the buffer is cleared, or the history would get an empty choice.
    RecordHistory(m_choiceBuffer);
    ClearChoiceBuffer(m_choiceBuffer);
}

void CGameMain::DrawChoices(CDirectDrawSurface* target)
{
    // The deadline is a fixed time, so the countdown runs on while the windows are hidden, but its
    // jump waits until they are drawn again.
    if (!target || m_windowsHidden) return;
    // A click ends the active state at once. From then on only the flash is drawn and the deadline
    // is no longer tested, so time running out during the flash cannot replace the player's
    // choice.
    if (!m_textChoiceActive) {
        if (m_flashActive) DrawChoiceFlash(target);
        return;
    }
    if (m_countdownActive) target->Fade(128, 255, 255, 255);
    DrawChoiceButtons(target, m_hoverIndex, m_leftButtonHeld ? kButtonPressedY : kButtonHoverY);
    if (!m_countdownActive) return;

    const DWORD now = Now();
    // The signed difference stays right when the clock wraps: a deadline of 5 and a clock of
    // 0xFFFFFFFB give -10, not yet due. If the jump fails, the choice stays open and the next draw
    // tries again.
    if (static_cast<LONG>(now - m_countdownDeadline) >= 0 && JumpTo(*m_script, m_countdownFile, m_countdownLabel)) {
        m_textChoiceActive = 0;
        CloseChoicePage();
        m_countdownActive = 0;
        m_countdownDeadline = 0;
        ClearText(m_countdownFile, sizeof m_countdownFile);
        ClearText(m_countdownLabel, sizeof m_countdownLabel);
        return;
    }
    // Nothing once the time has run out; the picture index stays in range.
    const LONG remaining = static_cast<LONG>(m_countdownDeadline - now);
    if (remaining <= 0) return;
    const LONG picture = std::min<LONG>(remaining / 1000, kCountdownPictures - 1);
    // Each second plays the 30 frames forwards; dividing by 34 keeps the result in 0 to 29, as 999
    // / 34 is 29. With 2500 ms left, 500 / 34 is 14, so frame 15 is drawn, from column 0 and row 3
    // of the sheet, at y 288.
    const LONG frame = 29 - (remaining % 1000) / 34;
    target->BitBlt(kCountdownX, kCountdownY, kCountdownWidth, kCountdownHeight, m_countdown[picture],
                   (frame % 5) * kCountdownWidth, (frame / 5) * kCountdownHeight, 2);
}

// Moves the highlight by mouse or arrow keys and takes the click. The script does not jump here:
// the click only starts the flash, and DrawChoiceFlash jumps at its end.
void CGameMain::StepTextChoice()
{
    if (m_mouseMoved) {
        m_mouseMoved = 0;
        m_hoverIndex = GetChoiceUnderCursor();
    }
    if (m_arrowKey == 3 || m_arrowKey == 4) {
        const bool down = m_arrowKey == 4;
        // Down from none starts at entry 0 itself; up from none steps back from 0.
        int at = m_hoverIndex >= 0 && m_hoverIndex < kChoiceCount ? m_hoverIndex : (down ? kChoiceCount - 1 : 0);
        // Passes over disabled entries and wraps at both ends. The limit of kChoiceCount tries
        // ends the search when no entry is enabled, leaving the highlight as it was.
        for (int n = 0; n < kChoiceCount; ++n) {
            at = down ? (at + 1) % kChoiceCount : (at + kChoiceCount - 1) % kChoiceCount;
            if (m_choices[at].enabled) {
                m_hoverIndex = at;
                break;
            }
        }
    }
    // The key is used up here whatever it was; left set, it would move the highlight again at
    // every step.
    m_arrowKey = 0;
    if (m_clickState == 2 && m_hoverIndex >= 0 && m_hoverIndex < kChoiceCount) {
        m_textChoiceActive = 0;
        m_flashActive = 1;
        m_flashIndex = m_hoverIndex;
        m_flashStage = 1;
        m_flashStart = Now();
    }
}

// Advances the flash as well as drawing it, so the chosen jump depends on this being called. The
// button looks pressed in stages 2 and 4 and plain in the others; at stage 5 the choice is carried
// out and all its state is reset.
void CGameMain::DrawChoiceFlash(CDirectDrawSurface* target)
{
    if (!m_flashActive) return;
    const DWORD now = Now();
    if (now - m_flashStart >= kFlashStageMs) {
        ++m_flashStage;
        // Restarting from now means at most one stage per call, so a long pause between draws
        // delays the flash but skips none of it.
        m_flashStart = now;
    }
    if (target) DrawChoiceButtons(target, m_flashIndex, m_flashStage == 2 || m_flashStage == 4 ? kButtonPressedY : 0);
    if (m_flashStage < kFlashLastStage) return;

    if (m_flashIndex >= 0 && m_flashIndex < kChoiceCount) {
        const CChoiceEntry& e = m_choices[m_flashIndex];
        // Marked before the jump, while the script in which the index was counted is still the
        // current one.
        if (CReadTextFlags* readText = ReadText()) readText->MarkChoiceRead(e.readIndex);
        JumpTo(*m_script, e.file, e.label);
    }
    CloseChoicePage();
    if (m_skipToResume) {
        SetSkip(1);
        m_skipToResume = 0;
    }
    m_countdownActive = 0;
    m_countdownDeadline = 0;
    ClearText(m_countdownFile, sizeof m_countdownFile);
    ClearText(m_countdownLabel, sizeof m_countdownLabel);
    m_flashActive = 0;
    m_flashIndex = -1;
    m_flashStage = 0;
    m_flashStart = 0;
}

// ---- mask choices ----

DWORD CGameMain::ReadMaskPixel(const CDIB& picture, int x, int y)
{
    const BYTE* p = picture.GetPixelAddress(x, y);
    // Black stands for a point outside the picture, and for no picture at all.
    if (!p) return 0;
    // The picture stores blue first; the result is 0xRRGGBB, the form MaskHitTest builds from an
    // entry's colour.
    return static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[1]) << 8 | p[0];
}

int CGameMain::MaskHitTest(int x, int y) const
{
    const DWORD color = ReadMaskPixel(m_maskHitImage, x, y);
    for (int i = 0; i < kMaskCount; ++i) {
        const CMaskEntry& m = m_masks[i];
        // An entry never added (or deleted) is black too, but no choice.
        if (!m.label[0]) continue;
        // Red 255, green 0, blue 0 gives 0xFF0000. The match must be exact, and of two entries
        // with one colour the lower index wins.
        const DWORD own = static_cast<DWORD>(m.color[0]) << 16 | static_cast<DWORD>(m.color[1]) << 8 | m.color[2];
        if (own == color) return i;
    }
    return -1;
}

void CGameMain::DrawMaskHover(CDirectDrawSurface* target, int x, int y)
{
    const int i = MaskHitTest(x, y);
    if (!target || i < 0) return;
    CDirectDrawSurface& hover = m_maskHover[i];
    if (!hover.HasImage()) return;
    target->BitBlt(m_masks[i].hoverX, m_masks[i].hoverY, hover.GetWidth(), hover.GetHeight(), hover, 0, 0, 2);
}

void CGameMain::StepMaskChoice()
{
    if (m_clickState != 2) return;
    const POINT cursor = Cursor();
    const int i = MaskHitTest(cursor.x, cursor.y);
    if (i < 0) return;
    // The choice closes only if the jump succeeds; otherwise the player can click again.
    if (JumpTo(*m_script, m_masks[i].file, m_masks[i].label)) m_maskChoiceActive = 0;
}

DWORD CGameMain::SetMaskHitImage(const char* name)
{
    // The name is cleared first and stored only after a picture with a real size is there, so a
    // name in this field means that its load worked.
    ClearText(m_maskHitName, sizeof m_maskHitName);
    CGameApp* app = GetGameApp();
    if (!app || !name || !name[0]) {
        m_maskHitImage.Free();
        return 0;
    }
    app->LoadDibImage(name, &m_maskHitImage, nullptr);
    if (m_maskHitImage.GetWidth() <= 0 || m_maskHitImage.GetHeight() <= 0) return 0;
    CopyBounded(m_maskHitName, sizeof m_maskHitName, name);
    return 1;
}

// Replaces the picture shown while the cursor is on mask i. The position is stored even if the
// picture fails to load, but the name is kept only on success; DrawMaskHover draws nothing without
// a picture.
DWORD CGameMain::SetMaskHover(int i, const char* image, int x, int y)
{
    if (i < 0 || i >= kMaskCount) return 0;
    CMaskEntry& m = m_masks[i];
    m_maskHover[i].Release();
    ClearText(m.hoverImage, sizeof m.hoverImage);
    m.hoverX = x;
    m.hoverY = y;
    CGameApp* app = GetGameApp();
    if (!app || !image || !image[0]) return 0;
    app->LoadSurfaceImage(image, &m_maskHover[i], nullptr);
    if (!m_maskHover[i].HasImage()) return 0;
    CopyBounded(m.hoverImage, sizeof m.hoverImage, image);
    return 1;
}

void CGameMain::DeleteMask(int i)
{
    for (int k = 0; k < kMaskCount; ++k) {
        // A negative i lets every entry through, which clears them all.
        if (i >= 0 && k != i) continue;
        m_maskHover[k].Release();
        m_masks[k] = CMaskEntry{};
    }
}

DWORD CGameMain::AddMask(int i, const char* first, const char* second, BYTE red, BYTE green, BYTE blue)
{
    CMaskEntry* m = GetMask(i);
    if (!m) return 0;
    // The hover picture set before stays: only the choice part is new.
    ClearText(m->file, sizeof m->file);
    ClearText(m->label, sizeof m->label);
    m->color[0] = red;
    m->color[1] = green;
    m->color[2] = blue;
    // With an empty second name, first is the label and the file stays empty. The label must not
    // be empty, as MaskHitTest passes over entries without one.
    const bool withFile = second && second[0];
    CopyBounded(m->file, sizeof m->file, withFile ? first : "");
    CopyBounded(m->label, sizeof m->label, withFile ? second : first);
    return 1;
}

CMaskEntry* CGameMain::GetMask(int i) { return i >= 0 && i < kMaskCount ? &m_masks[i] : nullptr; }

// ---- zap list ----

void CGameMain::ResetZapState()
{
    m_zapState = CZapState{};
    for (LONG& v : m_zapState.values) v = -1;
}

// Runs the slide of the zap entries and the click on one. It goes on working after the list
// closes, to move the entries out.
DWORD CGameMain::StepZap()
{
    CZapState& z = m_zapState;
    z.slideCounter = z.active ? std::min(z.slideCounter + 1, kZapSlideMax) : std::max<LONG>(z.slideCounter - 1, 0);
    // After ZapRun the slides stay at 20 for 19 steps; the 20th makes them 19 and the 39th makes
    // them 0. When closed, the counter falls from 40 and the slides grow back to 20 by the time it
    // reaches 20.
    if (z.slideCounter >= kZapSlideFrom)
        for (LONG& s : z.slide) s = std::max<LONG>(0, s + (z.active ? -1 : 1));
    if (!z.active || m_clickState != 2 || z.hover < 0 || z.hover >= kZapCount) return 0;
    FlushPage(0);
    // Only a successful jump closes the list, in both copies of the active flag; after a failed
    // one it stays open for another click.
    if (JumpTo(*m_script, m_zapList.entries[z.hover].file, m_zapList.entries[z.hover].label)) {
        z.active = 0;
        m_zapList.active = 0;
        for (LONG& s : z.slide) s = 0;
    }
    return 0;
}

// ---- tarot ----

DWORD CGameMain::AddTarotEntry(int i, const char* name, const char* file, const char* label, LONG value)
{
    const int given = i;
    // An index equal to kTarotCount is accepted and shares the last slot. The index as given is
    // kept in givenIndex, since JumpToTarotCard treats this case differently.
    if (i == kTarotCount) i = kTarotCount - 1;
    if (i < 0 || i >= kTarotCount) return 0;
    CTarotEntry& t = m_tarot[i];
    t = CTarotEntry{};
    t.value = value;
    CopyBounded(t.card, sizeof t.card, name ? name : "");
    CopyBounded(t.file, sizeof t.file, file ? file : "");
    CopyBounded(t.label, sizeof t.label, label ? label : "");
    t.givenIndex = given;
    return 1;
}

void CGameMain::DeleteTarotEntry(int i)
{
    for (int k = 0; k < kTarotCount; ++k)
        if (i < 0 || k == i) m_tarot[k] = CTarotEntry{};
    // Only clearing the whole set resets this word; deleting one card leaves it.
    if (i < 0) m_tarotWord = 0;
}

DWORD CGameMain::JumpToTarotCard(int i)
{
    if (i < 0 || i >= kTarotCount) return 0;
    const CTarotEntry& t = m_tarot[i];
    const DWORD jumped = JumpTo(*m_script, t.file, t.label);
    // The chosen card is stored counting from 1, so slot 3 gives 4, but a card added with index
    // kTarotCount gives 1. It is set even when the jump fails.
    m_chosenTarot = t.givenIndex == kTarotCount ? 1 : i + 1;
    return jumped;
}

DWORD CGameMain::OpenTarot()
{
    if (!IsLinked()) return 0;
    // Seam: the tarot screen is not built. Once it is, it opens here with the
    // game screen as owner and Resume as its callback, the game screen
    // finishes itself, and the screen calls JumpToTarotCard; until then it
    // is refused and the script goes on after TarotRun.
    return 0;
}
