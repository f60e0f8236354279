// Lateral limits set from a widened-boundary zone.
#include "contact/range_detection.h"

#include "contact/plane_limits.h"
#include "contact/track_tags.h"
#include "platform/physics/collider.h"
#include "run/plane_controller.h"

namespace contrail {

namespace {

// The plane controller on the entering object or its nearest ancestor that has one.
PlaneController* controllerOf(const Collider& other) {
    for (SceneObject* o = &other.object(); o; o = o->parent())
        if (auto pc = o->getComponent<PlaneController>()) return pc.get();
    return nullptr;
}

void setLimits(const Collider& other, limits::Range range) {
    if (!track::standsInForThePlane(other.object())) return;
    if (PlaneController* pc = controllerOf(other)) limits::apply(*pc, range);
}

}  // namespace

void RangeDetection::onOverlapBegin(Collider& other) {
    setLimits(other, limits::widened);
}

void RangeDetection::onOverlapEnd(Collider& other) {
    setLimits(other, limits::normal);
}

}  // namespace contrail
