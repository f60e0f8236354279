// World and local poses through the parent chain.
#include "platform/engine/transform.h"

#include <cstring>

#include "platform/engine/scene_object.h"

namespace contrail {

const Object* RefTraits<Transform>::owner(const Transform* t) {
    return &t->object();
}
// Gives null for a null `o` and for an Object that is not a SceneObject. The transform is a member
// of its object, so the pointer is good only as long as that object lives.
Transform* RefTraits<Transform>::fromOwner(Object* o) {
    auto* so = dynamic_cast<SceneObject*>(o);
    return so ? &so->transform() : nullptr;
}

namespace {
// A value set to exactly what is there already changes nothing: its world pose stays kept and
// the physics is not told it moved. Bits, not ==: -0 and 0 are two values here.
template <class T>
bool sameBits(const T& a, const T& b) {
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bits are the point
    return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

// Call it after the local value is written. It drops the kept world poses here and below, then
// marks the owner as moved.
void Transform::changed() {
    dropWorld();
    owner_->markMoved();
}

void Transform::workOutWorld() const {
    if (const Transform* p = parent()) {
        // The parent's pose must be current before it is read. This also means a kept pose has
        // kept poses all the way up, which dropWorld relies on.
        p->ensureWorld();
        // As the parent's transformPoint, rotation and worldScale work them out.
        worldPosition_ =
            p->worldPosition_ + p->worldRotation_ * contrail::scale(p->worldScale_, localPosition_);
        // Normalized at each level so that rounding errors don't build up down a deep chain.
        worldRotation_ = (p->worldRotation_ * localRotation_).normalized();
        // Multiplied axis by axis, whatever the local rotation: scale (2,1,1) over (3,1,1) gives
        // (6,1,1).
        worldScale_ = contrail::scale(p->worldScale_, localScale_);
    } else {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    worldKept_ = true;
    // Counts recomputations, not changes: several sets with no read between them raise it once.
    ++worldRevision_;
}

void Transform::dropWorld() {
    // A pose not kept has no kept pose below it, so the walk can stop here. Repeated sets on a
    // large subtree therefore cost little until someone reads a pose again.
    if (!worldKept_) return;
    worldKept_ = false;
    for (SceneObject* child : owner_->children()) child->transform_.dropWorld();
}

Transform* Transform::parent() const {
    SceneObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    owner_->setParent(parent ? &parent->object() : nullptr, worldPositionStays);
}

int Transform::childCount() const {
    return owner_->childCount();
}
Transform& Transform::child(int i) const {
    return owner_->child(i).transform();
}

Vec3 Transform::transformPoint(Vec3 local) const {
    ensureWorld();
    return worldPosition_ + worldRotation_ * scale(worldScale_, local);
}

// Undoes transformPoint in reverse order: position, rotation, then scale. With position (10,0,0),
// scale 2 and no rotation, world (14,0,0) gives (2,0,0). An axis of scale 0 gives 0 instead of a
// division by zero.
Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    Vec3 s = worldScale();
    Vec3 d = rotation().inverse() * (world - position());
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {safeDiv(d.x, s.x), safeDiv(d.y, s.y), safeDiv(d.z, s.z)};
}

void Transform::setPosition(Vec3 world) {
    const Transform* p = parent();
    setLocalPosition(p ? p->inverseTransformPoint(world) : world);
}

void Transform::setLocalPosition(Vec3 local) {
    if (sameBits(local, localPosition_)) return;
    localPosition_ = local;
    changed();
}

void Transform::setRotation(Quat world) {
    const Transform* p = parent();
    world = world.normalized();
    // World is parent times local, so the parent's inverse goes on the left.
    keepLocalRotation(p ? (p->rotation().inverse() * world).normalized() : world);
}

void Transform::setLocalRotation(Quat local) {
    keepLocalRotation(local.normalized());
}

// Expects a unit quaternion; both callers normalize first, so the bits compared are in the form
// that is stored.
void Transform::keepLocalRotation(Quat local) {
    if (sameBits(local, localRotation_)) return;
    localRotation_ = local;
    changed();
}

void Transform::setLocalScale(Vec3 s) {
    if (sameBits(s, localScale_)) return;
    localScale_ = s;
    changed();
}

void Transform::translate(Vec3 d, Space space) {
    // Self turns `d` by the rotation but does not scale it, so its length stays in world units.
    setPosition(position() + (space == Space::Self ? rotation() * d : d));
}

void Transform::rotate(Vec3 eulerDeg, Space space) {
    rotate(Quat::fromEuler(eulerDeg), space);
}

void Transform::rotate(Quat r, Space space) {
    if (space == Space::Self) {
        // Multiplying on the right turns about the object's own axes, on the left about the
        // world's.
        setLocalRotation(localRotation_ * r);
    } else {
        setRotation(r * rotation());
    }
}

void Transform::lookAt(Vec3 worldTarget, Vec3 worldUp) {
    Vec3 d = worldTarget - position();
    // Too short means closer than about 1e-6 units, where there is no usable direction. NaN passes
    // the first test and is caught by the second.
    if (d.sqrLength() < 1e-12f || !d.isFinite()) return;  // keep the current rotation
    setRotation(Quat::facing(d, worldUp));
}

}  // namespace contrail
