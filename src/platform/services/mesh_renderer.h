// `MeshRenderer`: how an object looks, for the renderer: a shape, its size, its colour and the
// material colour that tints it.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/scene_object.h"

namespace contrail {

class MeshRenderer : public ComponentOf<MeshRenderer> {
  public:
    // Each fills the box of `size`: a wedge is full height at its back (-z) and sharp at its
    // front (+z), a pyramid stands on its base with its tip up (+y), a diamond has a corner at
    // the middle of each face of the box.
    enum class Shape { Box, Wedge, Pyramid, Diamond };

    Shape shape = Shape::Box;
    Vec3 size = Vec3::one();       // in the object's local units, before its scale
    Vec3 offset;                   // of the shape's centre from the object, in local units
    Quat turn = Quat::identity();  // of the shape about its centre, in the object's frame
    Color color = Color::white();
    // Drawn at full brightness whatever the light (shots, flames, lamps); fog still fades it.
    bool glows = false;
    // The material's colour, multiplied into `color`: white leaves the shape as it is, black
    // draws it black (the respawn blink).
    Color material = Color::white();

    Color drawnColor() const {
        return {color.r * material.r, color.g * material.g, color.b * material.b,
                color.a * material.a};
    }

    // Sets the material of every renderer of a model: its own and its descendants', hidden ones
    // too, so a model of many parts blinks and flashes as one.
    static void tintAll(SceneObject& model, Color material) {
        model.forEachComponent<MeshRenderer>([&](MeshRenderer& m) { m.material = material; });
        for (SceneObject* part : model.children()) tintAll(*part, material);
    }
};

}  // namespace contrail
