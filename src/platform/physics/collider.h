// `Collider`: the base of every collider (trigger or solid, enabled flag from Component), and
// `Collision`, what a solid contact tells each side about the other.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace contrail {

class Physics;
class RigidBody;
class SceneObject;
struct ColliderEntry;

// An axis-aligned box in world space.
struct Bounds {
    Vec3 min, max;
    bool intersects(const Bounds& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y &&
               min.z <= o.max.z && o.min.z <= max.z;
    }
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
};

// What one side of a solid contact learns about the other side.
struct Collision {
    Collider* collider = nullptr;   // the other collider
    SceneObject* object = nullptr;  // the other collider's object
    RigidBody* body = nullptr;      // the rigid body the other collider belongs to, if any
    Vec3 point;                     // a contact point, world space
    Vec3 normal;                    // contact normal, pointing from the other side to this one
};

// A collider takes part in physics while it is enabled and its object is active in the
// hierarchy. It registers with the running `Physics` when it wakes and leaves it when destroyed;
// switching it (or its object) off and on only filters it out and back in.
//
// Changes to the shape fields (centre, size, isTrigger) are picked up when the object next
// moves, when the collider is next enabled, or at once through `refresh()`.
class Collider : public Component {
  public:
    bool isTrigger = false;

    Collider() = default;
    // A copy keeps the fields only; it registers when it wakes.
    Collider(const Collider& o) : Component(o), isTrigger(o.isTrigger) {}
    ~Collider() override;

    // The rigid body on this object, else on the nearest ancestor; empty when none.
    Ref<RigidBody> attachedRigidbody() const;
    // World-space bounds of the shape as the transform has it now.
    Bounds bounds() const;
    // Takes part in detection now (registered, enabled, object active).
    bool participating() const;
    // Re-reads the shape fields at the next step even when the object does not move.
    void refresh();

    // The shape as a box in the object's local space (before the object's scale).
    virtual Vec3 localCenter() const = 0;
    virtual Vec3 localSize() const = 0;

    void wake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    friend class Physics;
    Physics* physics_ = nullptr;
    ColliderEntry* entry_ = nullptr;
};

}  // namespace contrail
