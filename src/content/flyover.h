// A plane flying low over the green, drawn by the game's own renderer behind the splash card and
// the main menu. Nothing in it takes part in a run: no colliders, no behaviours of the game,
// and no draw on the random source.
#pragma once

#include "content/plane_paint.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"

namespace contrail {

class Flyover : public ComponentOf<Flyover> {
  public:
    Ref<SceneObject> plane;   // banks and bobs gently where it is
    Ref<SceneObject> ground;  // the tiles and trees, moved back under the plane
    float speed = 26;         // units a second the ground passes
    float loop = 160;         // the ground repeats itself after this far
    Vec3 planeAt;             // where the plane bobs about
    void update() override;

  private:
    float travelled_ = 0;
    float clock_ = 0;
};

struct FlyoverView {
    Vec3 camera{0, 0, 0};
    Vec3 cameraAngles{0, 0, 0};  // degrees
    Vec3 plane{0, 6, 0};
    float planeTurn = 0;  // degrees about the vertical
};

// The camera (tagged "MainCamera"), the ground and the plane in `paint`.
Flyover& buildFlyover(Scene& s, const PlanePaint& paint, const FlyoverView& view);

}  // namespace contrail
