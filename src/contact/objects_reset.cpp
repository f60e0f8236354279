// Spawn recycling.
#include "contact/objects_reset.h"

#include <algorithm>
#include <string>

#include "contact/track_tags.h"
#include "platform/engine/log.h"
#include "platform/physics/box_collider.h"
#include "platform/services/mesh_renderer.h"
#include "run/game_logic.h"
#include "weapons/enemy_shoot.h"

namespace contrail {

namespace {

// Puts object i at anchor i, active and solid; `more` does what else a kind of object needs.
// An object without an anchor stays where it is, with an error naming the trigger.
template <class F>
void placeAll(const SceneObject& trigger, const char* what, std::vector<Ref<SceneObject>>& objects,
              std::vector<Ref<SceneObject>>& anchors, F&& more) {
    if (anchors.size() < objects.size())
        Log::error("ObjectsReset on '" + trigger.name() + "': " + std::to_string(objects.size()) +
                   " " + what + " but " + std::to_string(anchors.size()) + " anchors");
    // Pairs by index up to the shorter list: with 5 objects and 3 anchors, objects 0 to 2 are
    // placed and 3 and 4 are left untouched. Spare anchors are ignored without an error.
    std::size_t n = std::min(objects.size(), anchors.size());
    for (std::size_t i = 0; i < n; ++i) {
        SceneObject& o = *objects[i];
        const Transform& anchor = anchors[i]->transform();
        o.transform().setPosition(anchor.position());
        o.transform().setRotation(anchor.rotation());
        // Activated after the move, so the object comes back already at its anchor.
        o.setActive(true);
        // Booster and shield kills disable the box separately from the object, so activating alone
        // would bring back an enemy that cannot be touched.
        if (auto box = o.getComponent<BoxCollider>()) box->setEnabled(true);
        more(o);
    }
}

void nothingMore(SceneObject&) {}

}  // namespace

void ObjectsReset::onOverlapBegin(Collider& other) {
    if (!track::isThePlane(other.object())) return;
    // Pickups are only switched back on, not moved, because refuelling just deactivates them.
    for (auto& fuel : fuels) fuel->setActive(true);
    placeAll(object(), "enemies", enemies, enemyPositions, [](SceneObject& o) {
        if (auto gun = o.getComponent<EnemyShoot>()) {
            gun->setEnabled(true);
            gun->exit = false;
            gun->enemyDied = false;
        }
    });
    placeAll(object(), "asteroids", astroid, astroidPositions, [](SceneObject& o) {
        // Activating the object does not enable a renderer that was disabled on its own.
        if (auto look = o.getComponent<MeshRenderer>()) look->setEnabled(true);
    });
    placeAll(object(), "normal enemies", normalEnemies, normalEnemyPositions, nothingMore);
    placeAll(object(), "giant-ship objects", gaintEnemies, gaintEnemyPositions, nothingMore);
    for (auto& s : shield) s->setActive(true);

    // Exactly one of the two groups is shown: a slider value of 99.9 gives the normal enemies, 100
    // the heavy ones.
    bool heavy = GameLogic::Instance->kilometerSlider->value() >= 100;
    heavyEnemies->setActive(heavy);
    NormalEnemies->setActive(!heavy);
    if (gaintEnemy->activeInHierarchy()) gaintEnemy->setActive(false);
}

}  // namespace contrail
