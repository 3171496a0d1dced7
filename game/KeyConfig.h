// The key table: which of the game's 32 actions each raw input event
// (mouse buttons, wheel, a fixed set of keys) performs, read from the layout
// table "system2.lib".
#pragma once

#include "platform/types.h"

// Raw input events; the slot of the key table. Numbers not listed are never
// produced.
enum : LONG {
    kEventWheelForward = 0,  // a release only
    kEventLeftButton = 2,
    kEventRightButton = 3,
    kEventReturn = 4,  // also the wheel turned backward, a release only
    kEventSpace = 5,
    kEventControl = 6,
    kEventShift = 7,
    kEventBackspace = 8,
    kEventMiddle = 9,  // middle button and Delete
    kEventInsert = 10,
    kEventHome = 11,
    kEventEnd = 12,
    kEventPageUp = 13,
    kEventPageDown = 14,
    kEventEscape = 15,
    kEventF1 = 16,  // to F12 = 27
    kEventKeyS = 28,
    kEventKeyL = 29,
    kEventKeyO = 30,
};

// Action codes, by the names the tables give them.
enum : LONG {
    kActionNone = 0,
    kActionConfirm = 1,         // "決定"
    kActionConfirm2 = 2,        // "決定2"
    kActionCancel = 3,          // "取消"
    kActionHideWindows = 4,     // "ウィンドウ消去"
    kActionFlowChart = 5,       // "フロー"
    kActionMap = 6,             // "マップ"
    kActionAuto = 7,            // "オート"
    kActionSkip = 8,            // "スキップ"
    kActionHoldSkip = 9,        // "スキップ２": acts on the press too
    kActionSave = 10,           // "セーブ"
    kActionLoad = 11,           // "ロード"
    kActionQuickSave = 12,      // "クイックセーブ"
    kActionQuickLoad = 13,      // "クイックロード"
    kActionMenu = 14,           // "メニュー"
    kActionCloseMenu = 15,      // "メニューを閉じる"
    kActionSettings = 16,       // "コンフィグ"
    kActionBacklog = 17,        // "履歴スクロール", also "ログ"
    kActionBacklogUp = 18,      // "履歴上へ"
    kActionBacklogDown = 19,    // "履歴下へ"
    kActionReturnToTitle = 20,  // "タイトルへ戻る"
    kActionQuit = 21,           // "ゲーム終了"
    kActionPanic = 22,          // "パニックボタン"
    kActionSurfaceViewer = 23,  // "サーフェイスビュア"
    kActionSoundViewer = 24,    // "サウンドビュア"
    kActionScriptViewer = 25,   // "スクリプトビュア"
    kActionTaskViewer = 26,     // "タスクビュア"
    kActionPreviousChoice = 27, // "直前選択肢へ"
    kActionScreenMode = 28,     // "画面変更"
    kActionMinimise = 29,       // "最小化"
    kActionReplayVoices = 30,   // "ボイス再生"
    kActionAffection = 31,      // "好感度"
    kActionVoiceWait = 32,      // "VOM"
    kActionLast = 32,
};

class CKeyConfig {
public:
    static constexpr LONG kSlotCount = 36;

    CKeyConfig() = default;
    virtual ~CKeyConfig() = default;

    // All slots 0, then from the descrambled table: a header line, then per
    // event a line "label,action name". No bytes leave every slot 0.
    DWORD Load(const char* bytes, DWORD size);
    // The action code of the event's slot; 0 outside 0 to 35.
    LONG Get(LONG event) const { return event >= 0 && event < kSlotCount ? m_slots[event] : kActionNone; }
    // The code of an action name (exact Shift-JIS bytes); 0 for any other.
    static LONG ActionCode(const char* name);

private:
    LONG m_slots[kSlotCount] = {};
};
