// `RigidBody`: makes its object's colliders (and those of descendants without a body of their
// own) a moving body. Kinematic bodies follow their transform and are never pushed; dynamic ones
// are moved by velocity, forces, gravity and contacts, and their pose is written back.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace contrail {

class Physics;
struct ColliderEntry;

class RigidBody : public ComponentOf<RigidBody> {
  public:
    // The fields are the truth: the physics step reads them, so writing one takes effect at
    // the next step. `setKinematic` is the same as writing `isKinematic`.
    bool isKinematic = false;
    float mass = 1;
    bool useGravity = false;

    RigidBody() = default;
    // A copy keeps the fields and the velocity, not its place in the physics world.
    RigidBody(const RigidBody& o)
        : ComponentOf(o),
          isKinematic(o.isKinematic),
          mass(o.mass),
          useGravity(o.useGravity),
          velocity_(o.velocity_) {}
    ~RigidBody() override;

    void setKinematic(bool on) { isKinematic = on; }

    // A force in the continuous mode: over the next step the velocity changes by
    // force * dt / mass. Forces add up and are used up by the step.
    void addForce(Vec3 force) { force_ += force; }
    Vec3 velocity() const { return velocity_; }
    void setVelocity(Vec3 v) { velocity_ = v; }
    Vec3 angularVelocity() const { return angularVelocity_; }  // radians per second
    void setAngularVelocity(Vec3 w) { angularVelocity_ = w; }

    // The body's rotation is its object's world rotation. `moveRotation` turns it at the next
    // step (kinematic bodies sweep there, so what they touch on the way is found then).
    Quat rotation() const;
    void setRotation(Quat q);
    void moveRotation(Quat q);
    Vec3 position() const;

    void wake() override;
    void onDestroy() override;

  private:
    friend class Physics;
    Physics* physics_ = nullptr;
    int index_ = -1;  // place in the physics world's body list
    Vec3 velocity_;
    Vec3 angularVelocity_;
    Vec3 force_;
    // What the physics world last applied or wrote, to tell its own changes from the game's.
    bool appliedKinematic_ = false;
    float appliedMass_ = 0;
    bool poseWritten_ = false;
    Vec3 writtenPosition_;
    Quat writtenRotation_;
    ColliderEntry* driver_ = nullptr;  // the solid collider that carries a dynamic body
};

}  // namespace contrail
