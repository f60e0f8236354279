// `Camera`: where the scene is seen from, and how: field of view, clip distances, sky and fog.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace contrail {

class Scene;

// The view looks along the object's forward (+z), with its up (+y) up on screen and its right
// (+x) to the right.
class Camera : public ComponentOf<Camera> {
  public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 600;
    Color background = {0.53f, 0.78f, 0.94f,
                        1};                  // the sky at the horizon; far objects fade into it
    Color skyTop = {0.2f, 0.42f, 0.82f, 1};  // the sky high above, blended down to the horizon
    float fogStart = 150;                    // fog grows from here to farClip

    // The camera that draws: the first active and enabled one on an object tagged
    // "MainCamera", else the first active and enabled one; empty when there is none.
    static Ref<Camera> main();  // in the running engine's scene
    static Ref<Camera> main(const Scene& scene);
};

}  // namespace contrail
