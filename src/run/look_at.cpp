// Facing the plane.
#include "run/look_at.h"

#include "platform/engine/engine.h"

namespace contrail {

void LookAt::start() {
    player = findWithTag("Player");
}

void LookAt::update() {
    transform().lookAt(player->transform().position());
}

}  // namespace contrail
