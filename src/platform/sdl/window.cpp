// GameWindow: opening the window and its renderer, and the event pump.
#include "platform/sdl/window.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/sdl/display_frame.h"
#include "platform/sdl/quiet_stderr.h"
#include "platform/sdl/window_manager.h"

// Sanitizer builds only: the libraries SDL loads for drawing (GL, EGL and their drivers) stay
// loaded until the program ends. LeakSanitizer checks at exit, and a library unloaded by then
// leaves frames it cannot name: what the driver's globals still held would count as our leak,
// with nothing for scripts/lsan.supp to match.
#if defined(__SANITIZE_ADDRESS__)
#define CONTRAIL_KEEP_LIBRARIES_LOADED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CONTRAIL_KEEP_LIBRARIES_LOADED 1
#endif
#endif
#ifdef CONTRAIL_KEEP_LIBRARIES_LOADED
extern "C" int dlclose(void*) {
    return 0;
}
#endif

namespace contrail {

bool GameWindow::displayAvailable() {
    bool ok = false;
    {
        // A display library's own line on there being no display says less than ours will.
        QuietStderr quiet;
        ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (!ok) return false;
    const char* current = SDL_GetCurrentVideoDriver();
    std::string driver = current ? current : "";
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    std::string wanted = asked ? asked : "";
    for (char& c : wanted) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool unseen = driver == "offscreen" || driver == "dummy" || driver == "evdev";
    bool seen = !unseen || wanted.find(driver) != std::string::npos;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return seen;
}

std::unique_ptr<GameWindow> GameWindow::open(const WindowOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::error(std::string("The window cannot open: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<GameWindow> w(new GameWindow());
    w->ownsVideo_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    w->seen_ =
        !driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0);
    // Gamepads steer, fire, boost and pause, and rumble for vibration; without them, no loss.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        w->ownsPads_ = true;
    } else {
        Log::info(std::string("No gamepad support: ") + SDL_GetError());
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    w->window_ =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         std::max(1, options.width), std::max(1, options.height), flags);
    if (!w->window_) {
        Log::error(std::string("The window cannot open: ") + SDL_GetError());
        return nullptr;
    }
    // Drawing in software goes straight to the window's pixels; without this SDL would open a
    // GL context (a software one, headless) just to show them.
    if (options.software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    if (!options.software)
        w->sdlRenderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (!w->sdlRenderer_) {
        if (!options.software)
            Log::info(std::string("No accelerated renderer, drawing in software: ") +
                      SDL_GetError());
        w->sdlRenderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE | vsync);
    }
    if (!w->sdlRenderer_) {
        Log::error(std::string("The window has no renderer: ") + SDL_GetError());
        return nullptr;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(w->sdlRenderer_, &info) == 0)
        w->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    w->renderer_ = std::make_unique<Renderer>(w->sdlRenderer_);
    w->refreshWindowSize();
    // Once the window is there, so that it goes fullscreen as F11 makes it.
    if (options.fullscreen) w->setFullscreen(true);
    w->pacer_ =
        std::make_unique<FramePacer>(kFramesPerSecond, FramePacer::Now{}, displayFrameSleep());
    return w;
}

GameWindow::~GameWindow() {
    renderer_.reset();  // its textures belong to the SDL renderer
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (input_) input_->releasePads();
    if (ownsPads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GameWindow::refreshWindowSize() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    input_->setWindowSize(w, h);
}

void GameWindow::outputSize(int& width, int& height) const {
    width = height = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &width, &height);
}

void GameWindow::setFullscreen(bool on) {
    if (on == fullscreen_) return;
    if (byHand_ || (on && !systemMakesFullscreen(window_))) {
        if (!setFullscreenByHand(on)) return;
    } else if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::warning(std::string("Fullscreen cannot be changed: ") + SDL_GetError());
        return;
    }
    fullscreen_ = on;
    refreshWindowSize();
}

bool GameWindow::setFullscreenByHand(bool on) {
    if (on) {
        SDL_Rect display;
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) != 0) {
            Log::warning(std::string("Fullscreen cannot be changed: ") + SDL_GetError());
            return false;
        }
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, display.x, display.y);
        SDL_SetWindowSize(window_, display.w, display.h);
    } else {
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        SDL_SetWindowBordered(window_, SDL_TRUE);
    }
    byHand_ = on;
    return true;
}

void GameWindow::present() {
    if (seen_ || drawn_) SDL_RenderPresent(sdlRenderer_);
    drawn_ = false;
    // A browser shows the frame once the loop hands the page back (elsewhere this is nothing).
    waitForDisplayFrame();
    // Whether the present waited (vsync) or not (no vsync, the offscreen driver, software
    // drawing, a minimised window), the pacer keeps the frames at 60 a second.
    pacer_->presented();
}

void GameWindow::pumpEvents(Engine& engine) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e, engine);
}

void GameWindow::handleEvent(const SDL_Event& e, Engine& engine) {
    input_->handleEvent(e);
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            engine.requestQuit();
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) setFullscreen(!fullscreen_);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    refreshWindowSize();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                    if (focused_ && onFocusLost_) onFocusLost_();
                    focused_ = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                    focused_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            if (focused_ && onFocusLost_) onFocusLost_();
            focused_ = false;
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            focused_ = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            renderer_->clearCaches();
            break;
        default:
            break;
    }
    if (listener_) listener_(e);
}

}  // namespace contrail
