// The physics world's record of one collider: its Bullet object and shape and what was last
// pushed to them. Internal to the physics folder.
#pragma once

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>

#include "platform/engine/math.h"

namespace contrail {

class Collider;
class SceneObject;
class RigidBody;

enum class ColliderKind : std::uint8_t {
    None,       // not set up yet, or filtered out
    Static,     // no rigid body: follows its transform, never moves by itself
    Kinematic,  // belongs to a kinematic body, or rides along with a dynamic one
    Driver,     // the solid collider that carries a dynamic body
};

struct ColliderEntry {
    Collider* owner = nullptr;
    const SceneObject* object_ = nullptr;  // the owner's object, a key only
    ColliderEntry* nextOnObject = nullptr;
    std::uint64_t id = 0;  // creation order: contacts are reported in a stable order
    std::unique_ptr<btRigidBody> object;
    std::unique_ptr<btBoxShape> shape;
    Vec3 half{-1, -1, -1};
    Vec3 offset;        // scaled centre, in the object's axes
    btVector3 boxHalf;  // the shape's half extents as it reads them (margin included)
    RigidBody* body = nullptr;
    ColliderKind kind = ColliderKind::None;
    bool trigger = false;
    bool participating = false;
    bool inWorld = false;            // has joined the world (it is set up, whatever its kind)
    bool inTree = false;             // in Bullet's broadphase: static colliders only
    std::uint64_t joined = 0;        // order of joining: which side of a pair is Bullet's first
    std::uint64_t movedIn = 0;       // the period between velocity phases it last moved in
    std::uint64_t velocityStep = 0;  // the step its kinematic velocity was last worked out in
    btVector3 lo, hi;                // a mover's bounds as it stands, padded as Bullet pads them
    std::size_t index = 0;           // in the world's entry list
    std::ptrdiff_t pending = -1;     // slot in the list waiting to be added
    std::ptrdiff_t dirty = -1;       // slot in the list to refresh
    std::ptrdiff_t mover = -1;       // slot in the list of movers (colliders with a body)
    // A static that moves step after step (an enemy sliding, an asteroid turning) is loose: out
    // of the tree, swept with the movers, until it has stood still a while.
    bool loose = false;
    std::uint64_t movedAt = 0;  // the step of its last move, for a static
};

}  // namespace contrail
