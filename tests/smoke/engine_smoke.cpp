// Engine smoke program: opens the game's window through the engine start-up,
// runs the task phases from its message loop at 30 frames a second, and ends
// when the window's close button is pressed.
//
// VKT_SMOKE_FRAMES=N presses the close button itself after N frames (for
// runs without anybody at the screen).
#include <cstdio>
#include <cstdlib>

#include "engine/Task.h"
#include "engine/VKTApp.h"
#include "platform/window.h"

namespace {

class CFrameCounter : public CTask {
public:
    CFrameCounter()
    {
        SetName("CFrameCounter");
        SetHandler(0, static_cast<CTask::PhaseHandler>(&CFrameCounter::Update));
        SetHandler(1, static_cast<CTask::PhaseHandler>(&CFrameCounter::Draw));
    }
    void Update()
    {
        ++updates;
        if (closeAfter && updates == closeAfter) PostMessageA(GetApp()->GetWindow().GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    void Draw() { ++draws; }
    unsigned updates = 0, draws = 0, closeAfter = 0;
};

class CSmokeApp : public CVKTApp {
public:
    DWORD Run() override
    {
        GetTaskManager().Insert(&counter, 0x80000000u);
        GetTaskManager().Insert(&GetDraw(), 0xFFFFFFFEu);
        for (;;) {
            GetTaskManager().BeginFrame();
            GetTaskManager().Run(0);
            GetTaskManager().Run(1);
            GetTaskManager().EndFrame();
            Sleep(1);
            if (!PumpMessage()) break;
        }
        GetTaskManager().Clear();
        return 0;
    }
    CFrameCounter counter;
};

}  // namespace

int main()
{
    CSmokeApp app;
    if (const char* n = std::getenv("VKT_SMOKE_FRAMES")) app.counter.closeAfter = static_cast<unsigned>(std::atoi(n));
    AppInit(GetModuleHandleA(nullptr), nullptr, "", SW_SHOW, 103, 3, 4);
    app.CreateAndRun(1024, 576, 2048, 0, 0, 1, 1360, 768);
    std::printf("engine smoke: %u frames updated, %u drawn\n", app.counter.updates, app.counter.draws);
    return app.counter.updates > 0 && app.counter.updates == app.counter.draws ? 0 : 1;
}
