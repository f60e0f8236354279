// A recycling trigger along the track: when the plane passes, every enemy, asteroid and pickup
// it lists is put back at its anchor, alive and solid, and the normal or heavy enemies are shown
// by the distance flown.
#pragma once

#include <vector>

#include "platform/engine/scene_object.h"

namespace contrail {

class ObjectsReset : public ComponentOf<ObjectsReset> {
  public:
    // Object i of a list goes to anchor i of its anchor list.
    std::vector<Ref<SceneObject>> enemies;  // with a self-driven gun, re-armed here
    std::vector<Ref<SceneObject>> gaintEnemies;
    std::vector<Ref<SceneObject>> normalEnemies;
    std::vector<Ref<SceneObject>> astroid;
    std::vector<Ref<SceneObject>> enemyPositions;  // anchors: their transforms
    std::vector<Ref<SceneObject>> gaintEnemyPositions;
    std::vector<Ref<SceneObject>> normalEnemyPositions;
    std::vector<Ref<SceneObject>> astroidPositions;
    std::vector<Ref<SceneObject>> fuels;
    std::vector<Ref<SceneObject>> shield;
    Ref<SceneObject> heavyEnemies;
    Ref<SceneObject> NormalEnemies;
    Ref<SceneObject> gaintEnemy;

    void onOverlapBegin(Collider& other) override;
};

}  // namespace contrail
