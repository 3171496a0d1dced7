// The command interpreter: one command tag in, its yield code out. This file
// holds the dispatch and the variable, flow and system commands; the media
// and window commands live beside it.
#include <cstdio>
#include <cstring>
#include <string>

#include "game/CommandArgs.h"
#include "game/ErrorLog.h"
#include "game/GameApp.h"
#include "game/GameMain.h"
#include "game/GameRandom.h"
#include "game/ReadTextFlags.h"
#include "game/TextTable.h"
#include "game/Variables.h"
#include "platform/desktop.h"
#include "platform/window.h"

namespace {

// The text WebJump composes for the shell holds this much, NUL included.
constexpr size_t kWebAddressSize = 256;

// Yields null both before the application object exists and while it has no table, so each caller
// tests the result before using it.
CVariableTable* Variables()
{
    CGameApp* app = GetGameApp();
    return app ? app->GetVariableTable() : nullptr;
}

// Does nothing when there is no application or no error log, so a command can report a problem
// without checking for either.
void LogError(const char* message, const char* detail)
{
    CGameApp* app = GetGameApp();
    if (app && app->GetErrorLog()) app->GetErrorLog()->Report(message, detail, 1);
}


// 32-bit arithmetic with wrap-around, as the game's integers behave.
LONG Wrap(long long value) { return static_cast<LONG>(static_cast<DWORD>(static_cast<unsigned long long>(value))); }

// The quotient of the smallest value by -1 does not fit: it wraps to itself
// (and the remainder is 0) rather than trapping.
LONG SafeDivide(LONG a, LONG b) { return Wrap(static_cast<long long>(a) / b); }
// Widening to 64 bits makes the smallest value modulo -1 come out as 0. The sign follows the
// dividend, so -7 modulo 3 is -1. As with SafeDivide, the caller must rule out b == 0 first.
LONG SafeRemainder(LONG a, LONG b) { return static_cast<LONG>(static_cast<long long>(a) % b); }

// A condition of If: left operand, operator run, right operand.
struct SCondition {
    // The buffers must start zeroed: CopyOperand and SplitCondition write characters but no
    // terminator, and rely on the last byte staying 0.
    char left[kScriptArgSize] = {};
    char op[kScriptArgSize] = {};
    char right[kScriptArgSize] = {};
};

bool IsOperatorChar(char c) { return c == '=' || c == '!' || c == '<' || c == '>'; }

// Copies from text[i] into out until the end, or until an operator
// character when stopAtOperator; double-byte characters whole, the bytes in
// drop left out. Returns where it stopped.
size_t CopyOperand(const char* text, size_t i, char* out, bool stopAtOperator, const char* drop)
{
    // One byte is held back for the NUL that the zeroed buffer already supplies.
    const size_t limit = kScriptArgSize - 1;
    size_t n = 0;
    while (text[i] && !(stopAtOperator && IsOperatorChar(text[i]))) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (CScriptParser::IsLeadByte(c) && text[i + 1]) {
            // A double-byte character is stored only if both bytes fit, so no half character is
            // written. The index advances even when nothing is stored, which keeps the returned
            // position right for an operand too long for its buffer.
            if (n + 2 <= limit) {
                out[n++] = text[i];
                out[n++] = text[i + 1];
            }
            i += 2;
            continue;
        }
        if (!std::strchr(drop, text[i]) && n < limit) out[n++] = text[i];
        ++i;
    }
    return i;
}

// Cuts one condition into its three parts. "(g_x >= 10)" gives left "g_x", operator ">=" and right
// "10": the parentheses and blanks are dropped on the way. Text without an operator ends up whole
// in left, with op and right empty.
void SplitCondition(const char* text, SCondition& out)
{
    size_t i = CopyOperand(text, 0, out.left, true, "( \t\r\n");
    // The whole run of operator characters is skipped even if it overflows op, so the right
    // operand starts at the first character after it.
    for (size_t n = 0; text[i] && IsOperatorChar(text[i]); ++i)
        if (n < kScriptArgSize - 1) out.op[n++] = text[i];
    CopyOperand(text, i, out.right, false, " )");
}

// Only the first character is tested for '=', so "=" and "==" both mean equality. An operator that
// matches none of the forms, such as "!" alone or an empty one, makes the condition false.
bool Compare(const char* op, LONG a, LONG b)
{
    if (op[0] == '=') return a == b;
    if (std::strcmp(op, "!=") == 0) return a != b;
    if (std::strcmp(op, "<=") == 0) return a <= b;
    if (std::strcmp(op, ">=") == 0) return a >= b;
    if (std::strcmp(op, "<") == 0) return a < b;
    if (std::strcmp(op, ">") == 0) return a > b;
    return false;
}

// The commands of this file, by name. The media, window, image and choice
// groups answer through their own Exec* functions.
enum class ECommand {
    // Lookup's answer for an unknown name. No switch has a case for it, so it falls to the default
    // branch and the next group gets its turn.
    None,
    Mov, Add, Sub, Mul, Div, Mod, Inc, Dec, Rnd,
    If, Jump, JumpR, JumpClear, Return,
    SceneSet, TitleReturn, SystemIcon, WinOn, WinOff, DemoEnd, DemoRun, RkoScope,
    WebJump, SystemR, SystemUseCut,
};

struct SCommandName {
    const char* name;
    ECommand command;
};

// In the order of the dispatch.
constexpr SCommandName kVariableAndFlowCommands[] = {
    {"Mov", ECommand::Mov},         {"Add", ECommand::Add},     {"Sub", ECommand::Sub},
    {"Mul", ECommand::Mul},         {"Div", ECommand::Div},     {"Mod", ECommand::Mod},
    {"Inc", ECommand::Inc},         {"Dec", ECommand::Dec},     {"Rnd", ECommand::Rnd},
    {"If", ECommand::If},           {"Jump", ECommand::Jump},   {"JumpR", ECommand::JumpR},
    {"JumpClear", ECommand::JumpClear}, {"Return", ECommand::Return},
};
constexpr SCommandName kSystemCommands[] = {
    {"SceneSet", ECommand::SceneSet}, {"TitleReturn", ECommand::TitleReturn}, {"SystemIcon", ECommand::SystemIcon},
    {"WinOn", ECommand::WinOn},       {"WinOff", ECommand::WinOff},           {"DemoEnd", ECommand::DemoEnd},
    {"DemoRun", ECommand::DemoRun},   {"RkoScope", ECommand::RkoScope},
};
// Searched only when kSystemCommands has no match, so a name present in both tables would resolve
// to the entry there.
constexpr SCommandName kLateSystemCommands[] = {
    {"WebJump", ECommand::WebJump}, {"SystemR", ECommand::SystemR}, {"SystemUseCut", ECommand::SystemUseCut},
};

// Scans the table in order, ignoring case, and returns the first match, or None if there is none.
// The array reference carries the size, so a table can grow without a count to maintain.
template <size_t N>
ECommand Lookup(const SCommandName (&table)[N], const char* name)
{
    for (const SCommandName& entry : table)
        if (StrEqualNoCase(name, entry.name)) return entry.command;
    return ECommand::None;
}

// ---- variables ----

// The text an argument stands for: a text variable's text, a numeric
// variable's decimal value, else the argument itself.
std::string ArgumentText(CVariableTable& table, const char* argument)
{
    // Text variables are searched before numeric ones, so a name known to both gives the text.
    // strnlen bounds the read to the buffer in case it holds no NUL.
    if (const CTextVariable* t = table.FindText(argument)) return std::string(t->text, strnlen(t->text, sizeof t->text));
    if (const CNumberVariable* n = table.FindNumber(argument)) return std::to_string(n->value);
    return argument;
}

}  // namespace

// Splits the tag into a name and arguments, then offers them to one group after another: image,
// media, variables and flow, choice, window, system. The first group to recognise the name decides
// the yield code, so a name used by two groups belongs to the earlier one. A null tag or an
// unknown name yields 0.
LONG CGameMain::ExecCommand(const char* tag)
{
    if (!tag) return 0;
    char name[kScriptTagSize] = {};
    char args[kScriptMaxArgs][kScriptArgSize];
    LONG argc = CScriptParser::GetArgCount(tag, name, sizeof name);
    if (argc < 0) argc = 0;
    if (argc > static_cast<LONG>(kScriptMaxArgs)) argc = kScriptMaxArgs;
    // Every slot gets at least an empty string, including those past argc, so the commands below
    // can read an argument without checking that the tag supplied it.
    for (LONG i = 0; i < static_cast<LONG>(kScriptMaxArgs); ++i) {
        args[i][0] = 0;
        if (i < argc) CScriptParser::GetArgument(tag, i, args[i], kScriptArgSize);
    }
    // An out-of-range current window falls back to window 0, which keeps the m_windows index
    // further down within bounds.
    const int window = m_currentWindow >= 0 && m_currentWindow < kWindowCount ? m_currentWindow : 0;
    const DWORD noTransitions = m_options.noTransitions != 0;

    DWORD handled = 0;
    LONG yield = ExecImageCommand(name, argc, args, &handled);
    if (handled) return yield;
    yield = ExecMediaCommand(name, argc, args, &handled);
    if (handled) return yield;

    CScriptState& script = *m_script;
    CVariableTable* variables = Variables();
    const ECommand command = Lookup(kVariableAndFlowCommands, name);

    // Text forms of Mov and Add, when argument 0 names a text variable.
    if ((command == ECommand::Mov || command == ECommand::Add) && variables && variables->FindText(args[0])) {
        std::string text;
        // Add starts from the variable's present text and appends; Mov starts from an empty
        // string. Both build the result in a separate string before storing it, so a variable may
        // be its own source.
        if (command == ECommand::Add) text = ArgumentText(*variables, args[0]);
        text += ArgumentText(*variables, args[1]);
        // The table cuts the text to the variable's 255 bytes at a character boundary.
        variables->SetText(args[0], text.c_str(), 1);
        // The caption shows the text variable DATE, which this Mov may just have changed.
        if (command == ECommand::Mov) RefreshSceneCaption();
        return 0;
    }

    switch (command) {
    case ECommand::Mov:
    case ECommand::Add:
    case ECommand::Sub:
    case ECommand::Mul:
    case ECommand::Div:
    case ECommand::Mod:
    case ECommand::Inc:
    case ECommand::Dec:
    case ECommand::Rnd: {
        CNumberVariable* variable = variables ? variables->FindNumber(args[0]) : nullptr;
        // A name that is not a numeric variable makes the command a no-op.
        if (!variable) return 0;
        const LONG current = variable->value;
        const LONG v1 = script.GetArgValue(args[1]);
        LONG result = current;
        switch (command) {
        case ECommand::Mov: result = v1; break;
        case ECommand::Add: result = Wrap(static_cast<long long>(current) + v1); break;
        case ECommand::Sub: result = Wrap(static_cast<long long>(current) - v1); break;
        case ECommand::Mul: result = Wrap(static_cast<long long>(current) * v1); break;
        case ECommand::Div:
            // Division by zero leaves the variable as it was; the same goes for Mod.
            if (v1 == 0) return 0;
            result = SafeDivide(current, v1);
            break;
        case ECommand::Mod:
            if (v1 == 0) return 0;
            result = SafeRemainder(current, v1);
            break;
        case ECommand::Inc: result = Wrap(static_cast<long long>(current) + 1); break;
        case ECommand::Dec: result = Wrap(static_cast<long long>(current) - 1); break;
        case ECommand::Rnd: {
            const LONG v2 = script.GetArgValue(args[2]);
            // Both bounds are included, hence the + 1. With bounds 1 and 6 the range is 6, and a
            // draw of 13 leaves remainder 1, giving 2. The range is 0 when the upper bound is one
            // below the lower, or when the bounds span all 32-bit values; the variable then keeps
            // its value, as a remainder by 0 is undefined.
            const LONG range = Wrap(static_cast<long long>(v2) - v1 + 1);
            if (range == 0) return 0;
            result = Wrap(static_cast<long long>(v1) + SafeRemainder(GameRandom(), range));
            break;
        }
        default: break;
        }
        variables->SetNumber(args[0], result, 1);
        return 0;
    }
    case ECommand::If: {
        // A first argument ending in txt is the target file and pushes the label and the
        // conditions one place along. Otherwise the first argument is a label in the current
        // script.
        const bool withFile = HasExtension(args[0], "txt") == 1;
        const char* file = withFile ? args[0] : nullptr;
        const char* label = withFile ? args[1] : args[0];
        // Conditions and separators alternate. '|' ends a group, and any other non-empty separator
        // joins its neighbours as "and". For a=1 & b=2 | c=3 with a=0, b=2, c=3, the first
        // condition clears group, the second holds but cannot jump, '|' sets group again, and the
        // third holds at the end of the arguments, so the jump is made.
        bool group = true;
        SCondition condition;
        for (LONG i = withFile ? 2 : 1; i < argc; i += 2) {
            condition = SCondition{};
            SplitCondition(args[i], condition);
            const char* separator = i + 1 < argc ? args[i + 1] : "";
            // Without an operator the condition is false and neither operand is evaluated.
            const bool holds = condition.op[0] &&
                               Compare(condition.op, script.GetArgValue(condition.left),
                                       script.GetArgValue(condition.right));
            if (!holds) {
                group = false;
            } else if (group && (separator[0] == '|' || separator[0] == 0)) {
                if (file) script.JumpFile(file, label);
                else script.JumpLabel(label);
            }
            if (separator[0] == '|') group = true;
        }
        return 0;
    }
    case ECommand::Jump:
        script.JumpFile(args[0], args[1]);
        return 0;
    case ECommand::JumpR: {
        char from[kScriptNameSize];
        // The name and position are copied before the jump, because JumpFile can replace the
        // record they come from. Taken afterwards, they would describe the called part and Return
        // would not find the caller.
        std::memcpy(from, script.GetRecord().name, sizeof from);
        from[sizeof from - 1] = 0;
        const DWORD position = script.GetReadPosition();
        // The call is pushed only if the jump succeeded; otherwise a later Return would pop an
        // entry for a call that never happened.
        if (script.JumpFile(args[0], args[1])) CScriptParser::PushCall(script.GetRecord(), position, from);
        return 0;
    }
    case ECommand::JumpClear:
        CScriptParser::ClearCalls(script.GetRecord());
        return 0;
    case ECommand::Return: {
        char file[kScriptNameSize] = {};
        const LONG position = CScriptParser::PopCall(script.GetRecord(), file, sizeof file);
        if (position < 0) return 0;
        // An empty file name means staying in the loaded script. When there is a name, the load
        // has to come first, since the position is an offset into that script's text.
        if (file[0]) script.LoadScript(file);
        script.SetReadPosition(static_cast<DWORD>(position));
        // The choice index is recounted with the message number: left as it
        // was, the next choices would take the read flags of the called part.
        CGameApp* app = GetGameApp();
        if (app && app->IsArchiveMode() && app->GetReadTextFlags()) {
            const CScriptRecord& record = script.GetRecord();
            // A negative length is passed as 0, because cast to DWORD a -1 would become
            // 4294967295.
            app->GetReadTextFlags()->SelectScript(record.name, static_cast<DWORD>(position), record.text.data(),
                                                  static_cast<DWORD>(record.length < 0 ? 0 : record.length));
        }
        return 0;
    }
    default: break;
    }

    yield = ExecChoiceCommand(name, argc, args, &handled);
    if (handled) return yield;
    yield = ExecWindowCommand(name, argc, args, &handled);
    if (handled) return yield;

    CMessageWindow& current = m_windows[window];
    ECommand system = Lookup(kSystemCommands, name);
    if (system == ECommand::None) system = Lookup(kLateSystemCommands, name);
    switch (system) {
    case ECommand::SceneSet:
        std::memset(m_sceneCaption, 0, sizeof m_sceneCaption);
        CopyBounded(m_sceneCaption, sizeof m_sceneCaption, args[0]);
        RefreshSceneCaption();
        return 0;
    case ECommand::TitleReturn:
        // Replay mode 7 does not go through ReturnToTitle; it drops back to mode 0 instead.
        if (m_replayMode != 7) {
            ReturnToTitle();
        } else {
            SetReplayMode(0);
            RestoreSpecialSave("special.sav");
        }
        return 2;
    case ECommand::SystemIcon: {
        // Anything but ON, a missing argument included, switches the icons off.
        const DWORD on = IsKeyword(args[0], "ON") ? 1 : 0;
        m_systemIcons = on;
        SystemButtons().ShowGroup(0, on);
        return 2;
    }
    case ECommand::WinOn:
    case ECommand::WinOff:
        if (system == ECommand::WinOn) {
            current.frameHidden = 0;
            m_systemIcons = 1;
            SystemButtons().ShowGroup(0, 1);
        } else {
            current.frameHidden = 1;
            m_systemIcons = 0;
            SystemButtons().ShowGroup(0, 0);
        }
        // The ON argument asks for a fade and does not choose between showing and hiding, which
        // the command name has already settled. While skipping or with transitions disabled the
        // fade value is 0 even if ON is given.
        current.frameFade = (IsSkip() || noTransitions) ? 0 : (IsKeyword(args[0], "ON") ? 255 : 0);
        return 6;
    case ECommand::DemoEnd:
        // The return target and the saved mode are read out of m_demo, so the record may be
        // cleared only after the jump and the mode change.
        if (m_demo.returnFile[0]) script.JumpFile(m_demo.returnFile, m_demo.returnLabel);
        else script.JumpLabel(m_demo.returnLabel);
        SetReplayMode(m_demo.savedReplayMode);
        m_demo = CDemoRecord{};
        return 0;
    case ECommand::DemoRun: {
        // Two arguments are a file and a label, one is a label alone. They are only stored here as
        // the place DemoEnd will jump to; DemoRun itself does not move the script.
        const bool withFile = argc >= 2;
        m_demo = CDemoRecord{};
        m_demo.active = 1;
        m_demo.mode = 2;
        // Must be saved before SetReplayMode(6) below, or DemoEnd would restore the demo's own
        // mode.
        m_demo.savedReplayMode = m_replayMode;
        if (withFile) CopyBounded(m_demo.returnFile, sizeof m_demo.returnFile, args[0]);
        CopyBounded(m_demo.returnLabel, sizeof m_demo.returnLabel, withFile ? args[1] : args[0]);
        if (variables) {
            variables->SetNumber("g_scene_page", 0, 1);
            variables->SetNumber("g_scene_no", 0, 1);
            variables->SetNumber("g_scene_mode", 1, 1);
        }
        SetReplayMode(6);
        return 0;
    }
    case ECommand::RkoScope:
        m_letterboxOn = IsKeyword(args[0], "ON") ? 1 : 0;
        // ON as the second argument sets the opacity straight to its end value, 255 or 0. Without
        // it the opacity is left as it stands and only the on/off state changes.
        if (IsKeyword(args[1], "ON")) m_letterboxOpacity = m_letterboxOn ? 255 : 0;
        m_sceneChanged = 1;
        return 0;
    case ECommand::WebJump: {
        // A longer address is refused: a cut one would open some other page.
        static constexpr char kScheme[] = "http://";
        const size_t length = std::strlen(args[0]);
        // The scheme takes 7 characters, so an argument of 248 just fits: 7 + 248 + the NUL make
        // 256. One of 249 is refused and logged.
        if (sizeof kScheme - 1 + length >= kWebAddressSize) {
            LogError("[×]WebJumpのアドレスが長すぎます", args[0]);
            return 0;
        }
        char address[kWebAddressSize];
        // The scheme is always prefixed, so the script gives the address without it.
        std::snprintf(address, sizeof address, "%s%s", kScheme, args[0]);
        CGameApp* app = GetGameApp();
        HWND owner = app ? app->GetWindow().GetHandle() : nullptr;
        ShellExecuteA(owner, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
        return 0;
    }
    case ECommand::SystemR:
        // The stored flag is inverted: ON writes 0, anything else writes 1.
        m_systemUse[0] = IsKeyword(args[0], "ON") ? 0 : 1;
        return 0;
    case ECommand::SystemUseCut: {
        // The exact word selects entry 1; any other word selects entry 0, the one SystemR also
        // writes. The comparison is by bytes, so this literal must be in the same encoding as the
        // script text.
        const int word = std::strcmp(args[0], "ショートカット") == 0 ? 1 : 0;
        m_systemUse[word] = IsKeyword(args[1], "ON") ? 0 : 1;
        return 0;
    }
    default: break;
    }
    return 0;
}

// Sends the scene caption and the DATE text to the system buttons together, so it has to run after
// either one changes. Without a variable table the date stays empty and the caption is still set.
void CGameMain::RefreshSceneCaption()
{
    char date[kVariableTextSize] = {};
    if (CVariableTable* variables = Variables()) variables->GetText("DATE", date, sizeof date);
    SystemButtons().SetSceneCaption(m_sceneCaption, date);
}

DWORD CGameMain::RestoreSpecialSave(const char* /*fileName*/)
{
    // The save files are not built yet; until they are, the game screen
    // stays where the map script left it.
    return 0;
}
