// The game screen's modes: skip, auto, voice wait, hidden windows, history,
// start and release, input.
#include <algorithm>
#include <cstring>

#include "game/GameApp.h"
#include "game/GameMain.h"
#include "game/ReadTextFlags.h"
#include "game/Variables.h"
#include "platform/files.h"
#include "platform/time.h"
#include "platform/window.h"
#include "text/MessageLayout.h"

namespace {

constexpr char kFaceName[] = "ＭＳ ゴシック";
constexpr int kHistoryGlyphSize = 24;
constexpr DWORD kFadeMs = 1000;

DWORD Now() { return timeGetTime(); }

void SetVariable(const char* name, int value)
{
    CGameApp* app = GetGameApp();
    if (app && app->GetVariableTable()) app->GetVariableTable()->SetNumber(name, value, 1);
}

}  // namespace

// ---- skip, auto, voice wait ----

DWORD CGameMain::SetSkip(DWORD on)
{
    CGameApp* app = GetGameApp();
    if (on) {
        CReadTextFlags* readText = app ? app->GetReadTextFlags() : nullptr;
        const bool read = readText && readText->IsCurrentMessageRead();
        if (!IsLinked() || !m_systemButtons->IsGroupVisible(0) || !(read || m_options.skipUnread == 1) ||
            m_textChoiceActive || m_maskChoiceActive)
            return 0;
    }
    m_options.skipOn = on ? 1 : 0;
    m_systemButtons->SetSkipIndicator(on ? 1 : 0);
    if (app) app->GetDraw().SetFrameRate(on ? 0 : 30);
    if (on)
        for (int ch = 2; ch < kChannelCount; ++ch) m_systemBank[ch]->Stop();
    return 1;
}

DWORD CGameMain::SetAuto(DWORD on)
{
    if (on && (!IsLinked() || !m_systemButtons->IsGroupVisible(0) || m_textChoiceActive || m_maskChoiceActive))
        return 0;
    m_options.autoOn = on ? 1 : 0;
    if (on) m_options.autoTime = static_cast<std::int32_t>(Now());
    m_systemButtons->SetAutoIndicator(on ? 1 : 0);
    return 1;
}

DWORD CGameMain::SetVoiceWait(DWORD on)
{
    if (on && (!IsLinked() || !m_systemButtons->IsGroupVisible(0))) return 0;
    m_options.voiceWaitMode = on ? 1 : 0;
    if (on) m_options.autoTime = static_cast<std::int32_t>(Now());
    m_systemButtons->SetVoiceWaitIndicator(on ? 1 : 0);
    return 1;
}

// ---- window hiding ----

void CGameMain::SetWindowsHidden(DWORD flag)
{
    for (CMessageWindow& w : m_windows)
        if (w.frameHidden == 0) w.frameFade = 255;
    m_windowsHidden = flag ? 1 : 0;
}

void CGameMain::ToggleWindows()
{
    if (!m_windowsHidden) {
        SetWindowsHidden(1);
        m_systemButtons->ShowGroup(0, 0);
    } else {
        SetWindowsHidden(0);
        if (m_systemIcons) m_systemButtons->ShowGroup(0, 1);
    }
}

void CGameMain::HideWindowsAction()
{
    SkipOff();
    AutoOff();
    ToggleWindows();
}

// ---- history ----

void CGameMain::RecordHistory(const CMessageWindow& window)
{
    const int slot = std::clamp(m_ringIndex, 0, kHistoryPages - 1);
    CMessageWindow& page = m_history[slot];
    page = window;
    page.alignment = 0;
    page.vertical = 0;
    page.buffer.vertical = 0;
    if (CMessageLayout* layout = GetMessageLayout()) {
        layout->SetVertical(0);
        layout->SetFaceName(kFaceName);
        layout->SetAlignment(0);
        layout->RelayoutWithSize(&page.buffer, kHistoryGlyphSize);
    }
    page.frameX = 0;
    page.frameY = 0;
    m_historyCount = std::min(m_historyCount + 1, kHistoryPages - 1);
    m_ringIndex = (slot + 1) % kHistoryPages;
}

void CGameMain::FlushPage(int window)
{
    std::memset(m_pageText, 0, sizeof m_pageText);
    if (window < 0 || window >= kWindowCount) window = m_currentWindow;
    if (m_windows[m_currentWindow].buffer.glyphCount > 0 && (m_options.voiceWaitMode == 0 || m_pageVoiced)) {
        RecordHistory(m_windows[window]);
        std::memset(m_voiceNames[m_ringIndex], 0, sizeof m_voiceNames[m_ringIndex]);
    }
    if (CMessageLayout* layout = GetMessageLayout()) layout->ClearBuffer(&m_windows[window].buffer);
    else m_windows[window].buffer = CMessageBuffer{};
    DrawNamePlate("");
}

// ---- replays, start, release ----

void CGameMain::SetReplayMode(DWORD mode)
{
    switch (mode) {
    case 0:
    case 1:
        SetVariable("g_scene_mode", 0);
        SetVariable("g_scene_page", 0);
        SetVariable("g_scene_no", 0);
        SetVariable("g_fragment_mode", 0);
        break;
    case 2:
    case 4:
    case 5:
    case 6:
        // Seam: in mode 2 the scene-replay screen's page + 1 and entry + 1;
        // that screen is not built, so they read 0 as in the other modes.
        SetVariable("g_scene_page", 0);
        SetVariable("g_scene_no", 0);
        SetVariable("g_scene_mode", 1);
        break;
    default:
        break;
    }
    m_replayMode = mode;
}

DWORD CGameMain::StartGame(const char* script, const char* saveFile)
{
    CGameApp* app = GetGameApp();
    CGameTask::Start(kPriority);
    m_clickState = 0;
    Init(script);
    CDirectDrawSurface* backBuffer = app ? &app->GetDraw().GetBackBuffer() : nullptr;
    if (m_drawMessage) m_drawMessage->Start(backBuffer);
    m_systemButtons->Start(backBuffer);

    m_resumeWindowTasks = 0;
    m_voiceLowering = 0;
    m_leftButtonHeld = 0;
    ResetZapState();

    const bool loaded = saveFile && *saveFile;
    if (app) {
        if (!loaded) {
            // The globals come back from the system data; the settings and
            // seen bits there are the ones this game screen already holds.
            app->GetVariableTable()->Load("variable.csv");
            CGameOptions stored{};
            BYTE seen[kCgSeenBytes] = {};
            ReadOptionFile("option.dat", app->GetVariableTable(), &stored, seen);
        } else {
            // Seam: loading the save file (CGameMain::LoadGame) joins here
            // with the save files; until then the game starts fresh.
            app->GetVariableTable()->Load("variable.csv");
        }
    }

    SetSkip(0);
    SetAuto(0);
    SetVoiceWait(0);
    m_systemButtons->LoadTable();

    SetVariable("g_scene_mode", 0);
    SetVariable("g_scene_page", 0);
    SetVariable("g_scene_no", 0);
    SetVariable("g_fragment_mode", 0);
    m_replayMode = 0;
    RefreshSceneCaption();
    m_letterboxOn = 0;
    m_letterboxOpacity = 0;

    m_systemButtons->ShowGroup(0, loaded && m_systemIcons == 1 ? 1 : 0);
    SetTimedWait(0);

    if (app) {
        char path[MAX_PATH];
        if (app->MakeInstallFilePath("save\\save_sel.sav", sizeof path, path)) DeleteFileA(path);
        app->LoadSurfaceImage("選択肢.BMP", &m_choiceButtons, nullptr);
    }

    ComposeScene(&m_sceneSurface);
    if (backBuffer) m_fromSurface.BitBlt(0, 0, kSceneWidth, kSceneHeight, *backBuffer, 0, 0, 0);
    CTransitionRequest fade;
    fade.kind = kTransitionCross;
    fade.ms = kFadeMs;
    fade.destination = backBuffer;
    fade.from = &m_fromSurface;
    fade.to = &m_sceneSurface;
    fade.owner = this;
    fade.callback = static_cast<void (CTask::*)()>(&CGameMain::Resume);
    // Only a fade that runs calls the game screen back: without one it
    // stays linked and shows the scene at once.
    if (m_transitions->Start(fade)) CGameTask::Finish();
    return 1;
}

DWORD CGameMain::ReturnToTitle()
{
    CGameApp* app = GetGameApp();
    if (app) app->GetDraw().SetFrameRate(30);
    if (m_drawMessage) m_drawMessage->Finish();
    // Seam: the settings, tarot, save/load, CG gallery, scene replay and
    // sound room screens and the backlog are force-closed here once built.
    Release();
    CGameTask::Finish();
    switch (m_replayMode) {
    case 1:  // Seam: the CG gallery opens here.
    case 2:  // Seam: the scene replay opens here.
    case 3:  // Seam: the fragments open here.
    case 4:  // Seam: the sound room opens here.
    case 5:  // Seam: the results open here.
        break;
    case 6:
        // Seam: the title opens at its menu (CTitle::Init (1)).
        m_replayMode = 0;
        break;
    default:
        // Seam: the title opens at its menu (CTitle::Init (1)).
        break;
    }
    if (app) WriteOptionFile("option.dat", *app->GetVariableTable(), m_options, m_cgSeen);
    if (m_drawMessage) m_drawMessage->Suspend(0);
    m_systemButtons->Suspend(0);
    return 0;
}

void CGameMain::Release()
{
    CGameApp* app = GetGameApp();
    if (m_movieFlag) {
        m_movie->Stop();
        m_movieRecord = CMovieRecord{};
    }
    for (int i = 0; i < kWindowCount; ++i) {
        m_textSurfaces[i].Release();
        m_frameSurfaces[i].Release();
    }
    m_choiceArea.Release();
    for (CDirectDrawSurface* s : {&m_workSurface, &m_patternSurface, &m_movieSurface, &m_nameSheet, &m_namePlate,
                                  &m_clickIcon, &m_unused7a, &m_choiceButtons, &m_choiceTextLayer, &m_unused7b})
        s->Release();
    for (CDirectDrawSurface& s : m_maskHover) s.Release();
    m_maskHitImage.Free();
    m_sceneSurface.Release();
    m_fromSurface.Release();
    FreeImageSlots();  // with the draw-order table
    FreeZoomSlots();
    ResetChannels();
    m_textChoiceActive = 0;
    if (app && app->GetReadTextFlags()) app->GetReadTextFlags()->Save(kReadTextFileName);
    CScriptRecord& record = m_script->GetRecord();
    CScriptParser::FreeLabels(record);
    record.text.clear();
    record.text.shrink_to_fit();
    record.length = 0;
    m_systemButtons->Stop();
    if (m_drawMessage) m_drawMessage->Finish();
    m_weather->StopAll();
    m_movie->Stop();
}

void CGameMain::ReleaseAndFinish()
{
    Release();
    CGameTask::Finish();
}

void CGameMain::SuspendWindowTasks(DWORD flag)
{
    if (m_drawMessage) m_drawMessage->Suspend(flag);
    m_systemButtons->Suspend(flag);
    if (flag == 1) m_resumeWindowTasks = 1;
}

// ---- input ----

LRESULT CGameMain::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
        m_leftButtonHeld = 1;
        if (!IsYesNoDialogBusy()) {
            m_clickState = 3;
            SkipOff();
            AutoOff();
        }
        break;
    case WM_LBUTTONUP:
        m_leftButtonHeld = 0;
        break;
    case WM_RBUTTONUP:
        SkipOff();
        AutoOff();
        RightClick();
        return 1;
    case WM_MOUSEMOVE:
        m_mouseMoved = 1;
        break;
    case WM_KEYDOWN:
        if (!IsYesNoDialogBusy()) {
            switch (wParam) {
            case VK_LEFT: m_arrowKey = 1; break;
            case VK_UP: m_arrowKey = 3; break;
            case VK_RIGHT: m_arrowKey = 2; break;
            case VK_DOWN: m_arrowKey = 4; break;
            default: break;
            }
        }
        break;
    default:
        break;
    }
    return CGameTask::HandleMessage(window, message, wParam, lParam);
}

DWORD CGameMain::Advance(DWORD kind)
{
    if (IsYesNoDialogBusy()) return 0;
    if (kind == 0) {
        if (m_windowsHidden) {
            ToggleWindows();
            return 0;
        }
        m_clickState = 2;
        return 1;
    }
    m_clickState = 3;
    return 1;
}

void CGameMain::RightClick()
{
    // Seam: nothing either while the yes/no dialog (not built) is linked.
    if (m_systemUse[0] == 1) return;
    switch (m_options.rightClickAction) {
    case 0: ToggleWindows(); break;
    case 1: OpenSaveScreen(); break;
    case 2: SetSkip(IsSkip() ? 0 : 1); break;
    default: break;
    }
}

// ---- menus ----

namespace {

// What every menu refuses: a running countdown choice, a movie that holds
// the script.
bool MenuBlocked(CGameMain& game, bool countdownCounts)
{
    if (countdownCounts && game.m_countdownActive) return true;
    return game.m_movieFlag && !game.Movie().IsLooping();
}

}  // namespace

DWORD CGameMain::OpenSaveScreen()
{
    if (MenuBlocked(*this, true) || m_replayMode != 0 || !IsLinked()) return 0;
    // Seam: the save/load screen (mode 0) is not built; refused.
    return 0;
}

DWORD CGameMain::OpenLoadScreen()
{
    if (MenuBlocked(*this, true) || m_replayMode != 0 || !IsLinked()) return 0;
    // Seam: the save/load screen (mode 1) is not built; refused.
    return 0;
}

DWORD CGameMain::OpenBacklog()
{
    if (MenuBlocked(*this, true) || m_replayMode == 5 || m_replayMode == 7 || !IsLinked()) return 0;
    // Seam: the backlog screen is not built; refused.
    return 0;
}

DWORD CGameMain::OpenSettings()
{
    if (MenuBlocked(*this, true)) return 0;
    if (m_replayMode == 5) return AskReturnToTitle();
    // Seam: the settings screen is not built; refused.
    return 0;
}

DWORD CGameMain::OpenFlowChart()
{
    if (MenuBlocked(*this, true)) return 0;
    if (m_replayMode == 5) return AskReturnToTitle();
    // Seam: the flow chart is not built; refused.
    return 0;
}

DWORD CGameMain::OpenAffection()
{
    if (MenuBlocked(*this, false)) return 0;
    if (m_replayMode == 5) return AskReturnToTitle();
    // Seam: the affection screen is not built; refused.
    return 0;
}

DWORD CGameMain::AskReturnToTitle()
{
    // Seam: the yes/no dialog would ask its question 4, 3 or 2 here and
    // set the return-to-title request for the per-frame step; without the
    // dialog and the title screen the question is never asked.
    return 0;
}
