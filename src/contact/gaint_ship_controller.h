// The giant ship of its zone. The zone switches it on when the plane enters and off when the plane
// leaves; its advance and what happens at the end of the zone join with the ship's own work.
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class GaintShipController : public Behaviour<GaintShipController> {
  public:
    float hits = 0;
};

}  // namespace contrail
