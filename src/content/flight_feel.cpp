// Speed streaks, the boost's wider view and the hit flash.
#include "content/flight_feel.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/time.h"
#include "platform/physics/collider.h"
#include "progress/stored_keys.h"
#include "run/game_logic.h"
#include "run/game_manager.h"
#include "run/plane_controller.h"
#include "weapons/player_bullet_script.h"

namespace contrail {

namespace {
constexpr int kStreaks = 14;
constexpr float kReach = 70;  // how far ahead of the camera a streak starts
constexpr Color kStreak{1, 1, 1, 0.22f};
}  // namespace

bool FlightFeel::flying() const {
    PlaneController* plane = PlaneController::Instance.get();
    return plane && plane->startMoving && !GameManager::isDied && Time::timeScale() > 0;
}

void FlightFeel::place(MeshRenderer& streak, float ahead) {
    auto next = [this] {
        seed_ = seed_ * 1664525u + 1013904223u;
        return static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24);
    };
    // Around the view's edges, clear of the plane in its middle.
    const float side = next() < 0.5f ? -1.0f : 1.0f;
    const float x = side * (7 + 14 * next());
    const float y = -5 + 13 * next();
    streak.offset = {x, y, ahead};
}

void FlightFeel::update() {
    const bool still = stored::ReducedMotion.get(0) != 0;
    const bool fly = flying() && !still;
    const float target = fly && GameLogic::booster ? 1.0f : 0.0f;
    boost_ += (target - boost_) * std::min(1.0f, 4 * Time::realFrameTime());
    if (auto cam = getComponent<Camera>())
        cam->fieldOfView = fieldOfView + (boostFieldOfView - fieldOfView) * boost_;
    const float speed = PlaneController::Instance ? PlaneController::Instance->movingSpeed : 0;
    const float dt = Time::frameTime();
    for (std::size_t i = 0; i < streaks.size(); ++i) {
        MeshRenderer& s = *streaks[i];
        // Half of them only while boosting.
        const bool shown = fly && (i % 2 == 0 || boost_ > 0.5f);
        if (s.enabled() != shown) s.setEnabled(shown);
        if (!shown) continue;
        // They pass faster than the ground, as air rushing by does.
        s.offset.z -= (speed * 1.6f + 20) * dt;
        s.size.z = 2.5f + 5 * boost_;
        s.color.a = kStreak.a * (0.6f + 0.8f * boost_);
        if (s.offset.z < 1) place(s, kReach * (0.6f + 0.4f * static_cast<float>(i % 5) / 4));
    }
}

void HitFlash::onOverlapBegin(Collider& other) {
    if (!other.object().getComponent<PlayerBulletScript>() || !model) return;
    left_ = kSeconds;
    MeshRenderer::tintAll(*model, Color{3, 3, 2.6f, 1});
}

void HitFlash::update() {
    if (left_ <= 0) return;
    left_ -= Time::frameTime();
    if (left_ <= 0 && model) MeshRenderer::tintAll(*model, Color::white());
}

void HitFlash::onDisable() {
    // Shot down mid-flash: it comes back with its own colours.
    if (left_ > 0 && model) MeshRenderer::tintAll(*model, Color::white());
    left_ = 0;
}

FlightFeel& buildFlightFeel(Scene& s, SceneObject& camera) {
    auto& feel = camera.addComponent<FlightFeel>();
    if (auto cam = camera.getComponent<Camera>()) feel.fieldOfView = cam->fieldOfView;
    feel.boostFieldOfView = feel.fieldOfView + 12;
    SceneObject& holder = s.create("SpeedStreaks", &camera);
    for (int i = 0; i < kStreaks; ++i) {
        auto& m = holder.addComponent<MeshRenderer>();
        m.size = {0.06f, 0.06f, 3};
        m.color = kStreak;
        m.glows = true;
        m.offset = {0, 0, -100};  // placed when first shown
        m.setEnabled(false);
        feel.streaks.push_back(m);
    }
    return feel;
}

}  // namespace contrail
