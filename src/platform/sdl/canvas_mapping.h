// How the 1280x720 canvas of the UI sits in an output of any size: scaled uniformly to fit and
// centred (letterboxed), so text and buttons keep their shape. The renderer and the input
// source both use it, so a press lands on the widget drawn under it.
#pragma once

#include <algorithm>

namespace contrail {

constexpr float kCanvasWidth = 1280;
constexpr float kCanvasHeight = 720;

struct CanvasMapping {
    float scale = 1;                 // output units per canvas pixel
    float offsetX = 0, offsetY = 0;  // where the canvas's top-left corner lies in the output

    // The mapping for an output `width` x `height` (pixels for drawing, window units for input).
    static CanvasMapping fit(float width, float height) {
        CanvasMapping m;
        if (width <= 0 || height <= 0) return m;
        m.scale = std::min(width / kCanvasWidth, height / kCanvasHeight);
        m.offsetX = (width - kCanvasWidth * m.scale) * 0.5f;
        m.offsetY = (height - kCanvasHeight * m.scale) * 0.5f;
        return m;
    }
    float toOutputX(float canvasX) const { return offsetX + canvasX * scale; }
    float toOutputY(float canvasY) const { return offsetY + canvasY * scale; }
    float toCanvasX(float outputX) const { return (outputX - offsetX) / scale; }
    float toCanvasY(float outputY) const { return (outputY - offsetY) / scale; }
};

}  // namespace contrail
