// The two projectile templates. They live under an inactive holder, so only their copies fly.
#include "content/projectiles.h"

#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/mesh_renderer.h"
#include "weapons/bullet_destroy_script.h"
#include "weapons/bullet_move.h"
#include "weapons/enemy_bullet_move.h"
#include "weapons/player_bullet_script.h"

namespace contrail {

namespace {
SceneObject& projectile(Scene& scene, SceneObject* parent, const char* name, Color color) {
    SceneObject& p = scene.create(name, parent);
    auto& collider = p.addComponent<BoxCollider>();
    collider.isTrigger = true;
    collider.size = {0.4f, 0.4f, 1.2f};
    p.addComponent<RigidBody>().isKinematic = true;
    auto& look = p.addComponent<MeshRenderer>();
    look.size = {0.25f, 0.25f, 1.0f};
    look.color = color;
    p.addComponent<BulletDestroyScript>();
    return p;
}
}  // namespace

SceneObject& makePlayerProjectile(Scene& scene, SceneObject* parent) {
    SceneObject& p = projectile(scene, parent, "PlayerBullet", Color{1.0f, 0.85f, 0.2f});
    p.addComponent<BulletMove>().speed = 60;
    p.addComponent<PlayerBulletScript>();
    return p;
}

SceneObject& makeEnemyProjectile(Scene& scene, SceneObject* parent) {
    SceneObject& p = projectile(scene, parent, "EnemyBullet", Color{1.0f, 0.25f, 0.2f});
    p.addComponent<EnemyBulletMove>().speed = 30;
    return p;
}

}  // namespace contrail
