// What the desktop does for a window, where SDL cannot tell.
#pragma once

#include <SDL.h>

namespace contrail {

// Whether the system makes `window` fullscreen when SDL asks. On X11 that is a window manager's
// job: on a bare X server nothing happens, while SDL believes it did (and draws a picture the
// size of the display into the unchanged window). Elsewhere, true.
bool systemMakesFullscreen(SDL_Window* window);

}  // namespace contrail
