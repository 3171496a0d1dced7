// The game task base: start, finish with its one-shot callback, suspend and
// resume, and the default click detector.
#include "game/GameTask.h"

#include <functional>

#include "GameTestSupport.h"
#include "platform/window.h"

namespace {

using gametest::GameTest;

// A task that can play either side: as the finished child, or as the owner that counts callbacks
// and can run a test's code from inside one.
class CProbeTask : public CGameTask {
public:
    CProbeTask()
    {
        CNamedObject::m_name = "CProbeTask";
        SetName("CProbeTask::【試験】");
    }
    void OnChildDone() { ++callbacks; if (onDone) onDone(); }
    int callbacks = 0;
    std::function<void()> onDone;
};

class GameTaskTest : public GameTest {
protected:
    bool Linked(const CTask& t) { return app->GetTaskManager().IsInList(&t) != 0; }
    // Removal from the listener list is deferred: an entry stays in the list, marked, until Purge.
    // A task therefore listens only if it is present and not marked.
    bool Listening(const CGameTask& t)
    {
        const CNamedObject* l = &t;
        return app->GetWindow().GetListenerList().Contains(l) && !l->IsRemoveRequested();
    }
    // Carries out the deferred removals, first of tasks and then of listeners, as at the end of a
    // phase.
    void EndPhase() { app->GetTaskManager().Run(0); app->GetWindow().GetListenerList().Purge(); }

    CProbeTask owner;
    CProbeTask task;
};

// Start answers 0 when it links the task, 2 when the task is already linked and 1 when the
// priority is 0.
TEST_F(GameTaskTest, StartLinksAndListensWithItsPriority)
{
    // Left over from an earlier run, both flags have to be cleared by Start.
    task.m_clicked = task.m_skip = 1;
    EXPECT_EQ(task.GetStoredPriority(), CGameTask::kDefaultPriority);
    EXPECT_EQ(task.Start(0x90000000), 0u);
    EXPECT_TRUE(Linked(task));
    EXPECT_TRUE(Listening(task));
    EXPECT_EQ(task.m_priority, 0x90000000u);
    EXPECT_EQ(task.IsClicked(), 0u);
    EXPECT_EQ(task.IsSkipped(), 0u);
    EXPECT_EQ(task.Start(0x90000000), 2u);
    CProbeTask refused;
    EXPECT_EQ(refused.Start(0), 1u);
    EXPECT_FALSE(Linked(refused));
    // TearDown destroys the application before the fixture's members, so the task is taken off the
    // list while both exist.
    app->GetTaskManager().Clear();
}

TEST_F(GameTaskTest, FinishCallsTheOwnerOnceAndUnlinksAtThePhaseEnd)
{
    task.Start(CGameTask::kDefaultPriority);
    task.SetOwner(&owner);
    // The cast to a base-class member pointer is valid because the owner it is called on really is
    // a CProbeTask.
    task.SetFinishCallback(static_cast<CGameTask::FinishCallback>(&CProbeTask::OnChildDone));
    task.m_clicked = task.m_skip = 1;
    task.Finish();
    EXPECT_EQ(owner.callbacks, 1);
    EXPECT_EQ(task.GetOwner(), nullptr);
    EXPECT_EQ(task.IsClicked(), 1u) << "an owner asks afterwards whether it was clicked";
    EXPECT_EQ(task.IsSkipped(), 0u);
    EXPECT_TRUE(Linked(task)) << "unlinked only at the end of the phase run";
    // The first call has cleared the owner, so a second Finish has nobody left to call.
    task.Finish();
    EXPECT_EQ(owner.callbacks, 1);
    EXPECT_FALSE(Listening(task));
    EndPhase();
    EXPECT_FALSE(Linked(task));
    EXPECT_FALSE(app->GetWindow().GetListenerList().Contains(&task));
}

// During the callback the task is still linked, so Start answers 2 and does not revive it. The
// owner is cleared after the callback returns, which also discards the one set inside it.
TEST_F(GameTaskTest, StartFromInsideTheCallbackIsStillUnlinked)
{
    task.Start(CGameTask::kDefaultPriority);
    task.SetOwner(&owner);
    task.SetFinishCallback(static_cast<CGameTask::FinishCallback>(&CProbeTask::OnChildDone));
    // 99 is none of Start's answers, so it would show that the callback never ran.
    DWORD restart = 99;
    owner.onDone = [&] {
        restart = task.Start(CGameTask::kDefaultPriority);
        task.SetOwner(&owner);  // dropped: the callback is one-shot
    };
    task.Finish();
    EXPECT_EQ(restart, 2u);
    EXPECT_EQ(task.GetOwner(), nullptr);
    EndPhase();
    EXPECT_FALSE(Linked(task));
}

// Suspending unlinks at the phase end like finishing, but it calls nobody and keeps the owner and
// the priority for the resume.
TEST_F(GameTaskTest, SuspendAndResume)
{
    EXPECT_EQ(task.Suspend(1), 0u) << "not linked";
    task.Start(0xA0000000);
    task.SetOwner(&owner);
    task.SetFinishCallback(static_cast<CGameTask::FinishCallback>(&CProbeTask::OnChildDone));
    EXPECT_EQ(task.Suspend(1), 1u);
    EXPECT_EQ(task.Suspend(0), 1u) << "still linked in this phase: nothing changes";
    EndPhase();
    EXPECT_FALSE(Linked(task)) << "the resume in the same phase did not undo the suspension";
    EXPECT_EQ(owner.callbacks, 0);
    EXPECT_EQ(task.GetOwner(), &owner);

    EXPECT_EQ(task.SetTaskSuspended(0), 1u);
    EXPECT_TRUE(Linked(task));
    EXPECT_TRUE(Listening(task));
    EXPECT_EQ(task.m_priority, 0xA0000000u) << "resumed with its stored priority";
    app->GetTaskManager().Clear();
}

// A click is counted on release, of Enter or of the left or right button, and only while clicks
// are enabled. The clicked and skip flags are set together.
TEST_F(GameTaskTest, ClickDetector)
{
    struct Case {
        UINT message;
        WPARAM wParam;
        DWORD enabled;
        DWORD clicked;
    };
    const Case cases[] = {
        {WM_KEYUP, VK_RETURN, 1, 1},     {WM_LBUTTONUP, 0, 1, 1},   {WM_RBUTTONUP, 0, 1, 1},
        {WM_KEYDOWN, VK_RETURN, 1, 0},   {WM_KEYUP, VK_SPACE, 1, 0}, {WM_LBUTTONDOWN, 0, 1, 0},
        {WM_RBUTTONDOWN, 0, 1, 0},       {WM_MBUTTONUP, 0, 1, 0},   {WM_LBUTTONUP, 0, 0, 0},
        {WM_KEYUP, VK_RETURN, 0, 0},
    };
    for (const Case& c : cases) {
        // A new task for each case, since a flag once set would carry over into the next.
        CProbeTask t;
        t.SetClickEnabled(c.enabled);
        EXPECT_EQ(t.HandleMessage(nullptr, c.message, c.wParam, 0), 0) << "never consumes";
        EXPECT_EQ(t.IsClicked(), c.clicked) << std::hex << c.message;
        EXPECT_EQ(t.IsSkipped(), c.clicked) << std::hex << c.message;
    }
}

}  // namespace
