// Position, rotation and scale of a scene object, relative to its parent.
#pragma once

#include <cstdint>

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace contrail {

class SceneObject;

enum class Space { Self, World };

class Transform {
  public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& object() const { return *owner_; }

    Vec3 position() const {
        ensureWorld();
        return worldPosition_;
    }
    void setPosition(Vec3 world);
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 local);

    Quat rotation() const {
        ensureWorld();
        return worldRotation_;
    }
    void setRotation(Quat world);
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat local);

    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 deg) { setRotation(Quat::fromEuler(deg)); }
    Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vec3 deg) { setLocalRotation(Quat::fromEuler(deg)); }

    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s);
    Vec3 worldScale() const {
        ensureWorld();
        return worldScale_;
    }

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    // Moves by `d`, read in this object's own axes (Self) or in world axes.
    void translate(Vec3 d, Space space = Space::Self);
    // Turns by Euler angles in degrees, about own axes (Self) or world axes.
    void rotate(Vec3 eulerDeg, Space space = Space::Self);
    // Turns by `turn` (a unit quaternion), as above.
    void rotate(Quat turn, Space space = Space::Self);
    // Turns the forward axis towards a world point. A point at the object's own position
    // leaves the rotation as it is.
    void lookAt(Vec3 worldTarget, Vec3 worldUp = Vec3::up());
    void lookAt(const Transform& target, Vec3 worldUp = Vec3::up()) {
        lookAt(target.position(), worldUp);
    }

    Transform* parent() const;
    void setParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    // Throws std::out_of_range when there is no child `i`.
    Transform& child(int i) const;

    // A number that changes whenever the world pose is worked out again (this transform or
    // one above it changed): what is made of the world pose alone can be kept while it stays.
    std::uint64_t worldRevision() const {
        ensureWorld();
        return worldRevision_;
    }

    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 transformDirection(Vec3 local) const { return rotation() * local; }

  private:
    friend class SceneObject;
    friend class Scene;
    void changed();
    void keepLocalRotation(Quat unit);
    // The world pose is worked out once and kept until this transform or one above it changes
    // (a deep object's position would otherwise walk its parents for each of position,
    // rotation and scale, at every level). A kept pose below means a kept pose above, so a
    // change stops going down where it finds one already dropped.
    void ensureWorld() const {
        if (!worldKept_) workOutWorld();
    }
    void workOutWorld() const;
    void dropWorld();

    SceneObject* owner_;
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_ = Vec3::one();
    mutable bool worldKept_ = false;
    mutable Vec3 worldPosition_;
    mutable Quat worldRotation_;
    mutable Vec3 worldScale_;
    mutable std::uint64_t worldRevision_ = 0;
};

// A transform lives and dies with its scene object.
template <>
struct RefTraits<Transform> {
    static const Object* owner(const Transform* t);
    static Transform* fromOwner(Object* o);
};

}  // namespace contrail
