// How distances and coin counts are written on the HUD.
#pragma once

#include <climits>
#include <string>

namespace contrail {

// "0.00": in flight ("12.34").
std::string formatDistanceFlight(float km);
// "00.0": on the run-over panel, at least two integer digits ("03.1").
std::string formatDistancePanel(float km);
inline constexpr const char* kDistanceSuffix = " km/h";

// Coin counters stop at the largest integer instead of wrapping round.
inline int addCoins(int balance, long long amount) {
    long long sum = static_cast<long long>(balance) + amount;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

}  // namespace contrail
