// Projectile templates: a trigger collider on a rigid body, with motion and the one-second
// lifetime for pooled shots, and the hit rules on the enemies' shots.
#pragma once

#include "platform/engine/scene.h"

namespace contrail {

SceneObject& makePlayerProjectile(Scene& scene, SceneObject* parent);
SceneObject& makeEnemyProjectile(Scene& scene, SceneObject* parent);
// For a self-driven enemy gun: a dynamic body pushed once by the gun, no motion or lifetime of
// its own (the gun destroys it).
SceneObject& makeEnemyShell(Scene& scene, SceneObject* parent);

}  // namespace contrail
