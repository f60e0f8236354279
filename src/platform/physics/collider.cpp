// Collider plumbing: registration with the running physics, enable and disable, bounds.
#include "platform/physics/collider.h"

#include <cmath>

#include "platform/engine/scene_object.h"
#include "platform/physics/collider_entry.h"
#include "platform/physics/physics.h"

namespace contrail {

// Ties a collider's life to the running physics: waking registers it, enabling and disabling
// switch its participation, and destruction removes it. Removal clears physics_, so onDestroy
// followed by this destructor removes it only once.
Collider::~Collider() {
    if (physics_) physics_->removeCollider(*this);
}

Ref<RigidBody> Collider::attachedRigidbody() const {
    return object().getComponentInParent<RigidBody>();
}

Bounds Collider::bounds() const {
    const Transform& t = transform();
    Vec3 s = t.worldScale();
    Vec3 half = scale(localSize(), s) * 0.5f;
    // A negative scale would otherwise put min above max.
    half = {std::abs(half.x), std::abs(half.y), std::abs(half.z)};
    Quat r = t.rotation();
    Vec3 c = t.position() + r * scale(localCenter(), s);
    Vec3 ax = r * Vec3::right(), ay = r * Vec3::up(), az = r * Vec3::forward();
    // Each world extent sums the half sizes projected on that axis: half (2, 1, 1) turned 90
    // degrees about up gives (1, 1, 2).
    Vec3 e{std::abs(ax.x) * half.x + std::abs(ay.x) * half.y + std::abs(az.x) * half.z,
           std::abs(ax.y) * half.x + std::abs(ay.y) * half.y + std::abs(az.y) * half.z,
           std::abs(ax.z) * half.x + std::abs(ay.z) * half.y + std::abs(az.z) * half.z};
    return {c - e, c + e};
}

bool Collider::participating() const {
    return entry_ && entry_->participating;
}

void Collider::refresh() {
    if (physics_ && entry_) physics_->markDirty(*entry_);
}

void Collider::wake() {
    if (!physics_)
        if (Physics* p = Physics::current()) p->addCollider(*this);
}

void Collider::onEnable() {
    // Physics may not have existed at wake, so registration is tried again before enabling.
    if (!physics_) wake();
    if (physics_) physics_->colliderEnabled(*this);
}

void Collider::onDisable() {
    if (physics_) physics_->colliderDisabled(*this);
}

void Collider::onDestroy() {
    if (physics_) physics_->removeCollider(*this);
}

}  // namespace contrail
