// `Image`: a coloured picture or plain rectangle on the canvas, optionally filled only in part.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace contrail {

class Image : public ComponentOf<Image> {
  public:
    Rect rect;  // on the 1280x720 reference canvas, x right, y down
    Color color = Color::white();
    std::string picture;  // resource path without extension; empty: a plain rectangle
    // A press on it goes no further: the buttons drawn beneath it do not get it (a modal panel).
    bool blocksPresses = false;
    float cornerRadius = 0;  // canvas pixels; half the shorter side draws a disc

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1 (horizontal fill from the left). A value that is not a number is ignored.
    void setFillAmount(float v);

  private:
    float fillAmount_ = 1;
};

}  // namespace contrail
