// `MeshRenderer`: how an object looks, for the renderer: a shape, its size and colour.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace contrail {

class MeshRenderer : public Behaviour<MeshRenderer> {
  public:
    enum class Shape { Box };

    Shape shape = Shape::Box;
    Vec3 size = Vec3::one();  // in the object's local units, before its scale
    Vec3 offset;              // of the shape's centre from the object, in local units
    Color color = Color::white();
};

}  // namespace contrail
