// Rigid body plumbing: registration with the running physics, rotation through the transform.
#include "platform/physics/rigid_body.h"

#include "platform/engine/scene_object.h"
#include "platform/physics/physics.h"

namespace contrail {

RigidBody::~RigidBody() {
    // The second argument is false because a destructor cannot count on the hierarchy still being
    // whole.
    if (physics_) physics_->removeBody(*this, false);
}

Quat RigidBody::rotation() const {
    return transform().rotation();
}

void RigidBody::setRotation(Quat q) {
    transform().setRotation(q);
}

void RigidBody::moveRotation(Quat q) {
    transform().setRotation(q);
}

Vec3 RigidBody::position() const {
    return transform().position();
}

void RigidBody::wake() {
    // A body that already has a physics world is skipped, so a repeated wake adds nothing; without
    // a running physics it stays unregistered.
    if (!physics_)
        if (Physics* p = Physics::current()) p->addBody(*this);
}

void RigidBody::onDestroy() {
    if (physics_) physics_->removeBody(*this, true);
}

}  // namespace contrail
