// The headless back end: no real window. It runs the virtual clock, replays
// an input script of timed events, records the calls a test may ask about,
// and writes what it records into the out folder.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/headless/Headless.h"
#include "platform/time.h"
#include "platform/window.h"

namespace platform {
namespace {

enum class Ev { Shot, Click, Move, Down, Up, RDown, RUp, Key, KeyDown, KeyUp, Wheel, Msg, Close };

// One timed script entry; the kind decides which fields count. Mouse events hold game coordinates
// in a and b, keys hold the virtual key code in a, and the wheel its amount in a. Only shots use
// name, and only posted messages use msg, wp and lp.
struct Event {
    DWORD time;
    Ev kind;
    int a = 0, b = 0;
    bool right = false;
    UINT msg = 0;
    WPARAM wp = 0;
    LPARAM lp = 0;
    std::string name;
};

// All state of the headless back end, kept outside the class so that the free functions of the
// headless namespace can reach it without a backend object.
struct State {
    std::vector<std::string> calls;
    // How many more times each named operation is to fail.
    std::map<std::string, int> failures;
    int boxAnswer = 0;
    int screenW = 1920, screenH = 1080;
    std::vector<DisplayMode> modes;
    DisplayMode current{1920, 1080, 32, 60};
    // The mode RestoreDisplayMode goes back to; changing the mode through the back end leaves it
    // alone.
    DisplayMode original{1920, 1080, 32, 60};
    std::vector<DisplayMode> refused;
    std::vector<Event> script;
    // Index of the first event not yet fired. From here on the script must stay sorted by time, as
    // PumpEvents looks no further than the first event that is not due.
    std::size_t next = 0;
    headless::FrameWriter writer;
    std::string outDir;
    FILE* log = nullptr;
    // Virtual milliseconds between automatic frame pictures; 0 turns them off.
    DWORD every = 0;
    DWORD nextEvery = 0;
    DWORD limit = 600000;  // virtual ms after which a run that never closes is closed
    bool limitHit = false;
    DWORD lastPump = 0;
    int idlePolls = 0;
};

State& S()
{
    static State s;
    return s;
}

std::vector<DisplayMode> DefaultModes()
{
    return {{640, 480, 32, 60},  {800, 600, 32, 60},   {1024, 768, 32, 60}, {1280, 720, 32, 60},
            {1360, 768, 32, 60}, {1920, 1080, 32, 60}, {1360, 768, 16, 60}, {1024, 768, 16, 60}};
}

// Keeps a text with line breaks on one line of the call log.
std::string Escape(const std::string& s)
{
    std::string r;
    for (char c : s) {
        if (c == '\n')
            r += "\\n";
        else if (c == '\r')
            r += "\\r";
        else
            r += c;
    }
    return r;
}

void MakeDirs(const std::string& path)
{
    std::string cur;
    std::stringstream ss(path);
    std::string part;
    if (!path.empty() && path[0] == '/') cur = "/";
    while (std::getline(ss, part, '/')) {
        if (part.empty()) continue;
        cur += part + "/";
        // The result is ignored because a folder that exists already also makes mkdir fail. "/a/b"
        // tries "/a/" and then "/a/b/".
        mkdir(cur.c_str(), 0755);
    }
}

// Tries the names first, then F1 to F24, then a single letter or digit, and last a number,
// ignoring case. "5" is therefore the key of the digit 5, while "0x05" is key code 5. Returns 0
// for an unknown key, which ParseLine reports as a bad argument.
int KeyByName(const std::string& n)
{
    static const std::map<std::string, int> names = {
        {"RETURN", VK_RETURN}, {"ENTER", VK_RETURN},  {"ESCAPE", VK_ESCAPE}, {"SPACE", VK_SPACE},
        {"CONTROL", VK_CONTROL}, {"CTRL", VK_CONTROL}, {"SHIFT", VK_SHIFT}, {"MENU", VK_MENU},
        {"ALT", VK_MENU},      {"LEFT", VK_LEFT},     {"UP", VK_UP},        {"RIGHT", VK_RIGHT},
        {"DOWN", VK_DOWN},     {"TAB", VK_TAB},       {"BACK", VK_BACK},    {"PRIOR", VK_PRIOR},
        {"NEXT", VK_NEXT},     {"HOME", VK_HOME},     {"END", VK_END},      {"INSERT", VK_INSERT},
        {"DELETE", VK_DELETE}, {"PAUSE", VK_PAUSE}};
    std::string u = n;
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto it = names.find(u);
    if (it != names.end()) return it->second;
    if (u.size() >= 2 && u[0] == 'F' && std::isdigit(static_cast<unsigned char>(u[1]))) {
        const int f = std::atoi(u.c_str() + 1);
        if (f >= 1 && f <= 24) return VK_F1 + f - 1;
    }
    // Virtual key codes of letters and digits equal their upper-case ASCII codes.
    if (u.size() == 1 && (std::isalnum(static_cast<unsigned char>(u[0])))) return u[0];
    char* end = nullptr;
    const long v = std::strtol(n.c_str(), &end, 0);
    if (end && *end == 0 && v > 0 && v < 256) return static_cast<int>(v);
    return 0;
}

// Appends at most one event to out. A blank or comment line succeeds without adding any; on
// failure err says what is wrong and out is unchanged.
bool ParseLine(const std::string& raw, std::vector<Event>& out, std::string* err)
{
    // Without a '#', find returns npos and substr keeps the whole line.
    std::string line = raw.substr(0, raw.find('#'));
    std::istringstream in(line);
    std::string t, word;
    if (!(in >> t)) return true;  // blank or comment
    char* end = nullptr;
    const unsigned long when = std::strtoul(t.c_str(), &end, 10);
    // The whole word must be a decimal number: "12x" stops at the x and is refused.
    if (!end || *end) {
        *err = "bad time '" + t + "'";
        return false;
    }
    if (!(in >> word)) {
        *err = "missing event";
        return false;
    }
    Event e{};
    e.time = static_cast<DWORD>(when);
    auto two = [&](Ev kind) {
        e.kind = kind;
        return static_cast<bool>(in >> e.a >> e.b);
    };
    bool ok = true;
    if (word == "shot") {
        e.kind = Ev::Shot;
        ok = static_cast<bool>(in >> e.name);
    } else if (word == "click") {
        ok = two(Ev::Click);
        std::string opt;
        if (ok && in >> opt) {
            // "right" is the only option a click takes; another word makes the line bad.
            if (opt != "right") ok = false;
            e.right = true;
        }
    } else if (word == "move") {
        ok = two(Ev::Move);
    } else if (word == "down") {
        ok = two(Ev::Down);
    } else if (word == "up") {
        ok = two(Ev::Up);
    } else if (word == "rdown") {
        ok = two(Ev::RDown);
    } else if (word == "rup") {
        ok = two(Ev::RUp);
    } else if (word == "key" || word == "keydown" || word == "keyup") {
        e.kind = word == "key" ? Ev::Key : word == "keydown" ? Ev::KeyDown : Ev::KeyUp;
        std::string k;
        ok = static_cast<bool>(in >> k) && (e.a = KeyByName(k)) != 0;
    } else if (word == "wheel") {
        e.kind = Ev::Wheel;
        ok = static_cast<bool>(in >> e.a);
    } else if (word == "msg") {
        e.kind = Ev::Msg;
        std::string m, w, l;
        ok = static_cast<bool>(in >> m >> w >> l);
        if (ok) {
            // Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0. The last argument
            // is read as signed, so -1 works.
            e.msg = static_cast<UINT>(std::strtoul(m.c_str(), nullptr, 0));
            e.wp = static_cast<WPARAM>(std::strtoull(w.c_str(), nullptr, 0));
            e.lp = static_cast<LPARAM>(std::strtoll(l.c_str(), nullptr, 0));
        }
    } else if (word == "close") {
        e.kind = Ev::Close;
    } else {
        *err = "unknown event '" + word + "'";
        return false;
    }
    if (!ok) {
        *err = "bad arguments for '" + word + "'";
        return false;
    }
    out.push_back(e);
    return true;
}

void WriteShot(const std::string& name)
{
    State& s = S();
    // Without an out folder a shot does nothing and leaves no record either.
    if (s.outDir.empty()) return;
    const std::string path = s.outDir + "/" + name + ".png";
    if (!s.writer) {
        // No presenter has handed over a picture yet.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%u ", timeGetTime());
        s.calls.push_back(std::string(buf) + "shot " + name + " -> no picture");
        return;
    }
    s.writer(path);
}

// How long after the press a scripted click or key is released.
constexpr DWORD kReleaseDelay = 50;

// Puts an event into the rest of the script, in time order.
void ScheduleRelease(const Event& e)
{
    State& s = S();
    // The search starts at the first unfired event, so the new one cannot land among those already
    // passed, and upper_bound puts it behind events of the same time. With 120 and 200 still to
    // come, a release at 150 goes between them.
    auto it = std::upper_bound(s.script.begin() + static_cast<std::ptrdiff_t>(s.next), s.script.end(), e,
                               [](const Event& a, const Event& b) { return a.time < b.time; });
    s.script.insert(it, e);
}

void Fire(const Event& e)
{
    HWND w = MainWindow();
    // Shots need no window. The other kinds are dropped if there is no main window when their time
    // comes; they are not kept for later.
    if (e.kind == Ev::Shot) {
        WriteShot(e.name);
        return;
    }
    if (!w) return;
    POINT p = GameToClient(e.a, e.b);
    switch (e.kind) {
    case Ev::Click: {
        // The release follows a little later, as a hand's would: a press and
        // release queued together would be taken as one frame's input.
        InputMouseButton(w, e.right ? 1 : 0, true, p.x, p.y);
        // The copy keeps the game coordinates, so the release is converted to client coordinates
        // again when it fires, in case the window has changed by then.
        Event up = e;
        up.kind = e.right ? Ev::RUp : Ev::Up;
        // Counted from now and not from the scripted time, so a press that fires late is still
        // held for the full delay: scripted for 100 but fired at 130, it is released at 180.
        up.time = timeGetTime() + kReleaseDelay;
        ScheduleRelease(up);
        break;
    }
    case Ev::Move:
        InputMouseMove(w, p.x, p.y);
        break;
    case Ev::Down:
        InputMouseButton(w, 0, true, p.x, p.y);
        break;
    case Ev::Up:
        InputMouseButton(w, 0, false, p.x, p.y);
        break;
    case Ev::RDown:
        InputMouseButton(w, 1, true, p.x, p.y);
        break;
    case Ev::RUp:
        InputMouseButton(w, 1, false, p.x, p.y);
        break;
    case Ev::Key: {
        InputKey(w, e.a, true, false);
        Event up = e;
        up.kind = Ev::KeyUp;
        up.time = timeGetTime() + kReleaseDelay;
        ScheduleRelease(up);
        break;
    }
    case Ev::KeyDown:
        InputKey(w, e.a, true, false);
        break;
    case Ev::KeyUp:
        InputKey(w, e.a, false, false);
        break;
    case Ev::Wheel: {
        // The script gives no position for the wheel, so the current cursor position is used,
        // converted from screen to client coordinates.
        POINT m{0, 0};
        GetCursorPos(&m);
        ScreenToClient(w, &m);
        InputWheel(w, e.a, m.x, m.y);
        break;
    }
    case Ev::Msg:
        PostMessageA(w, e.msg, e.wp, e.lp);
        break;
    case Ev::Close:
        InputClose(w);
        break;
    default:
        break;
    }
}

class HeadlessBackend final : public Backend {
public:
    // Reads its settings from environment variables; unset or empty ones keep the defaults. The
    // headless functions called here work on the shared state alone, so they can run before this
    // object is finished.
    HeadlessBackend()
    {
        UseVirtualClock(true);
        State& s = S();
        s.modes = DefaultModes();
        if (const char* out = std::getenv("VKT_HEADLESS_OUT"); out && *out) headless::SetOutDir(out);
        if (const char* every = std::getenv("VKT_HEADLESS_EVERY"); every && *every)
            s.every = static_cast<DWORD>(std::strtoul(every, nullptr, 10));
        if (const char* limit = std::getenv("VKT_HEADLESS_LIMIT"); limit && *limit)
            s.limit = static_cast<DWORD>(std::strtoul(limit, nullptr, 10));
        if (const char* fail = std::getenv("VKT_HEADLESS_FAIL"); fail && *fail) {
            // A comma-separated list of operations. FailNext adds up, so a name given twice fails
            // twice.
            std::stringstream ss(fail);
            std::string op;
            while (std::getline(ss, op, ',')) headless::FailNext(op, 1);
        }
        if (const char* path = std::getenv("VKT_HEADLESS_SCRIPT"); path && *path) {
            std::ifstream f(path);
            std::stringstream text;
            text << f.rdbuf();
            std::string err;
            // A script that cannot be read or parsed ends the program with status 2, so that a run
            // does not go on without its input.
            if (!f || !headless::LoadScript(text.str(), &err)) {
                std::fprintf(stderr, "headless script %s: %s\n", path, f ? err.c_str() : std::strerror(errno));
                std::exit(2);
            }
        }
    }

    const char* Name() const override { return "headless"; }

    bool CreateNativeWindow(HWND, const std::string&, const RECT&, HICON) override { return true; }
    void DestroyNativeWindow(HWND) override {}
    void SetTitle(HWND, const std::string&) override {}
    void SetClientRect(HWND, const RECT&) override {}
    void Show(HWND, int) override {}
    void SetTopmost(HWND, bool) override {}
    void SetCapture(HWND, bool) override {}
    void ShowCursor(bool) override {}

    // The heartbeat of a headless run: lets time pass if the program only polls, fires the events
    // that are due, takes the periodic picture and enforces the time limit, in that order.
    void PumpEvents() override
    {
        State& s = S();
        DWORD now = timeGetTime();
        // A program that polls without ever sleeping still lets time pass.
        if (now == s.lastPump) {
            // After 1000 further polls at an unchanged time the clock moves by 1 ms; otherwise a
            // loop that waits for the time to change would never end.
            if (++s.idlePolls >= 1000) {
                s.idlePolls = 0;
                AdvanceVirtualTime(1);
                now = timeGetTime();
            }
        } else {
            s.idlePolls = 0;
        }
        s.lastPump = now;
        // The signed difference also takes overdue events: time 100 at 130 gives -30. Size and
        // position are read again on each round because Fire may insert a release.
        while (s.next < s.script.size() && static_cast<int>(s.script[s.next].time - now) <= 0) {
            // Copied, and passed over, before it fires: ScheduleRelease inserts into the same
            // vector, which may move its elements, and it searches from s.next on.
            const Event e = s.script[s.next++];
            Fire(e);
        }
        if (s.every && !s.outDir.empty() && static_cast<int>(now - s.nextEvery) >= 0) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%08u", now);
            WriteShot(name);
            // Counted from this picture, so a long gap between pumps yields one picture and not a
            // burst. With an interval of 100, a picture at 130 puts the next at 230.
            s.nextEvery = now + s.every;
        }
        // A limit of 0 means none. If there is no main window yet, the check waits for one.
        if (!s.limitHit && s.limit && now >= s.limit && MainWindow()) {
            // Set so that the close is requested once, even if the program does not follow it.
            s.limitHit = true;
            Record("limit reached, closing");
            InputClose(MainWindow());
        }
    }

    void WaitEvents(DWORD timeoutMs) override
    {
        State& s = S();
        const DWORD now = timeGetTime();
        // A timeout of 0 still waits 1 ms, so that a waiting loop makes progress.
        DWORD step = timeoutMs ? timeoutMs : 1;
        if (s.next < s.script.size()) {
            const DWORD until = s.script[s.next].time - now;
            // Shortens the wait so that it does not sleep past the next scripted event. With a
            // timeout of 100 at time 40 and an event at 70, it waits 30.
            if (static_cast<int>(until) > 0 && until < step) step = until;
        }
        Sleep(step);
    }

    // Answers at once without showing anything. An answer set by SetMessageBoxAnswer holds for all
    // later boxes until it is changed; otherwise the default button of the box type is taken.
    int MessageBox(HWND, const std::string& text, const std::string& caption, UINT type, bool) override
    {
        State& s = S();
        char flags[16];
        std::snprintf(flags, sizeof flags, "%#x", type);
        int answer = s.boxAnswer;
        if (!answer) {
            // The low four bits hold the button set; icon and default-button flags lie above them.
            // Type 0x104 is Yes/No with the second button as default and gives IDNO.
            const UINT buttons = type & 0xF;
            const bool second = (type & MB_DEFBUTTON2) != 0;
            switch (buttons) {
            case MB_OKCANCEL: answer = second ? IDCANCEL : IDOK; break;
            case MB_YESNOCANCEL: answer = second ? IDNO : IDYES; break;
            case MB_YESNO: answer = second ? IDNO : IDYES; break;
            case MB_RETRYCANCEL: answer = second ? IDCANCEL : IDRETRY; break;
            case MB_ABORTRETRYIGNORE: answer = second ? IDRETRY : IDABORT; break;
            default: answer = IDOK; break;
            }
        }
        Record("MessageBox caption=\"" + Escape(caption) + "\" text=\"" + Escape(text) + "\" type=" + flags +
               " -> " + std::to_string(answer));
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
        return answer;
    }

    void ScreenSize(int* width, int* height) override
    {
        *width = S().screenW;
        *height = S().screenH;
    }

    std::vector<DisplayMode> DisplayModes() override { return S().modes; }
    DisplayMode CurrentDisplayMode() override { return S().current; }

    // Refusals are checked first, so they win over the mode list. The refresh rate is not
    // compared, and with test set nothing changes.
    bool SetDisplayMode(const DisplayMode& mode, bool test) override
    {
        State& s = S();
        for (const DisplayMode& r : s.refused)
            if (r.width == mode.width && r.height == mode.height &&
                (r.bitsPerPixel == 0 || r.bitsPerPixel == mode.bitsPerPixel))
                return false;
        const bool listed = std::any_of(s.modes.begin(), s.modes.end(), [&](const DisplayMode& m) {
            return m.width == mode.width && m.height == mode.height && m.bitsPerPixel == mode.bitsPerPixel;
        });
        if (!listed) return false;
        if (!test) {
            s.current = mode;
            s.current.refresh = 60;
            s.screenW = mode.width;
            s.screenH = mode.height;
        }
        return true;
    }

    void RestoreDisplayMode() override
    {
        State& s = S();
        s.current = s.original;
        s.screenW = s.original.width;
        s.screenH = s.original.height;
    }

    void Record(const std::string& line) override
    {
        State& s = S();
        char buf[24];
        std::snprintf(buf, sizeof buf, "%u ", timeGetTime());
        s.calls.push_back(buf + line);
        if (s.log) {
            std::fprintf(s.log, "%s\n", s.calls.back().c_str());
            // Flushed after each line, so the log is complete up to the last call even if the
            // program crashes.
            std::fflush(s.log);
        }
    }

    bool ShouldFail(const char* operation) override
    {
        // Looks the name up with find, so asking about an operation nobody injected adds no entry.
        // Each failure handed out uses up one of the count.
        auto it = S().failures.find(operation);
        if (it == S().failures.end() || it->second <= 0) return false;
        --it->second;
        return true;
    }
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

namespace headless {

void Reset()
{
    // Selected before the state is cleared, so a script or failures that a newly made back end
    // took from the environment are dropped below.
    SelectBackend("headless");
    ResetWindows();
    State& s = S();
    s.calls.clear();
    s.failures.clear();
    s.boxAnswer = 0;
    s.screenW = 1920;
    s.screenH = 1080;
    s.modes = DefaultModes();
    s.current = s.original = DisplayMode{1920, 1080, 32, 60};
    s.refused.clear();
    s.script.clear();
    s.next = 0;
    s.writer = nullptr;
    s.limitHit = false;
    UseVirtualClock(true);
    SetVirtualTime(0);
    ResetPresentation();
}

// Refers to the live list: later calls and ClearCalls change it, so copy it to compare before and
// after.
const std::vector<std::string>& Calls() { return S().calls; }
void ClearCalls() { S().calls.clear(); }

int CountCalls(const std::string& prefix)
{
    int n = 0;
    for (const std::string& c : S().calls) {
        // Skips the time that Record puts in front: "120 MessageBox ..." is compared from the M
        // on.
        const auto sp = c.find(' ');
        if (sp != std::string::npos && c.compare(sp + 1, prefix.size(), prefix) == 0) ++n;
    }
    return n;
}

// Adds to a count still pending and does not replace it.
void FailNext(const std::string& operation, int times) { S().failures[operation] += times; }
void SetMessageBoxAnswer(int answer) { S().boxAnswer = answer; }

void SetScreenSize(int width, int height)
{
    S().screenW = width;
    S().screenH = height;
    // The original mode changes as well, so RestoreDisplayMode returns to this size and not to the
    // default one.
    S().current.width = S().original.width = width;
    S().current.height = S().original.height = height;
}

void SetDisplayModes(const std::vector<DisplayMode>& modes, const DisplayMode& current)
{
    S().modes = modes;
    S().current = S().original = current;
    S().screenW = current.width;
    S().screenH = current.height;
}

void RefuseDisplayMode(int width, int height, int bitsPerPixel)
{
    // The last field, the refresh rate, is not looked at when modes are matched.
    S().refused.push_back({width, height, bitsPerPixel, 0});
}

bool LoadScript(const std::string& text, std::string* error)
{
    // Parsed into a local list first, so a bad line leaves the current script untouched.
    std::vector<Event> events;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string err;
        if (!ParseLine(line, events, &err)) {
            if (error) *error = "line " + std::to_string(number) + ": " + err;
            return false;
        }
    }
    // Stable, so events with the same time fire in the order of their lines. ScheduleRelease and
    // PumpEvents rely on this sorting.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
    S().script = std::move(events);
    S().next = 0;
    return true;
}

// Pending releases count too: after a last click this stays false until its release has fired.
bool ScriptFinished() { return S().next >= S().script.size(); }

void SetFrameWriter(FrameWriter writer) { S().writer = std::move(writer); }

void SetOutDir(const std::string& dir)
{
    State& s = S();
    // The old log is closed before the folder changes, and an empty folder name ends logging.
    // Opening with "w" starts the log afresh; if that fails, Record goes on without a file.
    if (s.log) std::fclose(s.log);
    s.log = nullptr;
    s.outDir = dir;
    if (dir.empty()) return;
    MakeDirs(dir);
    s.log = std::fopen((dir + "/calls.log").c_str(), "w");
}

const std::string& OutDir() { return S().outDir; }

}  // namespace headless
}  // namespace platform
