// `Shadow`: a soft dark patch on the ground under an object, so its height and place over the
// ground read at a glance.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace contrail {

class Shadow : public ComponentOf<Shadow> {
  public:
    float width = 4;         // across the object (its x), world units
    float length = 4;        // along it (its z)
    float darkness = 0.35f;  // 0: none, 1: black at its middle
    float groundHeight = 0;  // where the ground is
};

}  // namespace contrail
