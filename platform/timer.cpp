// Multimedia timers on one timer thread, and the virtual clock they can run on.
//
// Callbacks run without the queue lock held, so timeKillEvent never waits for
// a running callback and a callback may kill or arm timers itself. Due times
// are kept in the domain of the clock in use (real milliseconds since start,
// or elapsed virtual milliseconds) and are moved over when the clock changes.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include "platform/time.h"
#include "platform/timer_queue.h"

namespace {

struct Timer {
    std::uint64_t due;
    UINT period;  // 0 for a one-shot timer
    LPTIMECALLBACK callback;
    DWORD_PTR user;
};

struct Queue {
    std::mutex mu;
    std::condition_variable wake;  // the timer thread waits here
    std::condition_variable idle;  // callers that moved the virtual clock wait here
    std::map<UINT, Timer> timers;  // by id; ids rise, so ties fire in order of arming
    UINT nextId = 1;
    UINT running = 0;  // id whose callback runs now
    bool started = false;
    bool stopping = false;
    bool finished = false;
    std::thread* thread = nullptr;
    std::thread::id threadId;

    std::atomic<bool> virtualOn{false};
    std::uint64_t elapsed = 0;  // virtual milliseconds moved so far; never goes back
    DWORD offset = 0;           // reading = elapsed + offset (SetVirtualTime may set it back)
    std::atomic<DWORD> reading{0};
};

Queue& Q()
{
    // Never destroyed: a timer thread left running at exit may still touch it.
    static Queue* q = new Queue;
    return *q;
}

std::uint64_t Now(const Queue& q) { return q.virtualOn.load() ? q.elapsed : platform::RealClockMs(); }

// The timer that is due first; ties go to the lower id.
std::map<UINT, Timer>::iterator Earliest(Queue& q)
{
    auto best = q.timers.end();
    for (auto it = q.timers.begin(); it != q.timers.end(); ++it)
        if (best == q.timers.end() || it->second.due < best->second.due) best = it;
    return best;
}

bool AnyDue(Queue& q, std::uint64_t at)
{
    auto it = Earliest(q);
    return it != q.timers.end() && it->second.due <= at;
}

void SetElapsed(Queue& q, std::uint64_t elapsed)
{
    q.elapsed = std::max(q.elapsed, elapsed);
    q.reading.store(static_cast<DWORD>(q.elapsed + q.offset));
}

void Loop()
{
    Queue& q = Q();
    std::unique_lock<std::mutex> lock(q.mu);
    while (!q.stopping) {
        const std::uint64_t now = Now(q);
        auto it = Earliest(q);
        if (it == q.timers.end() || it->second.due > now) {
            q.idle.notify_all();
            if (it == q.timers.end() || q.virtualOn.load())
                q.wake.wait(lock);
            else
                q.wake.wait_until(lock, platform::RealClockStart() + std::chrono::milliseconds(it->second.due));
            continue;
        }
        const UINT id = it->first;
        const Timer fire = it->second;
        if (fire.period == 0) {
            q.timers.erase(it);
        } else {
            // A real periodic timer that fell a whole period behind restarts
            // from now instead of firing a burst; virtual time never skips.
            std::uint64_t next = fire.due + fire.period;
            if (!q.virtualOn.load() && next <= now) next = now + fire.period;
            it->second.due = next;
        }
        q.running = id;
        lock.unlock();
        fire.callback(id, 0, fire.user, 0, 0);
        lock.lock();
        q.running = 0;
    }
    q.finished = true;
    q.idle.notify_all();
}

void StopAtExit()
{
    Queue& q = Q();
    std::unique_lock<std::mutex> lock(q.mu);
    if (!q.started || q.stopping) return;
    q.stopping = true;
    q.wake.notify_all();
    q.idle.notify_all();
    if (std::this_thread::get_id() == q.threadId) {  // exit() called from a callback
        q.thread->detach();
        return;
    }
    // A callback stuck forever must not keep the process from ending.
    const bool ended = q.idle.wait_for(lock, std::chrono::seconds(2), [&] { return q.finished; });
    lock.unlock();
    if (ended)
        q.thread->join();
    else
        q.thread->detach();
}

// A forked child has no timer thread and must not run the parent's callbacks.
void ForkPrepare() { Q().mu.lock(); }
void ForkParent() { Q().mu.unlock(); }
void ForkChild()
{
    Queue& q = Q();
    new (&q.wake) std::condition_variable;
    new (&q.idle) std::condition_variable;
    q.timers.clear();
    q.running = 0;
    q.started = q.stopping = q.finished = false;
    q.thread = nullptr;  // the parent's thread object; it does not exist here
    q.threadId = {};
    q.mu.unlock();
}

void EnsureThread(Queue& q)
{
    if (q.started) return;
    static const bool hooked = [] {
        std::atexit(StopAtExit);
        pthread_atfork(ForkPrepare, ForkParent, ForkChild);
        return true;
    }();
    (void)hooked;
    q.started = true;
    q.finished = false;
    q.thread = new std::thread(Loop);
    q.threadId = q.thread->get_id();
}

UINT NewId(Queue& q)
{
    for (;;) {
        const UINT id = q.nextId++;
        if (q.nextId == 0) q.nextId = 1;
        if (id != 0 && id != q.running && q.timers.find(id) == q.timers.end()) return id;
    }
}

// Moves the virtual clock forward to `target` elapsed milliseconds, one due
// timer at a time so that each callback reads its own due time, and returns
// when every callback due by then has run.
void AdvanceTo(Queue& q, std::unique_lock<std::mutex>& lock, std::uint64_t target)
{
    if (!q.started || q.stopping || std::this_thread::get_id() == q.threadId) {
        // Nothing to wait for, or we are the timer thread: it fires what is
        // due once the current callback returns.
        SetElapsed(q, target);
        q.wake.notify_all();
        return;
    }
    for (;;) {
        auto it = Earliest(q);
        const bool step = it != q.timers.end() && it->second.due <= target;
        SetElapsed(q, step ? it->second.due : target);
        q.wake.notify_all();
        q.idle.wait(lock, [&] { return q.stopping || !q.virtualOn.load() || (q.running == 0 && !AnyDue(q, q.elapsed)); });
        if (q.stopping || !q.virtualOn.load()) return;
        if (q.elapsed >= target && !AnyDue(q, target)) return;
    }
}

}  // namespace

namespace platform {

DWORD VirtualClockNow() { return Q().reading.load(); }

bool IsVirtualClock() { return Q().virtualOn.load(); }

void UseVirtualClock(bool on)
{
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.mu);
    if (q.virtualOn.load() == on) return;
    // Pending timers keep the time they have left.
    const std::uint64_t before = Now(q);
    q.virtualOn.store(on);
    const std::uint64_t after = Now(q);
    for (auto& [id, t] : q.timers) t.due = after + (t.due > before ? t.due - before : 0);
    q.wake.notify_all();
    q.idle.notify_all();
}

void AdvanceVirtualTime(DWORD ms)
{
    Queue& q = Q();
    std::unique_lock<std::mutex> lock(q.mu);
    if (!q.virtualOn.load()) return;
    AdvanceTo(q, lock, q.elapsed + ms);
}

void SetVirtualTime(DWORD ms)
{
    Queue& q = Q();
    std::unique_lock<std::mutex> lock(q.mu);
    const auto ahead = static_cast<std::int32_t>(ms - q.reading.load());
    if (ahead > 0 && q.virtualOn.load()) {
        AdvanceTo(q, lock, q.elapsed + static_cast<std::uint64_t>(ahead));
        return;
    }
    // Setting the clock back (or while it is not in use) lets no time pass
    // for the timers.
    q.offset = ms - static_cast<DWORD>(q.elapsed);
    q.reading.store(ms);
}

}  // namespace platform

UINT timeSetEvent(UINT delayMs, UINT /*resolution*/, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags)
{
    const bool periodic = (flags & TIME_PERIODIC) != 0;
    if (!callback || (periodic && delayMs == 0)) return 0;
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.mu);
    if (q.stopping) return 0;
    EnsureThread(q);
    const UINT id = NewId(q);
    q.timers[id] = Timer{Now(q) + delayMs, periodic ? delayMs : 0, callback, user};
    q.wake.notify_all();
    return id;
}

MMRESULT timeKillEvent(UINT timerId)
{
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.mu);
    if (q.timers.erase(timerId)) {
        q.wake.notify_all();
        q.idle.notify_all();
        return TIMERR_NOERROR;
    }
    // A one-shot timer is still valid while its own callback runs.
    if (timerId != 0 && timerId == q.running) return TIMERR_NOERROR;
    return MMSYSERR_INVALPARAM;
}
