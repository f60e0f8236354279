// On a widened-boundary zone: the plane's shield bubble or booster effect entering the zone widens
// the plane's lateral limits as the plane itself would.
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class RangeDetection : public ComponentOf<RangeDetection> {
  public:
    void onOverlapBegin(Collider& other) override;
    void onOverlapEnd(Collider& other) override;
};

}  // namespace contrail
