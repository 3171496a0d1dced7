// The script runner and the per-frame step.
#include <cstring>

#include "game/GameApp.h"
#include "game/GameMain.h"
#include "game/PageRule.h"
#include "game/ReadTextFlags.h"
#include "platform/time.h"
#include "text/MessageLayout.h"

namespace {

constexpr char kFaceName[] = "ＭＳ ゴシック";
// A speaker line's name and text each fit this buffer.
constexpr DWORD kSpeakerBufferSize = 260;
// Units one call handles at most: a script that loops without a page end
// runs on over frames instead of hanging the game.
constexpr int kMaxUnitsPerRun = 100000;

DWORD Now() { return timeGetTime(); }

}  // namespace

// The layout is one object for all windows, so a window's font, direction and origin must be set
// again before its text is drawn.
void CGameMain::ApplyWindowFont(const CMessageWindow& window)
{
    CMessageLayout* layout = GetMessageLayout();
    if (!layout) return;
    layout->SetColor(window.fontColor[0], window.fontColor[1], window.fontColor[2]);
    layout->SetFontSize(window.fontSize);
    layout->SetVertical(window.vertical);
    layout->SetFaceName(kFaceName);
    layout->SetOrigin(window.originX, window.originY);
    SetLayoutArea(-1);
}

// Reads and handles units until a command yields, the script ends or the cap is reached. The read
// position lives in the script record, so the next call goes on where this one stopped.
void CGameMain::RunScript()
{
    CGameApp* app = GetGameApp();
    CMessageLayout* layout = GetMessageLayout();
    CScriptParser* parser = app ? app->GetScriptParser() : nullptr;
    CReadTextFlags* readText = app ? app->GetReadTextFlags() : nullptr;
    if (!parser || !layout) return;
    const bool archive = app->IsArchiveMode();
    char unit[kScriptUnitSize];

    for (int units = 0; units < kMaxUnitsPerRun; ++units) {
        CScriptRecord& record = m_script->GetRecord();
        // A negative length counts as 0, which makes the position test below return at once.
        const DWORD length = record.length > 0 ? static_cast<DWORD>(record.length) : 0;
        if (m_script->GetReadPosition() >= length || record.text.empty()) return;
        CMessageWindow& window = m_windows[m_currentWindow];
        // The last argument tells the parser whether the window already holds text.
        const DWORD next = parser->ReadUnit(record.text.data(), length, m_script->GetReadPosition(), unit, sizeof unit,
                                            window.buffer.glyphCount > 0 ? 1 : 0);
        // Stored before the unit is handled: a yield resumes after this unit, and a position that
        // the command itself sets is not overwritten.
        m_script->SetReadPosition(next);
        // A tag that ends exactly at the end of the file is not executed.
        if (next >= length) return;

        if (unit[0] == '<') {
            const bool pageEnd = IsPageEndTag(unit);
            const LONG yield = ExecCommand(unit);
            // The command may have switched the window.
            CMessageWindow& current = m_windows[m_currentWindow];
            // Codes 1 and 6 take the font of the window now current; 2 to 5 and 7 end the run for
            // this frame, and an unlisted code goes on with the next unit.
            switch (yield) {
            case 6:
                ApplyWindowFont(current);
                continue;
            case 1: {
                ApplyWindowFont(current);
                DWORD read = 0;
                if (pageEnd && archive && readText) {
                    // Asked before the page is marked below; the other way round every page would
                    // count as read and skip would not stop at new text.
                    read = readText->IsCurrentMessageRead();
                    // Skip ends at an unread page unless unread skipping is on. This comes before
                    // the skipOn test that reveals the whole page.
                    if (!read && m_options.skipOn == 1 && m_options.skipUnread == 0) SetSkip(0);
                }
                layout->Draw(&current.buffer, &m_textSurfaces[m_currentWindow], read, 1);
                if (m_options.skipOn == 1) layout->ShowAll(&current.buffer);
                if (pageEnd && archive && readText) {
                    // Mark first, then move on, or the flag would go to the following message.
                    readText->MarkCurrentMessageRead();
                    readText->NextMessage();
                }
                // In this mode only a page with voice waits for a click; a silent one drops the
                // wait and the script runs on.
                if (m_options.voiceWaitMode == 1 && m_pageVoiced == 0) {
                    m_clickWait = 0;
                    continue;
                }
                return;
            }
            case 2:
                return;
            // Codes 3 and 4 both reveal the choice text, but only 3 ends skip and auto mode.
            case 3:
                SetSkip(0);
                SetAuto(0);
                layout->ShowAll(&m_choiceBuffer.buffer);
                return;
            case 4:
                layout->ShowAll(&m_choiceBuffer.buffer);
                return;
            case 5:
                SetSkip(0);
                SetAuto(0);
                return;
            case 7:
                // From the next frame Update sees this flag and holds the script until the movie
                // has finished.
                m_movieFlag = 1;
                return;
            default:
                continue;
            }
        }

        char name[kSpeakerBufferSize];
        char text[kSpeakerBufferSize];
        if (!SplitSpeakerLine(unit, name, sizeof name, text, sizeof text)) {
            layout->AddText(&window.buffer, unit, static_cast<int>(std::strlen(unit)));
            continue;
        }
        // Only the spoken part enters the message text; the name goes to the buffer's speaker
        // field and the name plate.
        layout->AddText(&window.buffer, text, static_cast<int>(std::strlen(text)));
        CopyBounded(window.buffer.speaker, sizeof window.buffer.speaker, name);
        DrawNamePlate(name);
    }
}

// The order of the tests is the priority: each early return keeps the later steps, the script
// among them, from running this frame. The result is 0 on the ordinary paths, 1 during a timed
// wait and StepZap's value during a flash.
DWORD CGameMain::Update()
{
    CMessageLayout* layout = GetMessageLayout();
    const bool choiceActive = m_textChoiceActive || m_maskChoiceActive;

    if (m_options.skipRequested == 1) {
        m_options.skipRequested = 0;
        SetSkip(1);  // with its refusals
    }
    if (m_options.autoRequested == 1) {
        // Cleared before the conditions are tested, so a request made at a bad moment is dropped,
        // not kept for later.
        m_options.autoRequested = 0;
        if (IsLinked() && m_systemButtons->IsGroupVisible(0) && !choiceActive) {
            m_options.autoOn = 1;
            m_options.autoTime = static_cast<std::int32_t>(Now());
            m_systemButtons->SetAutoIndicator(1);
        }
    }
    if (m_resumeWindowTasks) {
        if (m_drawMessage) m_drawMessage->Suspend(0);
        m_systemButtons->Suspend(0);
        m_resumeWindowTasks = 0;
    }
    // While the dialog is busy the request stays set and is tested again next frame.
    if (m_returnToTitleRequest && !IsYesNoDialogBusy()) {
        m_returnToTitleRequest = 0;
        // Seam: the yes/no dialog's answer; without the dialog every
        // question is answered yes.
        return ReturnToTitle();
    }
    const DWORD zap = StepZap();
    if (m_textChoiceActive) {
        // Hidden windows freeze the choice, but the click state still moves on, so a click made
        // meanwhile is not kept for it.
        if (!m_windowsHidden) StepTextChoice();
        m_clickState = NextClickState(m_clickState);
        return 0;
    }
    if (m_maskChoiceActive) {
        StepMaskChoice();
        m_clickState = NextClickState(m_clickState);
        return 0;
    }
    if (m_flashActive) return zap;
    if (IsMoviePlaying()) {
        if (m_movie->HasFinished()) m_movieFlag = 0;
        m_clickState = NextClickState(m_clickState);
        return 0;
    }
    if (m_voiceLowering && !IsVoicePlaying()) {
        m_voiceLowering = 0;
        ApplyVolumes();
    }
    if (m_options.skipOn == 1) {
        // Ends the timed wait, so the test below cannot return while skipping; with the click wait
        // gone too, the script runs in this same frame.
        SetTimedWait(0);
        if (m_clickWait) AdvancePage();
    }
    if (IsTimedWaitRunning()) return 1;

    CMessageWindow& window = m_windows[m_currentWindow];
    // Auto mode turns the page only when the last glyph has been revealed.
    if (m_options.autoOn == 1 && window.buffer.revealPos > window.buffer.glyphCount - 1) {
        const LONG level = m_pageVoiced ? m_options.autoDelayVoiced : m_options.autoDelay;
        // A higher level is a shorter delay: level 10 gives (13 - 10) * 500 = 1500 ms, level 1
        // gives 6000 ms.
        const long long delay = static_cast<long long>(13 - level) * 500;
        // The time is stored signed, so both sides go back to DWORD; the unsigned difference stays
        // right when the timer wraps, as from 0xFFFFFF00 to 0x100, which gives 512.
        const long long passed = static_cast<long long>(static_cast<DWORD>(Now() - static_cast<DWORD>(m_options.autoTime)));
        // A voice still playing holds the page past its delay.
        if (passed > delay && !IsVoicePlaying()) {
            AdvancePage();
            m_options.autoTime = static_cast<std::int32_t>(Now());
        }
    }
    if (!m_clickWait) {
        RunScript();
        m_arrowKey = 0;
        m_clickState = NextClickState(m_clickState);
        return 0;
    }
    if (m_clickState == 2 && layout) {
        // A click first completes a page still being revealed; when ShowAll answers 0 it turns the
        // page, and the script goes on next frame.
        if (!layout->ShowAll(&m_windows[m_currentWindow].buffer)) AdvancePage();
    }
    m_clickState = NextClickState(m_clickState);
    return 0;
}

// Runs nothing itself: clearing the wait is what lets Update call RunScript.
void CGameMain::AdvancePage()
{
    m_clickWait = 0;
    if (m_options.stopVoiceOnAdvance == 1) StopVoiceChannels();
}

// Not a pure query: the first call after the time is up also clears the wait.
DWORD CGameMain::IsTimedWaitRunning()
{
    if (!m_timedWaitActive) return 0;
    if (Now() - m_timedWaitStart < m_timedWaitDuration) return 1;
    SetTimedWait(0);
    return 0;
}

// Zero or a negative time cancels the wait.
void CGameMain::SetTimedWait(LONG ms)
{
    m_timedWaitActive = ms > 0 ? 1 : 0;
    m_timedWaitStart = ms > 0 ? Now() : 0;
    m_timedWaitDuration = ms > 0 ? static_cast<DWORD>(ms) : 0;
}

// A looping movie does not count, since it has no end to wait for.
DWORD CGameMain::IsMoviePlaying() { return m_movieFlag == 1 && !m_movie->IsLooping() ? 1 : 0; }

// Looping voices are left out, or auto mode would wait for them without end.
DWORD CGameMain::IsVoicePlaying()
{
    for (int ch = 0; ch < kChannelCount; ++ch) {
        CSoundChannel& c = *m_scriptBank[ch];
        if (GetChannelKind(ch) == kChannelVoice && c.IsPlaying() && !c.IsLooping()) return 1;
    }
    return 0;
}

// States 2 and 3 last one frame and settle to 0 and 1; other values stay. Update must therefore
// test for a click before calling this.
DWORD CGameMain::NextClickState(DWORD state)
{
    if (state == 2) return 0;
    if (state == 3) return 1;
    return state;
}
