// `Text`: a label on the canvas.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace contrail {

class Text : public ComponentOf<Text> {
  public:
    enum class Align { Left, Center, Right };

    Rect rect;  // on the 1280x720 reference canvas, x right, y down
    std::string text;
    Color color = Color::white();
    int fontSize = 24;  // in canvas pixels
    Align align = Align::Center;
};

}  // namespace contrail
