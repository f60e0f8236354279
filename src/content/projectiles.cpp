// The projectile templates. They live under an inactive holder, so only their copies fly.
#include "content/projectiles.h"

#include "content/scene_kit.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/mesh_renderer.h"
#include "weapons/bullet_destroy_script.h"
#include "weapons/bullet_move.h"
#include "weapons/enemy_bullet_move.h"
#include "weapons/enemy_bullet_script.h"
#include "weapons/player_bullet_script.h"

namespace contrail {

namespace {

constexpr Color kEnemyShot{1.0f, 0.25f, 0.2f};

SceneObject& projectile(Scene& scene, SceneObject* parent, const char* name, Color color) {
    SceneObject& p = scene.create(name, parent);
    auto& collider = p.addComponent<BoxCollider>();
    collider.isTrigger = true;
    collider.size = {0.4f, 0.4f, 1.2f};
    p.addComponent<RigidBody>().isKinematic = true;
    // Bright and big enough to follow at a glance, whatever the collider's size.
    auto& look = p.addComponent<MeshRenderer>();
    look.size = {0.45f, 0.45f, 2.2f};
    look.color = color;
    look.glows = true;
    return p;
}

// What makes a projectile an enemy's: the hit rules, a bright core (child 0) and the impact
// burst on a shield or booster (child 1, inactive until it first plays).
void enemyHits(Scene& scene, SceneObject& p) {
    p.addComponent<EnemyBulletScript>();
    // A red glow about a white-hot core.
    auto look = p.getComponent<MeshRenderer>();
    look->size = {0.6f, 0.6f, 1.6f};
    look->color.a = 0.6f;
    auto& core = scene.create("Core", &p).addComponent<MeshRenderer>();
    core.size = {0.25f, 0.25f, 1.0f};
    core.color = Color{1.0f, 0.9f, 0.7f};
    core.glows = true;
    SceneObject& impact = scene.create("Impact", &p);
    kit::particles(impact, kEnemyShot, {.duration = 0.25f, .burstCount = 10, .speed = 4});
    impact.setActive(false);
}

}  // namespace

SceneObject& makePlayerProjectile(Scene& scene, SceneObject* parent) {
    SceneObject& p = projectile(scene, parent, "PlayerBullet", Color{1.0f, 0.92f, 0.45f});
    p.addComponent<BulletDestroyScript>();
    p.addComponent<BulletMove>().speed = 60;
    p.addComponent<PlayerBulletScript>();
    return p;
}

SceneObject& makeEnemyProjectile(Scene& scene, SceneObject* parent) {
    SceneObject& p = projectile(scene, parent, "EnemyBullet", kEnemyShot);
    p.addComponent<BulletDestroyScript>();
    p.addComponent<EnemyBulletMove>().speed = 30;
    enemyHits(scene, p);
    return p;
}

SceneObject& makeEnemyShell(Scene& scene, SceneObject* parent) {
    SceneObject& p = projectile(scene, parent, "EnemyShell", kEnemyShot);
    p.getComponent<RigidBody>()->isKinematic = false;
    enemyHits(scene, p);
    return p;
}

}  // namespace contrail
