// The giant ship of its zone. The zone switches it on when the plane enters and off when the plane
// leaves; while on, it advances along its own forward axis, and reaching the end of the zone
// before the plane brings it down wrecks the plane and ends the run.
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail {

class GaintShipController : public ComponentOf<GaintShipController> {
  public:
    float speed = 0;  // world units a second
    float hits = 0;   // player hits taken since the ship last went down
    bool stop = false;
    int totalHits = 0;

    void start() override;
    void update() override;
    void onOverlapBegin(Collider& other) override;

  private:
    void reachTheEnd();
};

}  // namespace contrail
