// Access to the SDL windows behind window handles, for the SDL parts of the
// layer that draw into them (presentation).
#pragma once

#include <SDL.h>

#include "platform/types.h"

namespace platform::sdl {

// The SDL window of a top-level window, or null (also under headless).
SDL_Window* NativeWindow(HWND window);

}  // namespace platform::sdl
