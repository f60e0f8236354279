// The windowed loop (fixed steps of game time, as many a frame as real time asks for, the
// window's present keeping the frames at 60 a second at most, drawn after stepping) and the
// headless loop (as fast as it can, drawing only a screenshot frame).
#include "app/windowed_loop.h"

#include <SDL.h>

#include <cmath>

#include "content/player_controls.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/step_budget.h"
#include "platform/sdl/window.h"
#include "platform/services/input.h"
#include "platform/ui/button.h"
#include "progress/stored_keys.h"

namespace contrail {

namespace {

long frameLimit(const LoopOptions& o) {
    return o.seconds > 0 ? std::lround(o.seconds * kFramesPerSecond) : -1;
}

// The stored full-screen setting and the window agree: a change in the settings reaches the
// window, and F11 (which the window handles itself) is stored.
void followFullScreen(GameWindow& window, int& applied) {
    int wanted = stored::FullScreen.get(0) != 0 ? 1 : 0;
    if (wanted != applied) {
        window.setFullscreen(wanted != 0);
    } else if (window.fullscreen() != (applied != 0)) {
        wanted = window.fullscreen() ? 1 : 0;
        stored::FullScreen.set(wanted);
    }
    applied = wanted;
}

bool screenshotDue(const Engine& engine, const LoopOptions& o) {
    return engine.clock().seconds() + 1e-9 >= std::max(0.0, o.screenshotAt);
}

}  // namespace

std::unique_ptr<GameWindow> openOffscreen(bool vsync) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    WindowOptions wo;
    wo.hidden = true;
    wo.software = true;
    wo.vsync = vsync;
    auto window = GameWindow::open(wo);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return window;
}

int runWindowed(Engine& engine, const LoopOptions& options) {
    std::unique_ptr<GameWindow> window =
        options.headless ? openOffscreen(true) : GameWindow::open(WindowOptions{});
    if (!window) return 1;
    if (auto* input = engine.system<InputSystem>())
        input->setSource(window->input());
    else
        Log::warning("No input system: the window's keys and pointer go nowhere");
    // What a finger can press: the buttons on top, and in flight FIRE and BOOST, which a
    // finger holds as their keys while another steers.
    window->input()->setTouchPlaces([&engine] {
        std::vector<SdlInputSource::TouchPlace> places;
        const Scene& scene = engine.scene();
        if (Ref<PlayerControls> controls = scene.findObjectOfType<PlayerControls>())
            for (const auto& [rect, key] : controls->heldButtonKeys())
                places.push_back({rect, key});
        for (const Button* b : Button::pressable(scene)) places.push_back({b->rect});
        return places;
    });
    window->setFocusLostHandler(options.onFocusLost);

    const long limit = frameLimit(options);
    bool shotPending = !options.screenshotFile.empty();
    int result = 0;
    long stepped = 0;
    int fullScreen = 0;
    StepBudget budget;
    while (!engine.quitRequested() && (limit < 0 || stepped < limit)) {
        window->pumpEvents(engine);
        if (!options.headless) followFullScreen(*window, fullScreen);
        // Fixed steps of 1/60 s, as many as the real time since the last frame asks for: a
        // frame that took longer than 1/60 s is made up by stepping more than once before the
        // next drawing (up to the budget's bound), so play keeps real-time speed.
        const int steps = budget.stepsDue();
        for (int i = 0; i < steps && !engine.quitRequested() && (limit < 0 || stepped < limit);
             ++i) {
            if (options.beforeFrame) options.beforeFrame();
            engine.step();
            if (options.afterFrame) options.afterFrame();
            ++stepped;
        }
        const bool shotDue = shotPending && screenshotDue(engine, options);
        // A frame nobody can see (the offscreen driver) is drawn only to be read.
        if (window->seen() || shotDue) window->draw(engine.scene());
        if (shotDue) {
            shotPending = false;
            if (!saveScreenshot(window->sdlRenderer(), options.screenshotFile)) result = 1;
        }
        window->present();
        if (options.afterPresent) options.afterPresent();
    }
    return result;
}

int runHeadless(Engine& engine, const LoopOptions& options) {
    const long limit = frameLimit(options);
    bool shotPending = !options.screenshotFile.empty();
    std::unique_ptr<GameWindow> window;
    if (shotPending) {
        window = openOffscreen(false);
        if (!window) return 1;
    }
    int result = 0;
    long stepped = 0;
    while (!engine.quitRequested() && (limit < 0 || stepped < limit)) {
        if (shotPending && screenshotDue(engine, options)) {
            window->draw(engine.scene());
            shotPending = false;
            if (!saveScreenshot(window->sdlRenderer(), options.screenshotFile)) result = 1;
            window.reset();
            if (limit < 0) break;  // the screenshot was all that was asked for
        }
        if (options.beforeFrame) options.beforeFrame();
        engine.step();
        if (options.afterFrame) options.afterFrame();
        ++stepped;
    }
    if (shotPending && screenshotDue(engine, options)) {
        window->draw(engine.scene());
        shotPending = false;
        if (!saveScreenshot(window->sdlRenderer(), options.screenshotFile)) result = 1;
    }
    if (shotPending) {
        Log::error("Screenshot: the run ended at game time " +
                   std::to_string(engine.clock().seconds()) + " s, before " +
                   std::to_string(options.screenshotAt) + " s");
        result = 1;
    }
    return result;
}

}  // namespace contrail
