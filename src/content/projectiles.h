// Projectile templates: motion, the one-second lifetime, and a trigger collider on a kinematic
// body where the hit components attach.
#pragma once

#include "platform/engine/scene.h"

namespace contrail {

SceneObject& makePlayerProjectile(Scene& scene, SceneObject* parent);
SceneObject& makeEnemyProjectile(Scene& scene, SceneObject* parent);

}  // namespace contrail
