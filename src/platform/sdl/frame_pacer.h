// `FramePacer`: keeps a window's presents at a steady rate, whatever the driver does. Some
// presents wait for the display (vsync), some return at once (the offscreen driver, SDL's
// software renderer, a minimised window), and a renderer's vsync flag does not tell which; so
// each present is measured, and the rest of its frame slept out only where the present did not
// already take it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/engine/time.h"

namespace contrail {

class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    using SleepUntil = std::function<void(Clock::time_point)>;

    // The real clock and a real sleep; tests hand in their own.
    explicit FramePacer(int framesPerSecond = kFramesPerSecond, Now now = {},
                        SleepUntil sleepUntil = {});

    // Right after a present: waits until the next frame is due to start. Frames start on a
    // fixed schedule from the pacer's making, so a sleep that overshoots, or a frame or two that
    // run late, are made up by the frames after them and the rate does not drift; a frame
    // `kCatchUp` frames late or more (a stall) starts the schedule afresh from now, so the frames
    // after it are not hurried.
    static constexpr int kCatchUp = 3;
    void presented();

    Clock::duration period() const;

  private:
    Clock::time_point due(std::int64_t frame) const;

    int rate_;
    Now now_;
    SleepUntil sleepUntil_;
    Clock::time_point origin_;  // when frame 0 of the schedule started
    std::int64_t frames_ = 0;   // frames presented since
};

}  // namespace contrail
