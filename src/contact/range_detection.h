// On a widened-boundary zone: the plane's shield bubble or booster effect entering the zone widens
// the plane's lateral limits as the plane itself would.
#pragma once

#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/physics/collider.h"
#include "run/plane_controller.h"

namespace contrail {

class RangeDetection : public ComponentOf<RangeDetection> {
  public:
    void start() override;
    void onOverlapBegin(Collider& other) override;
    void onOverlapEnd(Collider& other) override;
    // A collider switched off sends no exit: what of the plane has gone that way is let go here.
    void update() override;

  private:
    // What of a plane is in the zone: its own collider, its shield bubble, its booster effect.
    struct Inside {
        Ref<Collider> collider;
        Ref<PlaneController> plane;
    };
    std::vector<Inside> inside_;
    std::vector<Ref<PlaneController>> gone_;  // update's list, kept for its room

    // A stand-in has left: the normal width again, unless something of its plane is still in.
    void letGo(const Ref<PlaneController>& plane);
};

}  // namespace contrail
