// The game-play scene, as content: objects, components and their field values. Canvas
// coordinates are the 1280x720 reference canvas; world units run along +z down the track. The
// order of the builders is the order of the scene's objects.
#include "content/gameplay_scene.h"

#include <vector>

#include "content/best_run_ghost.h"
#include "content/control_hints.h"
#include "content/flight_feel.h"
#include "content/gameplay_hud.h"
#include "content/gameplay_panels.h"
#include "content/gameplay_sounds.h"
#include "content/goal_rows.h"
#include "content/look_palette.h"
#include "content/menu_keys.h"
#include "content/menu_scenes.h"
#include "content/persistent.h"
#include "content/plane_catalog.h"
#include "content/plane_rig.h"
#include "content/plane_selection.h"
#include "content/plane_stats.h"
#include "content/player_controls.h"
#include "content/projectiles.h"
#include "content/run_end_extras.h"
#include "content/save_notice.h"
#include "content/scene_fade.h"
#include "content/scene_kit.h"
#include "content/settings_panel.h"
#include "content/track.h"
#include "content/upgrade_shop.h"
#include "platform/services/camera.h"
#include "run/camera_follow_player.h"
#include "run/game_logic.h"
#include "run/game_manager.h"

namespace contrail {

namespace {

using namespace kit;

struct ShotTemplates {
    SceneObject* player = nullptr;
    SceneObject* enemy = nullptr;
};

// Under an inactive holder, so only their copies fly.
ShotTemplates buildShotTemplates(Scene& s) {
    SceneObject& templates = s.create("Templates");
    templates.setActive(false);
    ShotTemplates out;
    out.player = &makePlayerProjectile(s, &templates);
    out.enemy = &makeEnemyProjectile(s, &templates);
    return out;
}

// Behind and above the runway's start; the run switches its following on.
void buildCamera(Scene& s) {
    SceneObject& camObj = s.create("Main Camera");
    camObj.setTag("MainCamera");
    camObj.transform().setPosition({0, 9, -16});
    camObj.transform().setEulerAngles({14, 0, 0});
    auto& camera = camObj.addComponent<Camera>();
    camera.fieldOfView = 60;
    camera.fogStart = 120;  // the far track fades into the haze of the horizon
    camObj.addComponent<CameraFollowPlayer>().setEnabled(false);
    buildFlightFeel(s, camObj);
}

// One plane per catalogue entry, by index, as the game manager's players.
std::vector<PlaneRig> buildPlanes(Scene& s, GameManager& gm, SceneObject& shot) {
    std::vector<PlaneRig> planes;
    auto catalog = planeCatalog();
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        planes.push_back(buildPlaneRig(s, catalog[i].PlaneName, planePaint(i), shot));
        gm.players.push_back(*planes.back().root);
    }
    return planes;
}

// The shared effects the game manager plays: an enemy's explosion and the coins' burst.
void buildEffects(Scene& s, GameManager& gm) {
    SceneObject& fx = s.create("Effects");
    // The fireball, growing from white-hot to a dark red as it fades, with a short flash, sparks,
    // smoke that rises and spreads, and debris that falls: all of them play with it.
    SceneObject& explosion = s.create("Explosion", &fx);
    auto& fireball = particles(explosion, Color{1.0f, 0.85f, 0.35f},
                               {.duration = 0.7f, .burstCount = 18, .speed = 4});
    fireball.size = 1.4f;
    fireball.growth = 1.6f;
    fireball.soft = true;
    fireball.shifts = true;
    fireball.endColor = Color{0.75f, 0.12f, 0.05f};
    gm.enemyDestroy = fireball;
    auto& flash = particles(s.create("Flash", &explosion), Color{1.0f, 1.0f, 0.92f, 0.75f},
                            {.duration = 0.14f, .burstCount = 3, .speed = 1});
    flash.size = 3.2f;
    flash.growth = 0.6f;
    flash.soft = true;
    auto& sparks = particles(s.create("Sparks", &explosion), Color{1.0f, 0.9f, 0.45f},
                             {.duration = 0.5f, .burstCount = 24, .speed = 16});
    sparks.size = 0.16f;
    sparks.gravity = 10;
    auto& smoke = particles(s.create("Smoke", &explosion), Color{0.3f, 0.29f, 0.28f, 0.8f},
                            {.duration = 1.6f, .burstCount = 10, .speed = 2.2f});
    smoke.size = 1.3f;
    smoke.growth = 1.4f;
    smoke.soft = true;
    smoke.gravity = -2;  // smoke rises
    auto& debris = particles(s.create("Debris", &explosion), Color{0.22f, 0.2f, 0.18f},
                             {.duration = 1.2f, .burstCount = 20, .speed = 12});
    debris.size = 0.32f;
    debris.gravity = 16;
    gm.coinCollectionParticles = particles(s.create("CoinBurst", &fx), palette::gold);
    gm.coinCollectionParticles->object().setActive(false);
}

// The keyboard and the buttons that start and pause the run, and the fire button.
PlayerControls& wireControls(Scene& s, GameManager& gm, GameLogic& logic, const Hud& hud,
                             const StartPanel& start) {
    auto& controls = s.create("Controls").addComponent<PlayerControls>();
    controls.manager = gm;
    controls.logic = logic;
    controls.startPanel = *start.panel;
    controls.fireButton = *hud.fire;
    Ref<PlayerControls> c = controls;
    start.start->addHandler([c] { c->StartRun(); });
    hud.pause->addHandler([c] { c->TogglePause(); });
    // The fire and boost buttons name their keys; with a gamepad in hand, its buttons.
    ControlHints& hints = buildControlHints(s, "HudHints");
    addForGamepad(hints, *hud.fire, "FIRE  (hold A)", "FIRE");
    if (logic.boosterBtn) addForGamepad(hints, *logic.boosterBtn, "BOOST  (X)", "BOOST");
    start.menu->addHandler([] { SceneLoader::load(kMainMenuScene); });
    return controls;
}

}  // namespace

void buildGamePlayScene(Scene& s) {
    ensurePersistentObjects(s);
    ShotTemplates shots = buildShotTemplates(s);
    buildCamera(s);
    auto& gm = s.create("GameManager").addComponent<GameManager>();
    auto& logic = s.create("GameLogic").addComponent<GameLogic>();
    std::vector<PlaneRig> planes = buildPlanes(s, gm, *shots.player);
    buildTrack(s, logic, *shots.enemy);

    Hud hud = buildHud(s, gm, logic);
    buildGoalHud(s);
    buildBestRunGhost(s);
    buildLookPalette(s);
    StartPanel start = buildStartPanel(s);
    buildPausePanel(s, gm);
    buildRunOverPanel(s, gm);
    buildRevivePanel(s, gm);
    buildRunEndExtras(s, gm);
    buildEffects(s, gm);
    buildSounds(s, gm);
    PlayerUpgradeManager& upgrades = buildUpgradeShop(s, planes, *start.panel, start.shop);
    PlayerControls& controls = wireControls(s, gm, logic, hud, start);
    // Last, so that they draw over everything else.
    PlaneSelectionPanel selection =
        buildPlaneSelectionPanel(s, gm, upgrades, *start.panel, *start.planes);
    controls.selectionBack = selection.back;
    buildPlaneStats(s, *selection.panel);
    buildSceneFade(s);
    // The menus' keys work whenever the run does not fly: on the start screen and the panels.
    auto& keys = controls.object().addComponent<MenuKeys>();
    Ref<GameManager> g = gm;
    Ref<SceneObject> startPanel = *start.panel;
    keys.active = [g, startPanel] {
        auto up = [](const Ref<SceneObject>& o) { return o && o->activeSelf(); };
        return up(startPanel) || up(g->pausePanel) || up(g->restartPanel) || up(g->revivePanel) ||
               up(g->playerSelectionPanel) ||
               (SettingsPanel::openNow && SettingsPanel::openNow->isOpen());
    };
    keys.preferred = {"StartButton",   "ResumeButton", "VideoButton",
                      "RestartButton", "PlayButton",   "BuyButton"};
    buildSaveNotice(s);
}

}  // namespace contrail
