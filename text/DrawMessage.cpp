/*
 * Runs as a task whose phase 1 handler passes the target kept by Start to the scene's three
 * drawing calls; without a scene the frame draws nothing.
 */
#include "text/DrawMessage.h"

#include "game/GameApp.h"

CDrawMessage::CDrawMessage()
{
    CNamedObject::m_name = "CDrawMessage";
    SetName("CDrawMessage::【メッセージ表示を管理】");
    SetHandler(1, static_cast<CTask::PhaseHandler>(&CDrawMessage::DrawFrame));
}

DWORD CDrawMessage::Start(CDirectDrawSurface* target)
{
    m_target = target;
    return CGameTask::Start(kPriority);
}

void CDrawMessage::DrawFrame()
{
    if (!m_scene) return;
    m_scene->DrawImageSlots(m_target);
    m_scene->DrawZoomSlots(m_target);
    m_scene->DrawWindows(m_target);
}

void CDrawMessage::Finish()
{
    CGameApp* app = GetGameApp();
    // A task outside the list keeps its owner and callback.
    if (!app || !app->GetTaskManager().IsInList(static_cast<CTask*>(this))) return;
    m_owner = nullptr;
    m_finishCallback = nullptr;
    CGameTask::Finish();
}
