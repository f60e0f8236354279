// The looks of the game's things, built from a few low-poly shapes: the planes, the enemies,
// the giant ship, obstacles, bridges, pickups and scenery. Each adds its renderers to an object
// that already has its place, colliders and behaviours; none adds children before those the
// game reaches by index.
#pragma once

#include "content/plane_paint.h"
#include "platform/engine/scene.h"

namespace contrail::models {

// The plane's body (fuselage first: the body's first renderer) and its parts on the body.
void plane(SceneObject& body, const PlanePaint& paint);
// The canopy, on its own child of the body.
void canopy(SceneObject& canopy, const PlanePaint& paint);

enum class EnemyKind { Normal, Heavy, Moving };
void enemy(SceneObject& body, EnemyKind kind, float scale);

// The giant ship's hull (its gun points sit at z = -8 on the sponsons) and its turrets.
void giantShip(SceneObject& hull);
void asteroid(SceneObject& rock, float size = 2.6f);

void hurdle(SceneObject& hurdle);
void bushes(SceneObject& hedge);
void bridge(SceneObject& bridge, float span);

void fuelCan(SceneObject& pickup);
void shieldGem(SceneObject& pickup);

void tree(SceneObject& tree, float height);
void hill(SceneObject& hill, float height);

}  // namespace contrail::models
