// Enemy projectile hits.
#include "weapons/enemy_bullet_script.h"

#include "contact/plane_detection.h"
#include "contact/track_tags.h"
#include "platform/physics/collider.h"
#include "platform/services/particle_effect.h"
#include "run/game_logic.h"
#include "run/game_manager.h"
#include "run/plane_controller.h"

namespace contrail {

void EnemyBulletScript::onOverlapBegin(Collider& other) {
    SceneObject& o = other.object();
    if (o.hasTag("Player")) {
        // With the shield or booster on, touching the plane itself does nothing; the impact comes
        // from the other branch.
        if (!PlaneDetection::Instance->shield && !GameLogic::booster) hitThePlane(o);
    } else if (track::standsInForThePlane(o)) {
        showImpact();
    }
}

void EnemyBulletScript::hitThePlane(SceneObject& plane) {
    GameManager& gm = *GameManager::Instance;
    ++gm.hits;
    PlaneDetection& detection = *plane.getComponent<PlaneDetection>();
    SceneObject& sparks = *detection.hitParticle;
    sparks.setActive(true);
    sparks.getComponent<ParticleEffect>()->play();
    // Hit 199 only sparks and hit 200 wrecks. Once `isDied` is set, later hits still count but do
    // not call `RemainingLifes` again.
    if (gm.hits >= kWreckingHits && !GameManager::isDied) {
        SceneObject& model = plane.child(0);
        model.setActive(false);
        model.child(1).setActive(true);
        detection.fire->setActive(true);
        plane.getComponent<PlaneController>()->movingSpeed = 0;
        detection.RemainingLifes();
    }
    // A hit ends the low-fuel blink: the bar goes back to its resting grey.
    GameLogic& logic = *GameLogic::Instance;
    logic.fuelFill->color = Color::grey();
    logic.Stop("BlinkFuelBar");
}

void EnemyBulletScript::showImpact() {
    // The effect is the projectile's second child, so it shows only while the projectile stays
    // active.
    SceneObject& impact = object().child(1);
    impact.setActive(true);
    impact.getComponent<ParticleEffect>()->play();
}

}  // namespace contrail
