// What makes flight feel fast and hits felt, on top of the run's own behaviour: streaks that
// rush past the camera and a wider view while boosting, and a flash on an enemy the plane's
// shots strike.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/services/camera.h"
#include "platform/services/mesh_renderer.h"

namespace contrail {

// On the main camera: while the plane flies, faint streaks rush past the view (more and longer
// while boosting), and the view widens as the booster runs. Reduced motion keeps the view as it
// is and the streaks away.
class FlightFeel : public ComponentOf<FlightFeel> {
  public:
    float fieldOfView = 60;       // in cruise
    float boostFieldOfView = 70;  // while boosting
    std::vector<Ref<MeshRenderer>> streaks;
    void update() override;
    bool flying() const;

  private:
    void place(MeshRenderer& streak, float ahead);
    std::uint32_t seed_ = 12345;  // its own numbers: the run's random source is left alone
    float boost_ = 0;             // 0 in cruise, 1 boosting, eased between
};

// On an enemy: struck by the plane's shot, its model flashes bright for a moment.
class HitFlash : public ComponentOf<HitFlash> {
  public:
    static constexpr float kSeconds = 0.08f;
    Ref<SceneObject> model;
    void onOverlapBegin(Collider& other) override;
    void update() override;
    void onDisable() override;
    bool flashing() const { return left_ > 0; }

  private:
    float left_ = 0;
};

// The streaks, on the main camera's object.
FlightFeel& buildFlightFeel(Scene& s, SceneObject& camera);

}  // namespace contrail
