// `GameWindow`: the SDL window and its renderer, and the event pump that turns the window's
// events into input, fullscreen toggles, focus changes and quitting. Presses and releases go
// into the input like everything else; the engine's PointerClickSystem makes the clicks.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/object.h"
#include "platform/sdl/frame_pacer.h"
#include "platform/sdl/renderer.h"
#include "platform/sdl/sdl_input_source.h"

namespace contrail {

class Engine;

struct WindowOptions {
    std::string title = "Contrail";
    int width = 1280, height = 720;  // window units; the drawing is at the drawable pixel size
    bool vsync = true;
    bool fullscreen = false;  // fullscreen-desktop; F11 toggles it
    bool hidden = false;      // no window on screen (headless screenshots)
    bool software = false;    // SDL's software renderer
};

class GameWindow {
  public:
    // Opens the window and its renderer. Null, with the reason logged, when SDL cannot.
    static std::unique_ptr<GameWindow> open(const WindowOptions& options = {});
    // Whether a window would be seen. With no display SDL falls back to its offscreen driver,
    // which draws for nobody: that counts only when SDL_VIDEODRIVER asks for it.
    static bool displayAvailable();
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    SDL_Window* window() const { return window_; }
    SDL_Renderer* sdlRenderer() const { return sdlRenderer_; }
    Renderer& renderer() { return *renderer_; }
    // Install it with InputSystem::setSource; the pump feeds it.
    const std::shared_ptr<SdlInputSource>& input() const { return input_; }

    // Called when the window loses focus or the app goes to the background.
    // Called once when the window loses focus or the app goes to the background (again only
    // after focus came back).
    void setFocusLostHandler(std::function<void()> handler) { onFocusLost_ = std::move(handler); }
    // Sees every event after the window has handled it (gamepads, text input).
    void setEventListener(std::function<void(const SDL_Event&)> listener) {
        listener_ = std::move(listener);
    }

    // Handles every pending event: input for the next frame, F11, focus loss, and quit (asks
    // the engine to quit).
    void pumpEvents(Engine& engine);
    // One event, as pumpEvents does it (tests feed events straight in).
    void handleEvent(const SDL_Event& event, Engine& engine);

    void draw(const Scene& scene) {
        renderer_->draw(scene);
        drawn_ = true;
    }
    // Shows the frame and waits out the rest of its 1/60 s, unless showing it took that long
    // already (FramePacer). A window nobody sees shows only a frame that was drawn: showing an
    // undrawn one would cost the driver a copy of the whole picture for no one.
    void present();
    bool vsync() const { return vsync_; }
    // Whether anyone can see the window: not under the video drivers that show nothing
    // (offscreen, dummy). The loops draw an unseen window's frames only when they are read.
    bool seen() const { return seen_; }

    // Fullscreen-desktop. Where the system cannot do it (X11 without a window manager), the
    // window itself goes borderless over the whole display, and comes back as it was.
    void setFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    // Drawable size in pixels (larger than the window size on high-DPI screens).
    void outputSize(int& width, int& height) const;

  private:
    GameWindow() = default;
    void refreshWindowSize();
    bool setFullscreenByHand(bool on);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    std::shared_ptr<SdlInputSource> input_ = std::make_shared<SdlInputSource>();
    std::function<void()> onFocusLost_;
    std::function<void(const SDL_Event&)> listener_;
    bool focused_ = true;
    bool vsync_ = false;
    bool seen_ = true;
    bool drawn_ = false;  // since the last present
    std::unique_ptr<FramePacer> pacer_;
    bool fullscreen_ = false;
    bool byHand_ = false;  // fullscreen made by the window itself
    SDL_Rect windowed_{};  // where the window was before that
    bool ownsVideo_ = false;
    bool ownsPads_ = false;
};

}  // namespace contrail
