// Lateral limits set from a widened-boundary zone.
#include "contact/range_detection.h"

#include <algorithm>

#include "contact/plane_limits.h"
#include "contact/track_tags.h"
#include "platform/physics/collider.h"
#include "run/plane_controller.h"

namespace contrail {

namespace {

// The plane controller on the entering object or its nearest ancestor that has one.
Ref<PlaneController> controllerOf(const Collider& other) {
    for (SceneObject* o = &other.object(); o; o = o->parent())
        if (auto pc = o->getComponent<PlaneController>()) return pc;
    return {};
}

}  // namespace

// Room for a plane's three parts, before the run: a frame in flight allocates nothing.
void RangeDetection::start() {
    inside_.reserve(4);
    gone_.reserve(4);
}

void RangeDetection::onOverlapBegin(Collider& other) {
    if (!track::isThePlane(other.object())) return;
    Ref<PlaneController> plane = controllerOf(other);
    if (!plane) return;
    auto same = [&](const Inside& i) { return i.collider.get() == &other; };
    if (std::none_of(inside_.begin(), inside_.end(), same)) inside_.push_back({other, plane});
    // The plane itself is held wide by its own contact rules.
    if (track::standsInForThePlane(other.object())) limits::apply(*plane, limits::widened);
}

void RangeDetection::onOverlapEnd(Collider& other) {
    if (!track::isThePlane(other.object())) return;
    std::erase_if(inside_, [&](const Inside& i) { return i.collider.get() == &other; });
    if (track::standsInForThePlane(other.object())) letGo(controllerOf(other));
}

void RangeDetection::update() {
    gone_.clear();
    std::erase_if(inside_, [&](const Inside& i) {
        if (i.collider && i.collider->participating()) return false;
        gone_.push_back(i.plane);
        return true;
    });
    for (auto& plane : gone_) letGo(plane);
}

void RangeDetection::letGo(const Ref<PlaneController>& plane) {
    if (!plane) return;
    for (const Inside& i : inside_)
        if (i.plane == plane && i.collider && i.collider->participating()) return;
    limits::apply(*plane, limits::normal);
}

}  // namespace contrail
