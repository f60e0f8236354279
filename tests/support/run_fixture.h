// A game-play scene in miniature: the run's managers with every reference they use, the game's
// two planes, HUD widgets, an enemy and the cameras, built in code.
#pragma once

#include <memory>

#include "ads/ads_manager.h"
#include "contact/plane_detection.h"
#include "content/plane_rig.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/input.h"
#include "platform/services/mesh_renderer.h"
#include "progress/player_upgrade_manager.h"
#include "progress/sounds_setting.h"
#include "run/camera_follow_player.h"
#include "run/game_logic.h"
#include "run/game_manager.h"
#include "run/look_at.h"
#include "run/plane_controller.h"
#include "support/test_world.h"
#include "weapons/bullet_pooling.h"

namespace contrail::test {

// The planes are the game's own rigs.
using PlaneRig = contrail::PlaneRig;

// Copies of a gun's pool in flight.
template <class Pool>
int inFlight(const Pool& gun) {
    int n = 0;
    for (auto& copy : gun.pooledObjects) n += copy && copy->activeInHierarchy();
    return n;
}

struct RunOptions {
    float kilometerMax = 20;  // the scene's distance bar
    bool build = true;
};

class RunFixture {
  public:
    explicit RunFixture(TestWorld& world, RunOptions options = {});

    // Builds the scene (also what a reload rebuilds).
    void build(Scene& scene);
    // Registers the scene as "GamePlay" and loads it at once.
    void load();

    TestWorld& world;
    RunOptions options;
    ScriptedInput* input = nullptr;  // the world's

    GameManager* gm = nullptr;
    GameLogic* logic = nullptr;
    PlayerUpgradeManager* upgrades = nullptr;
    SoundsSetting* sounds = nullptr;
    PlaneRig planes[2];
    SceneObject* enemy = nullptr;
    SceneObject* heavy = nullptr;
    SceneObject* camera = nullptr;
    SceneObject* playerShot = nullptr;  // the projectile template
    SceneObject* buzzer = nullptr;      // the buzzer warning image's object
    SceneObject* buzzerLights = nullptr;

    PlaneRig& plane() { return planes[0]; }
    // Steps until the countdown has let the plane fly (GameStart, then 4 s).
    void startRun();
    int volleys() const;  // shots in flight from the first normal gun
    std::vector<AdsManager::Placements>& ads() { return AdsManager::instance->requested; }
};

}  // namespace contrail::test
