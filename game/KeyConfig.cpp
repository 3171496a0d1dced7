/*
 * Turns the text of the key layout table into action codes, one per raw input event. Load empties
 * the slots, passes over the header line and fills slot after slot from the lines that follow,
 * asking ActionCode for each name. ActionCode searches a fixed list and gives 0 for a name it
 * lacks.
 */
#include "game/KeyConfig.h"

#include <cstring>

#include "game/TextTable.h"

namespace {

struct SActionName {
    const char* name;
    LONG code;
};

// Two names share the backlog code, so a code does not lead back to a single name.
const SActionName kActionNames[] = {
    {"決定", kActionConfirm},
    {"決定2", kActionConfirm2},
    {"取消", kActionCancel},
    {"ウィンドウ消去", kActionHideWindows},
    {"フロー", kActionFlowChart},
    {"マップ", kActionMap},
    {"オート", kActionAuto},
    {"スキップ", kActionSkip},
    {"スキップ２", kActionHoldSkip},
    {"セーブ", kActionSave},
    {"ロード", kActionLoad},
    {"クイックセーブ", kActionQuickSave},
    {"クイックロード", kActionQuickLoad},
    {"メニュー", kActionMenu},
    {"メニューを閉じる", kActionCloseMenu},
    {"コンフィグ", kActionSettings},
    {"履歴スクロール", kActionBacklog},
    {"ログ", kActionBacklog},
    {"履歴上へ", kActionBacklogUp},
    {"履歴下へ", kActionBacklogDown},
    {"タイトルへ戻る", kActionReturnToTitle},
    {"ゲーム終了", kActionQuit},
    {"パニックボタン", kActionPanic},
    {"サーフェイスビュア", kActionSurfaceViewer},
    {"サウンドビュア", kActionSoundViewer},
    {"スクリプトビュア", kActionScriptViewer},
    {"タスクビュア", kActionTaskViewer},
    {"直前選択肢へ", kActionPreviousChoice},
    {"画面変更", kActionScreenMode},
    {"最小化", kActionMinimise},
    {"ボイス再生", kActionReplayVoices},
    {"好感度", kActionAffection},
    {"VOM", kActionVoiceWait},
};

}  // namespace

LONG CKeyConfig::ActionCode(const char* name)
{
    if (!name) return kActionNone;
    for (const SActionName& a : kActionNames)
        if (std::strcmp(name, a.name) == 0) return a.code;
    return kActionNone;
}

DWORD CKeyConfig::Load(const char* bytes, DWORD size)
{
    std::memset(m_slots, 0, sizeof m_slots);
    if (!bytes || size == 0) return 1;
    DWORD position = SkipLine(bytes, size, "\n");
    // The line's place picks the slot and its label is dropped unread: the fourth line after the
    // header sets slot 3, the right button. An unknown name still uses up its slot.
    for (LONG slot = 0; slot < kSlotCount && position < size; ++slot) {
        char line[kFieldSize];
        position += ReadLine(bytes + position, size, position, line, sizeof line);
        char name[kFieldSize];
        DropFirstField(line, static_cast<DWORD>(std::strlen(line)), name, sizeof name, ",");
        m_slots[slot] = ActionCode(name);
    }
    return 1;
}
