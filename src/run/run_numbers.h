// Numbers of a run: how distances are written on the HUD, coin sums, and bars drained or
// filled a frame at a time.
#pragma once

#include <climits>
#include <string>

namespace contrail {

// "0.00": in flight ("12.34").
std::string formatDistanceFlight(float km);
// "00.0": on the run-over panel, at least two integer digits ("03.1").
std::string formatDistancePanel(float km);
inline constexpr const char* kDistanceSuffix = " km";

// Coin counters stop at the largest integer instead of wrapping round.
inline int addCoins(int balance, long long amount) {
    long long sum = static_cast<long long>(balance) + amount;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

// The plane's forward speed inside a giant ship's zone.
inline constexpr float kShipZoneSpeed = 10;

// Bars move by float steps of a frame's time, and the steps' rounding adds up: 2,400 drains of
// 1/60 leave 40 seconds of fuel at 0.0003, not 0. Within this much of an end, a bar is there,
// so 40 seconds of fuel last exactly 40 seconds.
inline constexpr float kBarStepNoise = 1e-3f;
inline bool barEmpty(float value) {
    return value <= kBarStepNoise;
}
inline bool barAt(float value, float end) {
    return end - value <= kBarStepNoise;
}

}  // namespace contrail
