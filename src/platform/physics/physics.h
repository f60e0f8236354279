// `Physics`: the engine system that steps colliders and rigid bodies over Bullet, buffers the
// contacts it finds and hands them to the components' trigger and collision hooks after the
// step; ray casts with a layer mask. Layers are `SceneObject::layer()` (0..31); a mask is an
// int whose bit n stands for layer n.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/engine/engine.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

namespace contrail {

namespace Layers {
constexpr int Default = 0;
constexpr int Count = 32;
constexpr int None = 0;
constexpr int All = -1;
constexpr int mask(int layer) {
    return static_cast<int>(1u << layer);
}
template <class... L>
constexpr int mask(int first, L... rest) {
    return mask(first) | mask(rest...);
}
}  // namespace Layers

struct RaycastHit {
    float distance = 0;
    Vec3 point;
    Vec3 normal;
    Collider* collider = nullptr;
};

// Counts of the last step, for tests and benchmarks.
struct PhysicsStats {
    std::size_t colliders = 0;      // in the world (participating or filtered out)
    std::size_t refreshed = 0;      // colliders whose pose or shape was pushed this step
    std::size_t pairs = 0;          // broadphase pairs
    std::size_t contacts = 0;       // exact overlaps reported (at least one side a body)
    std::size_t events = 0;         // hooks events buffered this step
    std::size_t dynamicBodies = 0;  // dynamic bodies integrated this step
    std::size_t velocities = 0;     // kinematic movers' velocities worked out for the solver
    std::uint64_t steps = 0;
};

class Physics : public EngineSystem {
  public:
    Physics();
    ~Physics() override;
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // The physics of the running engine (the last one made that still lives); null when none.
    static Physics* current();

    // The first collider hit along the ray within `maxDistance`, among colliders whose object's
    // layer is in `layerMask`. False (and `hit` untouched) when nothing is hit or there is no
    // physics.
    static bool raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                        RaycastHit* hit = nullptr);
    bool cast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
              RaycastHit* hit = nullptr);

    // Whether rays hit trigger colliders (they do by default).
    bool raysHitTriggers = true;
    Vec3 gravity{0, -9.81f, 0};  // for bodies with useGravity

    void physicsStep(float dt) override;

    const PhysicsStats& stats() const { return stats_; }

  private:
    friend class Collider;
    friend class RigidBody;
    struct Impl;

    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void colliderEnabled(Collider& c);
    void colliderDisabled(Collider& c);
    void markDirty(ColliderEntry& e);
    void addBody(RigidBody& b);
    // From the destroy hook the hierarchy is whole and only its colliders are looked at;
    // from a destructor every collider is.
    void removeBody(RigidBody& b, bool hierarchyIntact);

    static inline Physics* current_ = nullptr;
    Physics* previous_ = nullptr;
    std::unique_ptr<Impl> impl_;
    PhysicsStats stats_;
    std::uint64_t steps_ = 0;
};

}  // namespace contrail
