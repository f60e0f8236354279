// Slider: the value always stays inside the range, whichever end moves.
#include "platform/ui/slider.h"

#include <cmath>

namespace contrail {

// Keeps minimum, value and maximum in order: moving one end past the other drags that one along,
// then the value is clamped again.
void Slider::setValue(float v) {
    if (std::isnan(v)) return;
    value_ = mathf::clamp(v, min_, max_);
}

void Slider::setMinValue(float v) {
    if (std::isnan(v)) return;
    min_ = v;
    // From 0..1, a minimum of 5 gives 5..5 and value 5.
    if (max_ < min_) max_ = min_;
    value_ = mathf::clamp(value_, min_, max_);
}

void Slider::setMaxValue(float v) {
    if (std::isnan(v)) return;
    max_ = v;
    if (min_ > max_) min_ = max_;
    value_ = mathf::clamp(value_, min_, max_);
}

float Slider::normalizedValue() const {
    float range = max_ - min_;
    // Avoids dividing by zero or by an overflowed range.
    if (!(range > 0) || !std::isfinite(range)) return 0;
    return mathf::clamp01((value_ - min_) / range);
}

}  // namespace contrail
