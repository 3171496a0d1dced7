// What the command handlers read of a tag: its arguments as text, their
// values, and the keywords they test.
#pragma once

#include <cstdlib>

#include "game/GameMain.h"
#include "game/ScriptParser.h"

// A keyword ("ON", "OFF", "Now" ...) is the whole argument, in any case.
inline bool IsKeyword(const char* argument, const char* keyword) { return StrEqualNoCase(argument, keyword) != 0; }

class CCommandArgs {
public:
    CCommandArgs(CGameMain& game, LONG argc, const char (*args)[kScriptArgSize])
        : m_game(game), m_argc(argc), m_args(args)
    {
    }
    // Argument i, "" when absent.
    const char* A(LONG i) const { return m_args && i >= 0 && i < m_argc ? m_args[i] : ""; }
    // Its value: a numeric variable's, else the leading decimal integer.
    LONG V(LONG i) const { return m_game.m_script ? m_game.m_script->GetArgValue(A(i)) : std::atoi(A(i)); }
    bool On(LONG i) const { return IsKeyword(A(i), "ON"); }
    LONG Count() const { return m_argc; }

    CGameMain& m_game;

private:
    LONG m_argc;
    const char (*m_args)[kScriptArgSize];
};
