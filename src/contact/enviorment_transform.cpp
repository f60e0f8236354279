// Tile leapfrogging.
#include "contact/enviorment_transform.h"

#include "contact/track_tags.h"
#include "platform/physics/box_collider.h"

namespace contrail {

namespace {
// Carries the parent tile forward on either a trigger overlap or a solid hit. The overlap path
// also turns its own box off and lets a named timer turn it on again.
void moveAhead(SceneObject& o, float distance) {
    Vec3 p = o.transform().position();
    o.transform().setPosition({p.x, p.y, p.z + distance});
}
}  // namespace

void EnviormentTransform::onOverlapBegin(Collider& other) {
    const SceneObject& o = other.object();
    bool plane = o.hasTag("Player") && !once;
    if (plane || track::standsInForThePlane(o)) {
        if (SceneObject* tile = object().parent()) moveAhead(*tile, distance);
        // With the box off, the same pass cannot begin a second overlap and move the tile twice.
        getComponent<BoxCollider>()->setEnabled(false);
    }
    // Whatever entered, the trigger is back on a second later.
    callLater("EnableCOllider", 1.0f, [this] { EnableCOllider(); });
}

void EnviormentTransform::onHit(const Collision& collision) {
    if (!track::standsInForThePlane(*collision.object)) return;
    // Unlike an overlap, a hit leaves the box enabled.
    if (SceneObject* tile = object().parent()) moveAhead(*tile, distance);
}

void EnviormentTransform::EnableCOllider() {
    getComponent<BoxCollider>()->setEnabled(true);
}

}  // namespace contrail
