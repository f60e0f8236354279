// The window manager test, on X11: a manager that follows the desktop conventions marks the
// root window with _NET_SUPPORTING_WM_CHECK. libX11 is already loaded (SDL's X11 driver uses
// it); its functions are looked up the way SDL itself does, so the game links nothing more.
#include "platform/sdl/window_manager.h"

#include <SDL_syswm.h>  // last: it brings the X11 headers and their macros

namespace contrail {

bool systemMakesFullscreen(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    void* x11 = SDL_LoadObject("libX11.so.6");
    if (!x11) return true;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using GetWindowProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                      unsigned long*, unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    auto intern = reinterpret_cast<InternAtom>(SDL_LoadFunction(x11, "XInternAtom"));
    auto property =
        reinterpret_cast<GetWindowProperty>(SDL_LoadFunction(x11, "XGetWindowProperty"));
    auto release = reinterpret_cast<Free>(SDL_LoadFunction(x11, "XFree"));
    bool found = true;  // when in doubt, leave it to SDL as before
    if (intern && property && release) {
        Display* display = info.info.x11.display;
        Atom check = intern(display, "_NET_SUPPORTING_WM_CHECK", True);
        found = false;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        if (check != 0 && property(display, DefaultRootWindow(display), check, 0, 1, False,
                                   XA_WINDOW, &type, &format, &items, &left, &data) == Success) {
            found = type == XA_WINDOW && items == 1;
        }
        if (data) release(data);
    }
    SDL_UnloadObject(x11);
    return found;
#else
    (void)window;
    return true;
#endif
}

}  // namespace contrail
