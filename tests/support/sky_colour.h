// What the sky looks like in a screenshot: a blend from the camera's sky high up to its
// horizon colour, so open sky is told from anything drawn over it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/services/camera.h"

namespace contrail::test {

inline bool looksLikeSky(int r, int g, int b) {
    Camera sky;
    auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    int r0 = byte(sky.skyTop.r), g0 = byte(sky.skyTop.g), b0 = byte(sky.skyTop.b);
    int r1 = byte(sky.background.r), g1 = byte(sky.background.g), b1 = byte(sky.background.b);
    // Where along the blend the green says the pixel is; then red and blue must agree.
    float t = std::clamp(static_cast<float>(g - g0) / static_cast<float>(g1 - g0), 0.0f, 1.0f);
    auto at = [t](int a, int b) { return static_cast<float>(a) + (b - a) * t; };
    return std::abs(static_cast<float>(r) - at(r0, r1)) < 12 &&
           std::abs(static_cast<float>(g) - at(g0, g1)) < 12 &&
           std::abs(static_cast<float>(b) - at(b0, b1)) < 12;
}

}  // namespace contrail::test
