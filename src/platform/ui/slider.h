// `Slider`: a bar with a value between a minimum and a maximum (fuel, distance, upgrades).
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace contrail {

class Slider : public ComponentOf<Slider> {
  public:
    Rect rect;  // on the 1280x720 reference canvas, x right, y down
    Color fillColor = Color::green();
    Color backColor = Color::grey();

    float value() const { return value_; }
    // Clamped into [min, max]. A value that is not a number is ignored.
    void setValue(float v);
    float minValue() const { return min_; }
    // Re-clamps the value. A minimum above the maximum raises the maximum with it.
    void setMinValue(float v);
    float maxValue() const { return max_; }
    // Re-clamps the value. A maximum below the minimum lowers the minimum with it.
    void setMaxValue(float v);
    // Where the value sits between min and max, 0..1 (0 when the range is empty).
    float normalizedValue() const;

  private:
    float min_ = 0;
    float max_ = 1;
    float value_ = 0;
};

}  // namespace contrail
