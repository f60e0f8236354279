// Self jump.
#include "contact/check_player.h"

#include "contact/enviorment_transform.h"
#include "contact/track_tags.h"
#include "platform/physics/collider.h"

namespace contrail {

// Shifts this object along z on a solid hit, leaving x and y alone. The step is read from an
// EnviormentTransform that must sit on the same object.
void CheckPlayer::onHit(const Collision& collision) {
    if (!track::standsInForThePlane(*collision.object)) return;
    float distance = getComponent<EnviormentTransform>()->distance;
    Vec3 p = transform().position();
    transform().setPosition({p.x, p.y, p.z + distance});
}

}  // namespace contrail
