// Image: the fill amount stays in 0..1.
#include "platform/ui/image.h"

#include <cmath>

namespace contrail {

void Image::setFillAmount(float v) {
    if (std::isnan(v)) return;
    fillAmount_ = mathf::clamp01(v);
}

}  // namespace contrail
