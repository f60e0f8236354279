// The present schedule.
#include "platform/sdl/frame_pacer.h"

#include <algorithm>
#include <thread>

namespace contrail {

FramePacer::FramePacer(int framesPerSecond, Now now, SleepUntil sleepUntil)
    : rate_(std::max(1, framesPerSecond)),
      now_(now ? std::move(now) : Now([] { return Clock::now(); })),
      sleepUntil_(sleepUntil ? std::move(sleepUntil) : SleepUntil([](Clock::time_point t) {
          std::this_thread::sleep_until(t);
      })),
      origin_(now_()) {}

FramePacer::Clock::duration FramePacer::period() const {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(1000000000 / rate_));
}

// Frame n of the schedule starts n/rate seconds after its origin, to the nanosecond: no
// rounding adds up.
FramePacer::Clock::time_point FramePacer::due(std::int64_t frame) const {
    return origin_ + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::nanoseconds(frame * 1000000000 / rate_));
}

void FramePacer::presented() {
    ++frames_;
    Clock::time_point next = due(frames_);
    Clock::time_point now = now_();
    if (now >= due(frames_ + kCatchUp)) {
        // A stall: the schedule starts again from now, with no rush of frames after it.
        origin_ = now;
        frames_ = 0;
        return;
    }
    // A present that waited for the display has used its frame already; one a little late is
    // followed at once by the next, which wins the time back.
    if (now < next) sleepUntil_(next);
}

}  // namespace contrail
