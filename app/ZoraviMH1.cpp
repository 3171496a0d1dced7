// The game program. Its command line is not read.
#include "game/GameApp.h"
#include "platform/window.h"

int main() { return WinMain(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL); }
