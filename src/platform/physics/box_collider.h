// `BoxCollider`: a box with a centre and a size in the object's local space.
#pragma once

#include "platform/physics/collider.h"

namespace contrail {

class BoxCollider : public ComponentOf<BoxCollider, Collider> {
  public:
    Vec3 center;
    Vec3 size = Vec3::one();

    Vec3 localCenter() const override { return center; }
    Vec3 localSize() const override { return size; }
};

}  // namespace contrail
