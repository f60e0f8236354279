// Game time. One frame is 1/60 s; game time advances by that times the time scale and is kept
// as a count of frame ticks, so 30 frames make exactly half a second.
#pragma once

#include <cmath>
#include <cstdint>

namespace contrail {

constexpr int kFramesPerSecond = 60;
constexpr float kFrameSeconds = 1.0f / kFramesPerSecond;

// Converts a duration to ticks. Durations that are whole ticks up to float noise (0.1 s is
// 6.0000001 ticks) count as whole, so a wait never slips a frame.
inline double secondsToTicks(double seconds) {
    double t = seconds * kFramesPerSecond;
    double r = std::round(t);
    return std::fabs(t - r) < 1e-3 ? r : t;
}

struct GameClock {
    double ticks = 0;             // game time in frame ticks (exact for time scales 0 and 1)
    float timeScale = 1;          // 0 pauses game time
    float frameTime = 0;          // game seconds of the current frame
    std::int64_t frameCount = 0;  // frames stepped, paused ones included

    double seconds() const { return ticks / kFramesPerSecond; }
};

// The running engine's clock, for behaviours.
class Time {
  public:
    static float frameTime();
    static float realFrameTime() { return kFrameSeconds; }
    static float timeScale();
    // Takes effect from the next frame's frame time on.
    static void setTimeScale(float scale);
    static double time();  // game seconds
    static std::int64_t frameCount();
};

}  // namespace contrail
