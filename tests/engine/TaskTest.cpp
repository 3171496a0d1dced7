/*
 * Exercises a priority-ordered, doubly linked task list and the phase handlers its tasks carry.
 * Probe tasks write their runs and their own deletion into a shared trace, and hooks on them let a
 * case insert or kill tasks in the middle of a pass. The fixture compares that trace with the list
 * as walked from head to tail, so links and call order are checked together. Many cases turn on
 * timing: a killed task leaves during a Run, while an auto-delete task is freed later, at the end
 * of a frame, in Clear or with the manager.
 */
#include "engine/Task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/NamedObject.h"

namespace {

// Must outlive the probes that point to it, since ~CProbe still writes here.
struct Trace {
    std::vector<std::string> runs;
    std::vector<std::string> deleted;

    bool WasDeleted(const std::string& name) const
    {
        return std::find(deleted.begin(), deleted.end(), name) != deleted.end();
    }
};

// Records each phase-0 and phase-1 run and its own deletion; the hooks let a
// case act from inside a handler.
class CProbe : public CTask {
public:
    CProbe(Trace* trace, const std::string& name) : m_trace(trace)
    {
        SetName(name);
        // A pointer to a CProbe member does not convert to the base's handler type by itself,
        // hence the cast. It is valid only because the object it gets called on really is a
        // CProbe.
        SetHandler(0, static_cast<PhaseHandler>(&CProbe::Update));
        SetHandler(1, static_cast<PhaseHandler>(&CProbe::Draw));
    }
    // m_name belongs to the base and is still alive here, because base parts are destroyed after
    // this body.
    ~CProbe() override { m_trace->deleted.push_back(m_name); }

    void Update()
    {
        m_trace->runs.push_back(m_name);
        // Calling an empty std::function throws, so a probe without a hook must skip the call.
        if (onUpdate) onUpdate();
    }
    void Draw()
    {
        // The suffix tells the phases apart in one list: a probe A adds "A" in phase 0 and "A/1"
        // in phase 1.
        m_trace->runs.push_back(m_name + "/1");
        if (onDraw) onDraw();
    }

    std::function<void()> onUpdate;
    std::function<void()> onDraw;

private:
    Trace* m_trace;
};

class TaskManagerTest : public ::testing::Test {
protected:
    // Unlinks the test-owned probes while they still exist. Members die in reverse order, so owned
    // goes before manager, which would otherwise be left holding links to dead tasks.
    void TearDown() override { manager.Clear(); }

    // Stays owned by the test.
    CProbe* Owned(const std::string& name) { return &owned.emplace_back(&trace, name); }
    // Owned by the manager once unlinked.
    CProbe* AutoDelete(const std::string& name)
    {
        auto* task = new CProbe(&trace, name);
        task->m_autoDelete = 1;
        return task;
    }

    // Names from head to tail, checking the back links and the order.
    std::vector<std::string> Linked()
    {
        std::vector<std::string> names;
        const CTask* prev = &manager.m_head;
        EXPECT_EQ(manager.m_head.m_prev, nullptr);
        // The normal way out is the return at the tail; running into null first means a broken
        // chain. As the tail has priority 0xFFFFFFFF, the order check covers the last link too.
        for (const CTask* node = manager.m_head.m_next; node; node = node->m_next) {
            EXPECT_EQ(node->m_prev, prev) << "back link of " << node->m_name;
            EXPECT_LE(prev->m_priority, node->m_priority) << "order at " << node->m_name;
            if (node == &manager.m_tail) return names;
            names.push_back(node->m_name);
            prev = node;
        }
        ADD_FAILURE() << "tail not reached";
        return names;
    }

    // The order matters to the deletion cases: EndFrame must come after phase 1, because a task
    // queued during phase 1 delays the deletion.
    void Frame()
    {
        manager.BeginFrame();
        manager.Run(0);
        manager.Run(1);
        manager.EndFrame();
    }

    // Declared first so that it is destroyed last, after the probes that write to it.
    Trace trace;
    CTaskManager manager;
    // A deque, because emplace_back leaves earlier elements in place. The list keeps raw pointers
    // to them, which a growing vector would invalidate.
    std::deque<CProbe> owned;
};

using Names = std::vector<std::string>;

TEST_F(TaskManagerTest, FreshManagerHasOnlyItsSentinels)
{
    EXPECT_EQ(manager.m_head.m_name, "HeadTask");
    EXPECT_EQ(manager.m_tail.m_name, "TailTask");
    EXPECT_EQ(manager.m_head.m_priority, 0u);
    EXPECT_EQ(manager.m_tail.m_priority, 0xFFFFFFFFu);
    EXPECT_EQ(manager.m_tail.m_next, nullptr);
    EXPECT_EQ(Linked(), Names{});
}

TEST_F(TaskManagerTest, InsertResults)
{
    struct Case {
        DWORD priority;
        DWORD result;
    };
    // 0 and 0xFFFFFFFF are the sentinels' own priorities and are refused with 1; 1 and 0xFFFFFFFE
    // are the outermost values a task can have.
    const Case cases[] = {{0xFFFFFFFF, 1}, {0, 1}, {1, 0}, {0xFFFFFFFE, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        CProbe* task = Owned("T");
        EXPECT_EQ(manager.Insert(task, c.priority), c.result);
        EXPECT_EQ(manager.IsInList(task), c.result == 0 ? 1u : 0u);
        if (c.result == 0) {
            EXPECT_EQ(task->m_priority, c.priority);
        }
        // For the refused priorities this does nothing; for the others it empties the list again
        // for the check at the end.
        manager.Unlink(task);
    }
    EXPECT_EQ(manager.Insert(nullptr, 5), 1u);
    // The sentinels count as already linked, so they give 2 and not the 1 of a bad argument.
    EXPECT_EQ(manager.Insert(&manager.m_head, 5), 2u);
    EXPECT_EQ(manager.Insert(&manager.m_tail, 5), 2u);
    EXPECT_EQ(Linked(), Names{});
}

TEST_F(TaskManagerTest, InsertOfLinkedTaskChangesNothing)
{
    CProbe* a = Owned("A");
    CProbe* b = Owned("B");
    manager.Insert(a, 5);
    manager.Insert(b, 7);
    EXPECT_EQ(manager.Insert(a, 9), 2u);
    EXPECT_EQ(a->m_priority, 5u);
    EXPECT_EQ(Linked(), (Names{"A", "B"}));

    // A killed task is still linked until the end of the Run.
    a->m_kill = 1;
    // The kill flag does not make room for a new insertion. The Run below then drops A without
    // calling its handler, so only B shows up in the trace.
    EXPECT_EQ(manager.Insert(a, 9), 2u);
    manager.Run(0);
    EXPECT_EQ(manager.IsInList(a), 0u);
    EXPECT_EQ(trace.runs, Names{"B"});
}

TEST_F(TaskManagerTest, RunOrder)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, DWORD>> inserts;
        Names order;
    };
    // A new task goes in front of those with the same priority. In the mixed case the list grows
    // as A; B A; B C A; D B C A; D B C A E.
    const Case cases[] = {
        {"equal priorities run newest first", {{"A", 5}, {"B", 5}, {"C", 5}}, {"C", "B", "A"}},
        {"ascending priority", {{"A", 9}, {"B", 1}, {"C", 5}}, {"B", "C", "A"}},
        {"mixed", {{"A", 5}, {"B", 1}, {"C", 5}, {"D", 1}, {"E", 0xFFFFFFFE}}, {"D", "B", "C", "A", "E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, priority] : c.inserts) ASSERT_EQ(manager.Insert(Owned(name), priority), 0u);
        EXPECT_EQ(Linked(), c.order);
        trace.runs.clear();
        manager.Run(0);
        EXPECT_EQ(trace.runs, c.order);
        manager.Clear();
    }
}

TEST_F(TaskManagerTest, TaskInsertedByAHandler)
{
    struct Case {
        DWORD priority;  // the running task has 5
        bool runsInSamePass;
    };
    // The walk only moves forward. Priority 6 lands behind R and is still reached; 5 goes in front
    // of its equal and 4 further ahead, so both wait for the next pass.
    const Case cases[] = {{6, true}, {5, false}, {4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        CProbe* running = Owned("R");
        CProbe* added = Owned("X");
        running->onUpdate = [&] { manager.Insert(added, c.priority); };
        manager.Insert(running, 5);
        trace.runs.clear();
        manager.Run(0);
        EXPECT_EQ(trace.runs, c.runsInSamePass ? (Names{"R", "X"}) : (Names{"R"}));
        trace.runs.clear();
        // R's hook inserts X once more here, which changes nothing because X is already linked.
        manager.Run(0);
        EXPECT_NE(std::find(trace.runs.begin(), trace.runs.end(), "X"), trace.runs.end());
        manager.Clear();
    }
}

TEST_F(TaskManagerTest, KilledTaskSkipsTheRestOfThePassAndLeaves)
{
    CProbe* a = Owned("A");
    CProbe* b = Owned("B");
    CProbe* c = Owned("C");
    // Kills a task the walk has not reached yet. B is asleep as well, which must not keep it from
    // being removed.
    a->onUpdate = [&] {
        b->m_kill = 1;
        b->m_sleep = 1;
    };
    manager.Insert(a, 1);
    manager.Insert(b, 2);
    manager.Insert(c, 3);
    manager.Run(0);
    EXPECT_EQ(trace.runs, (Names{"A", "C"}));
    EXPECT_EQ(manager.IsInList(b), 0u);
    // Leaving the list clears both flags, so the task can be inserted again and run.
    EXPECT_EQ(b->m_kill, 0u);
    EXPECT_EQ(b->m_sleep, 0u);
    EXPECT_EQ(Linked(), (Names{"A", "C"}));
}

TEST_F(TaskManagerTest, TaskKillingItselfLetsThePassGoOn)
{
    CProbe* a = Owned("A");
    CProbe* b = Owned("B");
    // The pass has to get from A to B although A is removed in the same Run.
    a->onUpdate = [&] { a->m_kill = 1; };
    manager.Insert(a, 1);
    manager.Insert(b, 2);
    manager.Run(0);
    EXPECT_EQ(trace.runs, (Names{"A", "B"}));
    EXPECT_EQ(Linked(), Names{"B"});
}

TEST_F(TaskManagerTest, SleepingTaskStaysLinkedAndRunsNothing)
{
    CProbe* a = Owned("A");
    a->m_sleep = 1;
    manager.Insert(a, 1);
    manager.Run(0);
    manager.Run(1);
    EXPECT_EQ(trace.runs, Names{});
    EXPECT_EQ(Linked(), Names{"A"});
}

// EndFrame holds the queue back in a frame whose phase 1 added to it. In the last case T is queued
// in phase 1 of frame 1 and U in phase 1 of frame 2, so frame 3 is the first whose end may delete
// T.
TEST_F(TaskManagerTest, AutoDeleteTiming)
{
    struct Case {
        const char* name;
        int killPhase;       // the task kills itself in this phase of frame 1
        bool requeueFrame2;  // another auto-delete task leaves in phase 1 of frame 2
        int deletedAtEndOf;  // frame
    };
    const Case cases[] = {
        {"unlinked in phase 0: deleted at the end of the same frame", 0, false, 1},
        {"unlinked in phase 1: survives its own frame", 1, false, 2},
        {"a later phase 1 that queues again delays it", 1, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The task is named T in each case, so an old deletion record would end the next case at
        // once.
        trace = {};
        int frame = 1;
        CProbe* task = AutoDelete("T");
        auto killInFrame1 = [&] {
            if (frame == 1) task->m_kill = 1;
        };
        (c.killPhase == 0 ? task->onUpdate : task->onDraw) = killInFrame1;
        manager.Insert(task, 5);
        if (c.requeueFrame2) {
            CProbe* other = AutoDelete("U");
            // other is captured by value because it goes out of scope with this block, while the
            // hook is called later from Frame.
            other->onDraw = [&frame, other] {
                if (frame == 2) other->m_kill = 1;
            };
            manager.Insert(other, 6);
        }
        int deletedAt = 0;
        // Four frames are one more than the latest deletion expected; deletedAt stays 0 if T is
        // never deleted.
        for (; frame <= 4 && !deletedAt; ++frame) {
            Frame();
            if (trace.WasDeleted("T")) deletedAt = frame;
        }
        EXPECT_EQ(deletedAt, c.deletedAtEndOf);
        manager.Clear();
    }
}

// Clear does not wait for a frame's end: linked auto-delete tasks are gone when it returns, in
// list order, and test-owned ones are only unlinked, with their kill flag reset.
TEST_F(TaskManagerTest, ClearUnlinksAllAndDeletesAutoDeleteAtOnce)
{
    CProbe* kept = Owned("K");
    kept->m_kill = 1;
    manager.Insert(AutoDelete("A"), 1);
    manager.Insert(kept, 2);
    manager.Insert(AutoDelete("B"), 3);
    manager.Clear();
    EXPECT_EQ(Linked(), Names{});
    EXPECT_EQ(manager.m_head.m_next, &manager.m_tail);
    EXPECT_EQ(manager.m_tail.m_prev, &manager.m_head);
    EXPECT_EQ(trace.deleted, (Names{"A", "B"}));
    EXPECT_TRUE(manager.m_deleteQueue.empty());
    EXPECT_EQ(kept->m_kill, 0u);
    EXPECT_EQ(manager.IsInList(kept), 0u);
}

// Unlink leaves the task's own pointers as they were, so membership can't be read from them and
// needs the walk. Both sentinels count as members.
TEST_F(TaskManagerTest, IsInListWalksFromTheHead)
{
    CProbe* a = Owned("A");
    CProbe* b = Owned("B");
    manager.Insert(a, 1);
    manager.Insert(b, 2);
    manager.Unlink(a);
    EXPECT_EQ(manager.IsInList(&manager.m_head), 1u);
    EXPECT_EQ(manager.IsInList(&manager.m_tail), 1u);
    EXPECT_EQ(manager.IsInList(b), 1u);
    EXPECT_EQ(manager.IsInList(Owned("never")), 0u);
    EXPECT_EQ(a->m_next, b);  // stale, yet not a member
    EXPECT_EQ(manager.IsInList(a), 0u);
}

// Unlink gives 0 for a plain removal, 3 for one that queues the task for deletion, 1 for the head
// and 2 for the tail, null or a task that isn't linked.
TEST_F(TaskManagerTest, UnlinkResults)
{
    enum Target { kHead, kTail, kNull, kNeverLinked, kLinked, kLinkedAutoDelete, kAlreadyUnlinked };
    struct Case {
        const char* name;
        Target target;
        DWORD result;
        Names after;  // A, B and C are linked with priorities 1, 2, 3
    };
    const Case cases[] = {
        {"head", kHead, 1, {"A", "B", "C"}},
        {"tail", kTail, 2, {"A", "B", "C"}},
        {"null", kNull, 2, {"A", "B", "C"}},
        {"never linked", kNeverLinked, 2, {"A", "B", "C"}},
        {"linked", kLinked, 0, {"A", "C"}},
        {"linked auto-delete", kLinkedAutoDelete, 3, {"A", "C"}},
        // D took the old place of an unlinked X: joining X's stale
        // neighbours would cut D out.
        {"already unlinked", kAlreadyUnlinked, 2, {"A", "D", "B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProbe* b = c.target == kLinkedAutoDelete ? AutoDelete("B") : Owned("B");
        manager.Insert(Owned("A"), 1);
        manager.Insert(b, 2);
        manager.Insert(Owned("C"), 3);
        CTask* target = nullptr;
        switch (c.target) {
        case kHead: target = &manager.m_head; break;
        case kTail: target = &manager.m_tail; break;
        case kNull: break;
        case kNeverLinked: target = Owned("N"); break;
        case kLinked:
        case kLinkedAutoDelete: target = b; break;
        case kAlreadyUnlinked: {
            CProbe* x = Owned("X");
            // The list goes from A X B C to A B C and, with D, to A D B C, while X still points at
            // A and B.
            manager.Insert(x, 2);
            ASSERT_EQ(manager.Unlink(x), 0u);
            manager.Insert(Owned("D"), 2);
            target = x;
            break;
        }
        }
        EXPECT_EQ(manager.Unlink(target), c.result);
        EXPECT_EQ(Linked(), c.after);
        EXPECT_EQ(manager.m_deleteQueue.size(), c.result == 3 ? 1u : 0u);
        // Also empties the deletion queue, so that the next case can expect a size of 0.
        manager.Clear();
    }
}

TEST_F(TaskManagerTest, ReinsertedQueuedTaskIsNotDeletedWhileLinked)
{
    // Stopped while drawing in frame 1, started again by its owner in frame 2:
    // the pending deletion is cancelled and the task stays manager-owned.
    int frame = 1;
    CProbe* task = AutoDelete("T");
    CProbe* owner = Owned("O");
    task->onDraw = [&] {
        if (frame == 1) task->m_kill = 1;
    };
    owner->onUpdate = [&] {
        if (frame == 2) manager.Insert(task, 5);
    };
    manager.Insert(owner, 1);
    manager.Insert(task, 5);
    for (; frame <= 3; ++frame) Frame();
    EXPECT_FALSE(trace.WasDeleted("T"));
    EXPECT_EQ(Linked(), (Names{"O", "T"}));
    EXPECT_TRUE(manager.m_deleteQueue.empty());
    EXPECT_EQ(task->m_autoDelete, 1u);

    // Unlinked between frames, with nothing queued in the phase 1 that follows, so the end of the
    // very next frame deletes it, and only once.
    EXPECT_EQ(manager.Unlink(task), 3u);
    Frame();
    EXPECT_EQ(trace.deleted, Names{"T"});
}

// K is still linked when the manager dies and must survive, as the test owns it. The inner block
// makes the destructor run before the check.
TEST_F(TaskManagerTest, DestructionDeletesQueuedTasksOnly)
{
    CProbe* kept = Owned("K");
    {
        CTaskManager local;
        CProbe* doomed = AutoDelete("A");
        local.Insert(doomed, 1);
        local.Insert(kept, 2);
        local.Unlink(doomed);
    }
    EXPECT_EQ(trace.deleted, Names{"A"});
}

// The handler slots must call the right object also when CTask is not the
// first base.
class CMixed : public CNamedObject, public CTask {
public:
    // CTask is the second base, so it sits at an offset inside CMixed. The cast stores that offset
    // in the member pointer, and the call uses it to get back to the whole object.
    CMixed() { SetHandler(3, static_cast<PhaseHandler>(&CMixed::Count)); }
    LRESULT HandleMessage(HWND, UINT, WPARAM, LPARAM) override { return 0; }
    void Count() { ++m_count; }
    int m_count = 0;
};

TEST(TaskTest, PhaseHandlers)
{
    CMixed task;
    EXPECT_EQ(task.CTask::m_name, "DefaultName");
    task.RunPhase(3);
    EXPECT_EQ(task.m_count, 1);
    // 0 and 15 are valid slots that hold no handler; 16 is the first one past the end.
    for (DWORD phase : {0u, 15u, 16u, 0xFFFFFFFFu}) task.RunPhase(phase);  // empty or out of range
    EXPECT_EQ(task.m_count, 1);

    task.m_kill = 1;
    // Kill and sleep are tried one at a time, so each must block the handler by itself.
    task.RunPhase(3);
    task.m_kill = 0;
    task.m_sleep = 1;
    task.RunPhase(3);
    EXPECT_EQ(task.m_count, 1);

    task.m_sleep = 0;
    task.SetHandler(3, nullptr);
    // Must be ignored: there is no slot 16, and the handler must not end up in the slot just
    // emptied.
    task.SetHandler(16, static_cast<CTask::PhaseHandler>(&CMixed::Count));
    task.RunPhase(3);
    EXPECT_EQ(task.m_count, 1);
}

}  // namespace
