// Waiting for the browser's animation frames (the loop is suspended meanwhile, and resumed by
// the page, so it keeps its stack).
#include "platform/sdl/display_frame.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// clang-format off
EM_ASYNC_JS(void, contrail_next_animation_frame, (), {
    await new Promise(function(resolve) { requestAnimationFrame(function() { resolve(); }); });
});
// clang-format on
#endif

namespace contrail {

void waitForDisplayFrame() {
#ifdef __EMSCRIPTEN__
    contrail_next_animation_frame();
#endif
}

FramePacer::SleepUntil displayFrameSleep() {
#ifdef __EMSCRIPTEN__
    // Whole display frames: wait while the frame due is more than a quarter of a step away, so
    // that a display at 60 Hz steps every frame and one at 120 Hz every other, whatever the
    // phase of its frames against the schedule.
    return [](FramePacer::Clock::time_point until) {
        const auto slack = std::chrono::microseconds(1000000 / kFramesPerSecond / 4);
        while (FramePacer::Clock::now() < until - slack) contrail_next_animation_frame();
    };
#else
    return {};
#endif
}

}  // namespace contrail
