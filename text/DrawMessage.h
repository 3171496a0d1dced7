// The task that draws the game screen's picture layers and message windows
// every frame, after the game screen's own drawing.
#pragma once

#include "game/GameTask.h"
#include "platform/types.h"

class CDirectDrawSurface;

// What the drawer draws each frame: the game screen's image slots, zoom
// slots and message windows. SEAM: the game screen (CGameMain) implements
// it and hands itself to CDrawMessage::SetScene.
class CMessageScene {
public:
    virtual ~CMessageScene() = default;
    virtual void DrawImageSlots(CDirectDrawSurface* target) = 0;
    virtual void DrawZoomSlots(CDirectDrawSurface* target) = 0;
    virtual void DrawWindows(CDirectDrawSurface* target) = 0;
};

class CDrawMessage : public CGameTask {
public:
    static constexpr DWORD kPriority = 0x90000000;

    CDrawMessage();

    void SetScene(CMessageScene* scene) { m_scene = scene; }
    // Remembers the target and starts the task; the task manager's answer.
    DWORD Start(CDirectDrawSurface* target);
    // Phase 1: image slots, zoom slots, then windows, on the target.
    void DrawFrame();
    // Finishes the task when it is linked, without calling back anyone.
    void Finish();

    CDirectDrawSurface* GetTarget() const { return m_target; }

private:
    CDirectDrawSurface* m_target = nullptr;
    CMessageScene* m_scene = nullptr;
};
