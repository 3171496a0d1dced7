// Named mutexes across processes, critical sections and the last error.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/charset.h"
#include "platform/sync.h"

namespace {

// Every test gets a runtime folder of its own, so names never meet those of
// another run or of a real game.
class MutexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/vkt-mutex-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_hadOld = old != nullptr;
        // The text is copied because the setenv below may invalidate the pointer that getenv
        // returned.
        if (old) m_old = old;
        setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        // A variable that was unset must be unset again; setting it to an empty string would be a
        // different state.
        if (m_hadOld)
            setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(m_dir);
    }

    // Runtime folder of the current test; the mutex files appear below it, and TearDown deletes it
    // with its contents.
    std::string m_dir;
    std::string m_old;
    bool m_hadOld = false;
};

// Opens without creating, so asking does not bring the name into being, and closes at once, so the
// check does not keep the name alive either.
bool Exists(const char* name)
{
    HANDLE h = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name);
    if (!h) return false;
    CloseHandle(h);
    return true;
}

TEST_F(MutexTest, CreateOpenCloseInOneProcess)
{
    // A stale error is planted so that the 0 read after the create proves that a successful create
    // clears it.
    SetLastError(1234);
    HANDLE first = CreateMutexA(nullptr, FALSE, "ZoraviMH_app");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    HANDLE second = CreateMutexA(nullptr, FALSE, "ZoraviMH_app");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    HANDLE opened = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "ZoraviMH_app");
    ASSERT_NE(opened, nullptr);

    // None of the handles asked for initial ownership, yet releasing a valid one is expected to
    // succeed.
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_TRUE(Exists("ZoraviMH_app"));  // the opened handle still holds it
    EXPECT_TRUE(CloseHandle(opened));

    // With the last of the three handles closed the name is gone, and opening it fails just as for
    // a name that never existed.
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "ZoraviMH_app"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "ZoraviMH1_menu"), nullptr);  // never created
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(MutexTest, BadHandlesAndUnnamedMutexes)
{
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HANDLE h = CreateMutexA(nullptr, FALSE, "twice");
    ASSERT_TRUE(CloseHandle(h));
    // A closed handle has to be recognised as stale by both calls, not only by CloseHandle.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_FALSE(ReleaseMutex(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    HANDLE unnamed = CreateMutexA(nullptr, FALSE, nullptr);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_TRUE(CloseHandle(unnamed));
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, nullptr), nullptr);
    // Names turn into file names in the runtime folder, and ".." would name a folder there, so
    // creation is refused.
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, ".."), nullptr);
}

TEST_F(MutexTest, ShiftJisNameBecomesAUtf8FileWithoutSlashes)
{
    // The name goes in as code page 932 and comes out as a UTF-8 file name. The slash becomes an
    // underscore, since it would otherwise split the name into a folder and a file.
    const std::string name = platform::Utf8ToCp932("霧鏡/起動");
    HANDLE h = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(h, nullptr);
    struct stat st{};
    EXPECT_EQ(stat((m_dir + "/vkt-mutex/霧鏡_起動").c_str(), &st), 0);
    EXPECT_EQ(stat((m_dir + "/vkt-mutex").c_str(), &st), 0);
    // The mask keeps only the permission bits of the mode; the folder must be open to its owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    CloseHandle(h);
}

// A child that creates the name, reports, and stays until it is killed.
pid_t SpawnHolder(const char* name)
{
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        // Reports 'y' only if the mutex was created and was new: a name that already existed also
        // gives a handle, but leaves a nonzero last error.
        const char ok = CreateMutexA(nullptr, FALSE, name) && GetLastError() == 0 ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        // The child must not return into the test runner it was forked from. The loop matters
        // because pause returns after a handled signal.
        for (;;) pause();
    }
    // With the parent's write end closed, a child that dies before answering makes the read return
    // 0 instead of blocking for good.
    close(ready[1]);
    char got = 0;
    const bool created = read(ready[0], &got, 1) == 1 && got == 'y';
    close(ready[0]);
    return created ? pid : -1;
}

TEST_F(MutexTest, HeldByAnotherProcessUntilItDies)
{
    const pid_t child = SpawnHolder("ZoraviMH_app");
    ASSERT_GT(child, 0);
    EXPECT_TRUE(Exists("ZoraviMH_app"));
    HANDLE mine = CreateMutexA(nullptr, FALSE, "ZoraviMH_app");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Closing one process's handle must not remove a name that another process still holds, which
    // the next line checks.
    CloseHandle(mine);
    EXPECT_TRUE(Exists("ZoraviMH_app"));

    // SIGKILL leaves the child no chance to run cleanup code, so the name has to become free
    // through the process's death alone.
    kill(child, SIGKILL);
    int status = 0;
    // kill returns before the child is necessarily gone; waiting for it makes the check that
    // follows reliable.
    waitpid(child, &status, 0);
    EXPECT_FALSE(Exists("ZoraviMH_app"));
    HANDLE fresh = CreateMutexA(nullptr, FALSE, "ZoraviMH_app");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    CloseHandle(fresh);
}

TEST_F(MutexTest, OfProcessesCreatingAtOnceExactlyOneCreates)
{
    constexpr int kRounds = 20;
    constexpr int kProcesses = 6;
    for (int round = 0; round < kRounds; ++round) {
        // A new name per round keeps rounds from meeting each other's mutex.
        const std::string name = "race" + std::to_string(round);
        // go starts all children together through end of file, results carries one DWORD back from
        // each, and hold keeps them alive until the parent has read all answers.
        int go[2], results[2], hold[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(results), 0);
        ASSERT_EQ(pipe(hold), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kProcesses; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                // A child that kept its own copy of the write end open would never see end of file
                // on go and would wait forever.
                close(go[1]);
                close(results[0]);
                close(hold[1]);
                char c;
                (void)!read(go[0], &c, 1);  // end of file: everybody starts
                HANDLE h = CreateMutexA(nullptr, FALSE, name.c_str());
                // A failed create is reported as all ones, which counts neither as creator nor as
                // existing, so the totals below would come out wrong and show it.
                const DWORD result = h ? GetLastError() : ~0u;
                (void)!write(results[1], &result, sizeof result);
                (void)!read(hold[0], &c, 1);  // keep holding until all have answered
                // _exit skips the test runner's exit handlers and the stdio buffers copied by
                // fork, which would otherwise print output twice.
                _exit(0);
            }
            ASSERT_GT(pid, 0);
            children.push_back(pid);
        }
        close(go[0]);
        close(results[1]);
        close(hold[0]);
        // This closes the last write end of go, so the children's reads all end and the race
        // begins only after every child has been forked.
        close(go[1]);
        int creators = 0, existing = 0;
        for (int i = 0; i < kProcesses; ++i) {
            DWORD result = 0;
            // Writes this small to a pipe are atomic, so each read gets one child's whole answer,
            // in whatever order they finish.
            ASSERT_EQ(read(results[0], &result, sizeof result), static_cast<ssize_t>(sizeof result));
            if (result == 0) ++creators;
            if (result == static_cast<DWORD>(ERROR_ALREADY_EXISTS)) ++existing;
        }
        close(results[0]);
        // Only now may the children exit. If a creator left earlier, a slower child could find the
        // name free and create it again, giving two creators.
        close(hold[1]);
        for (pid_t pid : children) waitpid(pid, nullptr, 0);
        EXPECT_EQ(creators, 1) << "round " << round;
        EXPECT_EQ(existing, kProcesses - 1) << "round " << round;
    }
}

TEST(CriticalSectionTest, ReentrantForItsHolder)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);  // the holder enters again without blocking
    bool otherInside = false;
    std::thread other([&] {
        EnterCriticalSection(&cs);
        otherInside = true;
        LeaveCriticalSection(&cs);
    });
    // Entering twice takes two leaves: after the first one the section is still held, and the
    // other thread can get in only after the second.
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    // The flag is a plain bool, so it may be read only after the join, which orders the thread's
    // write before the read.
    other.join();
    EXPECT_TRUE(otherInside);
    DeleteCriticalSection(&cs);
}

TEST(LastErrorTest, BelongsToEachThread)
{
    SetLastError(5);
    // Starts at a value nobody sets, so the 0 seen later must have come from the new thread's own
    // last error and not from the 5 set here.
    DWORD seen = 99;
    std::thread other([&] {
        seen = GetLastError();
        SetLastError(7);
    });
    other.join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(GetLastError(), 5u);
}

}  // namespace
