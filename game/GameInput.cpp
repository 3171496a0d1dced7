// The application's listener: raw input events from the mouse, the wheel and
// a fixed set of keys, turned into the game's actions through the key table;
// the close box, the screen saver, activation, the cursor and the window's
// size limits; and the commands of the developer menu.
#include <string>

#include "game/GameApp.h"
#include "game/GameMain.h"
#include "game/KeyConfig.h"
#include "game/TextTable.h"
#include "game/Variables.h"
#include "platform/desktop.h"
#include "platform/dialog.h"
#include "platform/window.h"

namespace {

constexpr LPARAM kHitClient = 1;  // HTCLIENT

// The raw event of a key, -1 for a key that gives none.
LONG KeyEvent(WPARAM key)
{
    switch (key) {
    case VK_RETURN: return kEventReturn;
    case VK_SPACE: return kEventSpace;
    case VK_CONTROL: return kEventControl;
    case VK_SHIFT: return kEventShift;
    case VK_BACK: return kEventBackspace;
    case VK_DELETE: return kEventMiddle;
    case VK_INSERT: return kEventInsert;
    case VK_HOME: return kEventHome;
    case VK_END: return kEventEnd;
    case VK_PRIOR: return kEventPageUp;
    case VK_NEXT: return kEventPageDown;
    case VK_ESCAPE: return kEventEscape;
    case 'S': return kEventKeyS;
    case 'L': return kEventKeyL;
    case 'O': return kEventKeyO;
    default: break;
    }
    if (key >= VK_F1 && key <= VK_F12) return kEventF1 + static_cast<LONG>(key - VK_F1);
    return -1;
}

// The codes that still work while the script has switched shortcuts off.
bool WorksWithoutShortcuts(LONG code)
{
    switch (code) {
    case kActionConfirm:
    case kActionConfirm2:
    case kActionReturnToTitle:
    case kActionQuit:
    case kActionSurfaceViewer:
    case kActionSoundViewer:
    case kActionScriptViewer:
    case kActionTaskViewer:
    case kActionScreenMode:
    case kActionMinimise:
        return true;
    default:
        return false;
    }
}

// Developer-menu command ids. The menus are never attached to the window,
// so these arrive only when something posts them.
enum : WPARAM {
    kCommandAbout = 40046,
    kCommandQuit = 40047,
    kCommandShowInitSetting = 40154,
    kCommandSurfaceViewer = 40157,
    kCommandTaskViewer = 40159,
    kCommandSoundViewer = 40164,
    kCommandShowPath = 40166,
    kCommandSize800 = 40172,
    kCommandSize1024 = 40173,
    kCommandSize640 = 40174,
    kCommandScriptViewer = 40175,
    kCommandBilinear = 40179,
    kCommandRestartScript = 40181,
    kCommandVariableViewer = 40183,
};

}  // namespace

LRESULT CGameApp::HandleMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_ACTIVATEAPP:
        if (wParam == 0) {
            ReturnToWindow(static_cast<DWORD>(GetOptions().windowSizeMode));
            GetOptions().windowed = 1;
        }
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(static_cast<std::uintptr_t>(lParam)) == kHitClient) SetCursor(m_cursor);
        return 0;
    case WM_GETMINMAXINFO:
        if (lParam) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMaxSize = POINT{2000, 2000};
            info->ptMaxTrackSize = POINT{2000, 2000};
        }
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (const LONG event = KeyEvent(wParam); event >= 0) DispatchInput(event, message == WM_KEYDOWN ? 1 : 0);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        // A release already queued behind its press is dropped, so that click
        // acts on neither.
        FlushInputMessages();
        DispatchInput(message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ? kEventLeftButton : kEventRightButton,
                      message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN ? 1 : 0);
        return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        DispatchInput(kEventMiddle, message == WM_MBUTTONDOWN ? 1 : 0);
        return 0;
    case WM_MOUSEWHEEL: {
        if (GetOptions().wheelEnabled == 0 || AreShortcutsOff() || !IsGameScreenLinked()) return 0;
        const short delta = static_cast<short>(HIWORD(wParam));
        if (delta > 0) DispatchInput(kEventWheelForward, 0);
        else if (!m_gameMain->IsChoiceActive()) DispatchInput(kEventReturn, 0);
        return 1;
    }
    case WM_SYSCOMMAND:
        if (wParam == SC_CLOSE) {
            RequestQuit();
            return 1;
        }
        return wParam == SC_SCREENSAVE ? 1 : 0;
    case WM_COMMAND:
        HandleCommand(LOWORD(wParam));
        return 0;
    case WM_DESTROY:
        // A window destroyed other than by Shutdown still ends the loop.
        PostQuitMessage(0);
        return 0;
    default:
        return 0;
    }
}

DWORD CGameApp::DispatchInput(LONG event, DWORD pressed)
{
    const LONG code = m_keyConfig->Get(event);
    if (AreShortcutsOff() && !WorksWithoutShortcuts(code)) return 0;
    return OnAction(code, pressed);
}

DWORD CGameApp::OnAction(LONG code, DWORD pressed)
{
    if (IsYesNoLinked()) return 0;
    const bool gameLinked = IsGameScreenLinked() != 0;
    CGameMain& game = *m_gameMain;
    if (code == kActionHoldSkip && gameLinked) {
        if (GetOptions().holdToSkip == 1) game.SetSkip(pressed ? 1 : 0);
        else if (!pressed) game.SetSkip(game.IsSkip() ? 0 : 1);
        return 0;
    }
    if (pressed || code < 1 || code > kActionLast || code == kActionHoldSkip) return 0;

    switch (code) {
    case kActionQuit:
        RequestQuit();
        break;
    case kActionScreenMode:
        ToggleScreenMode();
        break;
    case kActionMinimise:
        MinimiseWindow();
        break;
    case kActionMenu:
    case kActionCloseMenu:
    case kActionBacklogDown:
    case kActionPanic:
        break;  // these do nothing
    case kActionConfirm:
    case kActionConfirm2:
        if (SystemButtonUnderMouse() == -1) game.Advance(0);
        break;
    case kActionCancel:
        game.m_clickState = 2;
        break;
    case kActionReturnToTitle:
        game.AskReturnToTitle();
        break;
    case kActionReplayVoices:
        game.ReplayVoices();
        break;
    case kActionPreviousChoice:
        // Seam: the previous-choice load (CGameMain::LoadPreviousChoice)
        // joins with the save files.
        break;
    case kActionSurfaceViewer:
    case kActionSoundViewer:
    case kActionScriptViewer:
    case kActionTaskViewer:
        // Seam: the debug viewers' toggles.
        break;
    default:
        if (gameLinked) GameAction(code);
        break;
    }
    return 1;
}

void CGameApp::GameAction(LONG code)
{
    CGameMain& game = *m_gameMain;
    switch (code) {
    case kActionHideWindows:
        game.HideWindowsAction();
        break;
    case kActionFlowChart:
        if (m_variableTable->GetNumber("g_scene_mode") != 1) game.OpenFlowChart();
        break;
    case kActionAuto:
        game.SetAuto(game.IsAuto() ? 0 : 1);
        break;
    case kActionSkip:
        game.SetSkip(game.IsSkip() ? 0 : 1);
        break;
    case kActionSave:
        game.OpenSaveScreen();
        break;
    case kActionLoad:
        game.OpenLoadScreen();
        break;
    case kActionSettings:
        game.OpenSettings();
        break;
    case kActionBacklog:
    case kActionBacklogUp:
        game.OpenBacklog();
        break;
    case kActionAffection:
        game.OpenAffection();
        break;
    case kActionVoiceWait:
        if (game.IsVoiceWait()) {
            game.SetVoiceWait(0);
        } else {
            // A page without a voice that waits for a click runs on.
            if (game.m_pageVoiced == 0) game.m_clickWait = 0;
            game.SetVoiceWait(1);
        }
        break;
    case kActionMap:
    case kActionQuickSave:
    case kActionQuickLoad:
        // Seams: the map script, the quick save and the quick load with its
        // cross-fade join with the save files.
        break;
    default:
        break;
    }
}

void CGameApp::MinimiseWindow()
{
    ReturnToWindow(static_cast<DWORD>(GetOptions().windowSizeMode));
    GetOptions().windowed = 1;
    m_gameMain->AutoOff();
    m_gameMain->SkipOff();
    CloseWindow(m_window.GetHandle());
}

void CGameApp::HandleCommand(WPARAM id)
{
    switch (id) {
    case kCommandAbout:
        ShellAboutA(m_window.GetHandle(), "霧鏡Moonhollow", GetWindowTitle(), GetAppIcon());
        break;
    case kCommandQuit:
        RequestQuit();
        break;
    case kCommandShowPath:
        MessageBoxA(m_window.GetHandle(), m_installPath, "パス", MB_OK);
        break;
    case kCommandSize800:
        ReturnToWindow(2);
        break;
    case kCommandSize1024:
        ReturnToWindow(0);
        break;
    case kCommandSize640:
        ReturnToWindow(1);
        break;
    case kCommandBilinear:
        m_bilinear = m_bilinear ? 0 : 1;
        break;
    case kCommandShowInitSetting:
    case kCommandSurfaceViewer:
    case kCommandTaskViewer:
    case kCommandSoundViewer:
    case kCommandScriptViewer:
    case kCommandRestartScript:
    case kCommandVariableViewer:
        // Seams: the start-up settings display and the debug viewers.
        break;
    default:
        break;
    }
}
