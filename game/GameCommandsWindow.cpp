// The message-window commands of the interpreter: the current window's frame
// and text settings, text added from variables, page ends.
#include <cstring>
#include <string>

#include "game/CommandArgs.h"
#include "game/GameApp.h"
#include "game/GameMain.h"
#include "game/ScriptParser.h"
#include "game/TextTable.h"
#include "game/Variables.h"
#include "platform/time.h"
#include "text/MessageLayout.h"

namespace {


// None is where the name lookup starts, so a name that matches no row of the table leaves it in
// place and is reported as not handled.
enum class EWindowCommand {
    None,
    Current, Image, MsgLength, DefFontColor, DefFontSize, Frame, Pos, MsgHome, Clear,
    FontColor, EndFontColor, FontSize, EndFontSize, Number, String, Rubi, Emo, Align, KW, TW,
};

struct SWindowName {
    const char* name;
    EWindowCommand command;
};
// A new command needs an enumerator, a row here and a case in the switch below. A row without a
// case would be reported as handled and still do nothing.
constexpr SWindowName kWindowCommands[] = {
    {"WinCurrent", EWindowCommand::Current},     {"WinImage", EWindowCommand::Image},
    {"WinMsgLength", EWindowCommand::MsgLength}, {"WinDefFontColor", EWindowCommand::DefFontColor},
    {"WinDefFontSize", EWindowCommand::DefFontSize}, {"WinFrame", EWindowCommand::Frame},
    {"WinPos", EWindowCommand::Pos},             {"WinMsgHome", EWindowCommand::MsgHome},
    {"WinClear", EWindowCommand::Clear},         {"WinFontColor", EWindowCommand::FontColor},
    {"/WinFontColor", EWindowCommand::EndFontColor}, {"WinFontSize", EWindowCommand::FontSize},
    {"/WinFontSize", EWindowCommand::EndFontSize}, {"WinNumber", EWindowCommand::Number},
    {"WinString", EWindowCommand::String},       {"WinRubi", EWindowCommand::Rubi},
    {"WinEmo", EWindowCommand::Emo},             {"WinAlign", EWindowCommand::Align},
    {"KW", EWindowCommand::KW},                  {"TW", EWindowCommand::TW},
};

// Text added by a command may fill the page; the layout stops at its limit.
constexpr int kAddLimit = CMessageBuffer::kMaxGlyphs;

// Gives null when there is no application, so callers test the result before they look a name up.
CVariableTable* Variables()
{
    CGameApp* app = GetGameApp();
    return app ? app->GetVariableTable() : nullptr;
}

}  // namespace

// Finds the command by name, then runs it on the current window. An unknown name and many known
// commands both return 0, so only *handled tells them apart. The count argc is read by WinClear
// alone; args must therefore have three readable entries whatever the count, since the colour
// commands and WinNumber go up to args[2].
LONG CGameMain::ExecWindowCommand(const char* name, LONG argc, const char (*args)[kScriptArgSize], DWORD* handled)
{
    EWindowCommand command = EWindowCommand::None;
    for (const SWindowName& entry : kWindowCommands)
        if (StrEqualNoCase(name, entry.name)) {
            command = entry.command;
            break;
        }
    *handled = command != EWindowCommand::None ? 1 : 0;
    if (!*handled) return 0;

    CScriptState& script = *m_script;
    auto V = [&](int n) { return script.GetArgValue(args[n]); };
    // A current window outside the range falls back to window 0, so index and window are valid in
    // the cases below.
    const int index = m_currentWindow >= 0 && m_currentWindow < kWindowCount ? m_currentWindow : 0;
    CMessageWindow& window = m_windows[index];
    CMessageLayout* layout = GetMessageLayout();

    switch (command) {
    case EWindowCommand::Current: {
        const LONG n = V(0);
        // A number out of range leaves the current window as it was. The layout is shared by the
        // windows, so it must be given the new window's area here.
        if (n >= 0 && n < kWindowCount) {
            m_currentWindow = n;
            SetLayoutArea(n);
        }
        return 6;
    }
    case EWindowCommand::Image: {
        CDirectDrawSurface& frame = m_frameSurfaces[index];
        // The old frame goes before the load, so after a failed load the surface is not still
        // showing it. SetLayoutArea has to follow the load, because it reads the size of the new
        // frame.
        frame.Release();
        CGameApp* app = GetGameApp();
        if (app && app->LoadSurfaceImage(args[0], &frame, nullptr) && frame.HasImage()) {
            SetLayoutArea(index);
            std::memset(window.frameImage, 0, sizeof window.frameImage);
            CopyBounded(window.frameImage, sizeof window.frameImage, args[0]);
        }
        return 0;
    }
    case EWindowCommand::MsgLength:
        // Sets a direction flag, not a length: ON gives 1 and another word 0. The buffer holds its
        // own copy, which must be kept equal to the window's.
        window.vertical = IsKeyword(args[0], "ON") ? 1 : 0;
        window.buffer.vertical = window.vertical;
        return 6;
    case EWindowCommand::DefFontColor:
        for (int c = 0; c < 3; ++c) {
            // The cast keeps the low eight bits, so 256 becomes 0 and -1 becomes 255. The new
            // default is also the colour in use from here on.
            window.defaultFontColor[c] = static_cast<BYTE>(V(c));
            window.fontColor[c] = window.defaultFontColor[c];
        }
        return 6;
    case EWindowCommand::DefFontSize:
        window.fontSize = window.fontSizeCopy = window.defaultFontSize = window.defaultFontSizeCopy = V(0);
        return 6;
    case EWindowCommand::Frame:
        window.frameHidden = IsKeyword(args[0], "ON") ? 0 : 1;
        // DrawWindow counts frameFade down by 50 a draw, so 255 starts a fade and 0 switches the
        // frame at once. Skipping and the no-transitions option force 0.
        window.frameFade = (IsSkip() || m_options.noTransitions != 0) ? 0 : (IsKeyword(args[1], "ON") ? 255 : 0);
        return 6;
    case EWindowCommand::Pos:
        window.frameX = V(0);
        window.frameY = V(1);
        return 6;
    case EWindowCommand::MsgHome:
        window.originX = V(0);
        window.originY = V(1);
        if (layout) layout->SetOrigin(window.originX, window.originY);
        return 6;
    case EWindowCommand::Clear: {
        // A window number out of range flushes nothing; it does not fall back to the current
        // window.
        if (argc > 0 && args[0][0]) {
            const LONG n = V(0);
            if (n >= 0 && n < kWindowCount) FlushPage(n);
        } else {
            FlushPage(index);
        }
        return 0;
    }
    case EWindowCommand::FontColor:
        for (int c = 0; c < 3; ++c) window.fontColor[c] = static_cast<BYTE>(V(c));
        return 6;
    case EWindowCommand::EndFontColor:
        // Goes back to the default, not to the colour before the last WinFontColor: changes are
        // not stacked.
        std::memcpy(window.fontColor, window.defaultFontColor, sizeof window.fontColor);
        return 6;
    case EWindowCommand::FontSize:
        window.fontSize = window.fontSizeCopy = V(0);
        return 6;
    case EWindowCommand::EndFontSize:
        window.fontSize = window.defaultFontSize;
        window.fontSizeCopy = window.defaultFontSizeCopy;
        return 6;
    case EWindowCommand::Number: {
        CVariableTable* variables = Variables();
        const CNumberVariable* variable = variables ? variables->FindNumber(args[0]) : nullptr;
        if (!variable || !layout) return 0;
        char text[64] = {};
        NumberToText(text, sizeof text, variable->value, IsKeyword(args[1], "Full") ? 1 : 0,
                     IsKeyword(args[2], "Comma") ? 1 : 0);
        layout->AddText(&window.buffer, text, kAddLimit);
        return 0;
    }
    case EWindowCommand::String: {
        CVariableTable* variables = Variables();
        if (!variables || !layout) return 0;
        // Numbers are searched first, so a name found in both tables gives the number. A name in
        // neither adds nothing.
        if (const CNumberVariable* n = variables->FindNumber(args[0])) {
            layout->AddText(&window.buffer, std::to_string(n->value).c_str(), kAddLimit);
        } else if (const CTextVariable* t = variables->FindText(args[0])) {
            // The stored text may fill its array without a terminator; strnlen bounds the read and
            // the copy ends properly for AddText.
            const std::string text(t->text, strnlen(t->text, sizeof t->text));
            layout->AddText(&window.buffer, text.c_str(), kAddLimit);
        }
        return 0;
    }
    case EWindowCommand::Rubi:
        if (layout) layout->AddRuby(&window.buffer, args[0], kAddLimit, args[1]);
        return 0;
    case EWindowCommand::Emo:
        if (layout) layout->AddIcon(&window.buffer, args[0]);
        return 0;
    case EWindowCommand::Align:
        if (std::strcmp(args[0], "左") == 0) window.alignment = 0;
        else if (std::strcmp(args[0], "中") == 0) window.alignment = 1;
        else if (std::strcmp(args[0], "右") == 0) window.alignment = 2;
        // An unknown word keeps the alignment it had, and the area is set again all the same.
        SetLayoutArea(index);
        return 0;
    case EWindowCommand::KW:
        m_clickWait = 1;
        // Noted as the wait begins: when voice wait is switched on, a page with 0 here has its
        // click wait cleared and runs on.
        m_pageVoiced = IsVoicePlaying();
        window.buffer.vertical = window.vertical;
        return 1;
    case EWindowCommand::TW:
        // A negative time would wait for weeks: it clears the wait as 0 does.
        SetTimedWait(V(0));
        return 1;
    case EWindowCommand::None: break;
    }
    return 0;
}
