// The game-play scene, as content: objects, components and their field values. Canvas
// coordinates are the 1280x720 reference canvas; world units run along +z down the track.
#include "content/gameplay_scene.h"

#include <string>

#include "contact/detect_enemies.h"
#include "contact/detect_moving_enemies.h"
#include "contact/plane_detection.h"
#include "contact/range_detection.h"
#include "content/auto_close_panel.h"
#include "content/menu_scenes.h"
#include "content/persistent.h"
#include "content/plane_catalog.h"
#include "content/plane_selection.h"
#include "content/player_controls.h"
#include "content/projectiles.h"
#include "content/scene_kit.h"
#include "content/track.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/audio_source.h"
#include "platform/services/camera.h"
#include "platform/services/mesh_renderer.h"
#include "platform/services/particle_effect.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "progress/player_upgrade_manager.h"
#include "progress/sounds_setting.h"
#include "run/camera_follow_player.h"
#include "run/game_logic.h"
#include "run/game_manager.h"
#include "run/look_at.h"
#include "run/plane_controller.h"
#include "run/rotation_script.h"
#include "weapons/bullet_pooling.h"
#include "weapons/enemy_bullet_pooling.h"

namespace contrail {

namespace {

using namespace kit;

// --- The planes --------------------------------------------------------------------------

struct PlaneLook {
    Color body, wings, tail;
};

SceneObject& buildPlane(Scene& s, const char* name, PlaneLook look, SceneObject& shot) {
    SceneObject& root = s.create(name);
    root.setTag("Player");
    root.transform().setPosition({0, 3, 0});
    auto& pc = root.addComponent<PlaneController>();
    pc.rotationSpeed = 3;
    pc.minRotation = -35;
    pc.maxRotation = 35;
    pc.minPositionLimit = -7;
    pc.maxpositionLimit = 7;
    auto& pd = root.addComponent<PlaneDetection>();
    auto& collider = root.addComponent<BoxCollider>();
    collider.size = {4, 1.2f, 3.5f};
    root.addComponent<RigidBody>().isKinematic = true;

    SceneObject& body = s.create("Body", &root);  // child 0
    box(body, {0.9f, 0.8f, 3.6f}, look.body);
    box(body, {5.2f, 0.15f, 1.2f}, look.wings, {0, 0, 0.2f});
    box(body, {1.8f, 0.12f, 0.6f}, look.wings, {0, 0.1f, -1.5f});
    box(body, {0.12f, 0.9f, 0.7f}, look.tail, {0, 0.55f, -1.5f});
    pc.planeBody = body;
    SceneObject& canopy = s.create("Canopy", &body);  // the body's child 0
    box(canopy, {0.5f, 0.35f, 0.7f}, Color{0.2f, 0.3f, 0.45f}, {0, 0.5f, 0.6f});
    // The body's child 1: what a plane shot to pieces leaves (the body itself is hidden then).
    s.create("ShotDown", &body).setActive(false);

    SceneObject& wreck = s.create("Wreck", &root);  // child 1
    box(wreck, {2.5f, 0.6f, 3.0f}, Color{0.15f, 0.13f, 0.12f});
    wreck.setActive(false);

    for (float x : {-1.8f, 1.8f}) {
        SceneObject& gun = s.create("GunPoint", &root);
        gun.transform().setLocalPosition({x, 0, 1.2f});
        gun.addComponent<BulletPooling>().pooledObject = shot;
        pd.bulletPoolingObjects.push_back(gun);
    }
    SceneObject& boosterGuns = s.create("BoosterGuns", &root);
    for (float x : {-0.6f, 0.6f}) {
        SceneObject& gun = s.create("BoosterGunPoint", &boosterGuns);
        gun.transform().setLocalPosition({x, 0.3f, 2.0f});
        gun.addComponent<BulletPooling>().pooledObject = shot;
    }
    boosterGuns.setActive(false);
    pd.boosterBullet = boosterGuns;

    SceneObject& flame = s.create("BoosterFlame", &root);
    flame.setTag("booster");
    flame.transform().setLocalPosition({0, 0, -2.2f});
    auto& flameFx = flame.addComponent<ParticleEffect>();
    flameFx.color = Color{1.0f, 0.55f, 0.1f};
    flameFx.loop = true;
    flameFx.duration = 0.3f;
    flameFx.speed = 4;
    auto& flameBox = flame.addComponent<BoxCollider>();
    flameBox.isTrigger = true;
    flameBox.size = {6, 3, 8};
    flame.setActive(false);
    pd.boosterParticle = flame;

    SceneObject& bubble = s.create("ShieldBubble", &root);
    bubble.setTag("ShieldParticle");
    auto& bubbleFx = bubble.addComponent<ParticleEffect>();
    bubbleFx.color = palette::shield;
    bubbleFx.loop = true;
    bubbleFx.speed = 2.5f;
    bubble.addComponent<BoxCollider>().isTrigger = true;
    bubble.getComponent<BoxCollider>()->size = {6, 3, 6};
    bubble.setActive(false);
    pd.ShieldParticle = bubble;

    SceneObject& crashFire = s.create("CrashFire", &root);
    auto& flames = crashFire.addComponent<ParticleEffect>();
    flames.color = Color{1.0f, 0.35f, 0.05f};
    flames.loop = true;
    flames.playOnWake = true;
    flames.duration = 0.5f;
    flames.burstCount = 30;
    flames.speed = 3;
    crashFire.setActive(false);
    pd.fire = crashFire;

    SceneObject& sparks = s.create("HitSparks", &root);
    sparks.transform().setLocalPosition({0, 0, 1.5f});
    auto& sparkFx = sparks.addComponent<ParticleEffect>();
    sparkFx.color = Color{1.0f, 0.9f, 0.4f};
    sparkFx.duration = 0.2f;
    sparkFx.burstCount = 8;
    sparkFx.speed = 6;
    sparks.setActive(false);
    pd.hitParticle = sparks;

    // Sensors ahead of the plane, each with a body of its own so that what they touch is theirs
    // alone: enemies wake and fire as they come near; the booster sweeps enemies away.
    SceneObject& sensor = s.create("EnemySensor", &root);
    sensor.setTag("EnemyDetect");
    sensor.transform().setLocalPosition({0, 0, 85});
    auto& range = sensor.addComponent<BoxCollider>();
    range.isTrigger = true;
    range.size = {90, 30, 150};
    sensor.addComponent<RigidBody>().isKinematic = true;
    sensor.addComponent<DetectMovingEnemies>();
    SceneObject& sweep = s.create("BoosterSweep", &root);
    sweep.transform().setLocalPosition({0, 0, 4});
    auto& sweepBox = sweep.addComponent<BoxCollider>();
    sweepBox.isTrigger = true;
    sweepBox.size = {12, 6, 14};
    sweep.addComponent<RigidBody>().isKinematic = true;
    sweep.addComponent<DetectEnemies>();

    root.setActive(false);  // the game manager shows the stored plane
    return root;
}

}  // namespace

void buildGamePlayScene(Scene& s) {
    ensurePersistentObjects(s);

    SceneObject& templates = s.create("Templates");
    templates.setActive(false);
    SceneObject& playerShot = makePlayerProjectile(s, &templates);
    SceneObject& enemyShot = makeEnemyProjectile(s, &templates);

    SceneObject& camObj = s.create("Main Camera");
    camObj.setTag("MainCamera");
    camObj.transform().setPosition({0, 9, -16});
    camObj.transform().setEulerAngles({14, 0, 0});
    auto& cam = camObj.addComponent<Camera>();
    cam.fieldOfView = 60;
    camObj.addComponent<CameraFollowPlayer>().setEnabled(false);

    auto& gm = s.create("GameManager").addComponent<GameManager>();
    auto& logic = s.create("GameLogic").addComponent<GameLogic>();

    const PlaneLook looks[] = {
        {Color{0.92f, 0.94f, 0.97f}, Color{0.2f, 0.45f, 0.9f}, Color{0.9f, 0.2f, 0.2f}},
        {Color{0.95f, 0.6f, 0.15f}, Color{0.25f, 0.25f, 0.3f}, Color{0.95f, 0.95f, 0.95f}},
    };
    auto catalog = planeCatalog();
    std::vector<SceneObject*> planes;
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        planes.push_back(&buildPlane(s, catalog[i].PlaneName.c_str(), looks[i % 2], playerShot));
        gm.players.push_back(*planes.back());
    }
    buildTrack(s, logic, enemyShot);

    // --- HUD --------------------------------------------------------------------------
    SceneObject& hud = s.create("HUD");
    label(s, "FuelLabel", {20, 14, 80, 24}, "FUEL", 18, &hud, Text::Align::Left);
    logic.fuelFill = panel(s, "FuelLight", {82, 18, 18, 18}, Color::grey(), &hud);
    logic.fuelSider = bar(s, "FuelBar", {108, 16, 260, 22}, 40, Color{1.0f, 0.6f, 0.15f}, &hud);

    logic.kilometerSlider = bar(s, "DistanceBar", {440, 14, 400, 14}, 20, palette::gold, &hud);
    logic.indicatorSlider =
        bar(s, "BestBar", {440, 30, 400, 5}, 20, Color{0.95f, 0.3f, 0.5f}, &hud);
    logic.kilometerText = label(s, "DistanceText", {440, 38, 400, 36}, "0.00 km/h", 28, &hud);
    logic.indicatorText = label(s, "BestText", {440, 74, 400, 22}, "0.00 km/h", 16, &hud,
                                Text::Align::Center, Color{0.95f, 0.8f, 0.85f});

    gm.CoinsCollectInGame =
        label(s, "RunCoins", {960, 12, 220, 30}, "0", 26, &hud, Text::Align::Right, palette::gold);
    gm.TotalCoinsCollect =
        label(s, "TotalCoins", {960, 44, 220, 24}, "0", 18, &hud, Text::Align::Right);
    Button& pause = button(s, "PauseButton", {1196, 14, 64, 48}, "II", &hud, 24);

    logic.boosterSlider = bar(s, "BoosterBar", {1060, 628, 200, 14}, 10, palette::shield, &hud);
    logic.boosterSlider->object().setActive(false);
    logic.boosterBtn = button(s, "BoosterButton", {1060, 648, 200, 56}, "BOOST  (B)", &hud, 22);
    Button& fire = button(s, "FireButton", {20, 648, 200, 56}, "FIRE  (hold P)", &hud, 22);

    gm.countDownText = label(s, "CountDown", {490, 250, 300, 140}, "", 110, &hud,
                             Text::Align::Center, palette::gold);
    // The giant ship's warning, with two lights that blink. The lights sit inside the warning,
    // so that hiding it hides them in whatever state the blink left them.
    gm.buzzerImage =
        panel(s, "ShipWarning", {440, 110, 400, 44}, Color{0.6f, 0.05f, 0.05f, 0.85f}, &hud);
    label(s, "Text", {440, 110, 400, 44}, "GIANT SHIP AHEAD!", 26, &gm.buzzerImage->object());
    gm.buzzerLightImages = panel(s, "WarningLights", {400, 114, 36, 36}, Color{1, 0.2f, 0.1f},
                                 &gm.buzzerImage->object());
    panel(s, "Right", {844, 114, 36, 36}, Color{1, 0.2f, 0.1f}, &gm.buzzerLightImages->object());
    gm.buzzerImage->object().setActive(false);
    gm.buzzerLightImages->object().setActive(false);
    gm.touchPad = s.create("TouchPad", &hud);
    gm.touchPad->setActive(false);

    // Start screen, with the controls explained.
    SceneObject& start = s.create("StartPanel");
    panel(s, "Backdrop", {240, 140, 800, 440}, palette::panel, &start);
    label(s, "Title", {240, 160, 800, 80}, "CONTRAIL", 64, &start, Text::Align::Center,
          palette::gold);
    const char* lines[] = {
        "Drag left and right (mouse or finger) to steer once you leave the runway",
        "Hold P or the FIRE button to shoot   -   B or BOOST: double speed, unhurt",
        "Fuel drains every second: fly through yellow cubes to refuel",
        "Esc pauses   -   F11 toggles full screen",
    };
    for (int i = 0; i < 4; ++i)
        label(s, "Help", {260, 260.0f + 36.0f * static_cast<float>(i), 760, 30}, lines[i], 18,
              &start);
    Button& startButton =
        button(s, "StartButton", {490, 450, 300, 80}, "START  (Space)", &start, 30);
    Button& planesButton = button(s, "PlanesButton", {490, 400, 300, 40}, "PLANES", &start, 22);

    // Pause, run-over and revive panels.
    gm.pausePanel = s.create("PausePanel");
    panel(s, "Backdrop", {390, 200, 500, 320}, palette::panel, gm.pausePanel.get());
    label(s, "Title", {390, 220, 500, 70}, "PAUSED", 48, gm.pausePanel.get());
    Button& resume =
        button(s, "ResumeButton", {490, 295, 300, 60}, "RESUME  (Esc)", gm.pausePanel.get());
    Button& restartFromPause =
        button(s, "RestartButton", {490, 365, 300, 60}, "RESTART", gm.pausePanel.get());
    Button& menuFromPause =
        button(s, "MenuButton", {490, 435, 300, 60}, "MAIN MENU", gm.pausePanel.get());
    gm.pausePanel->setActive(false);

    gm.restartPanel = s.create("RunOverPanel");
    SceneObject& over = *gm.restartPanel;
    panel(s, "Backdrop", {340, 150, 600, 420}, palette::panel, &over);
    label(s, "Title", {340, 165, 600, 70}, "RUN OVER", 52, &over, Text::Align::Center,
          palette::gold);
    label(s, "CoinsCaption", {380, 250, 260, 36}, "Coins", 24, &over, Text::Align::Left);
    gm.gameOverCoinText =
        label(s, "Coins", {640, 250, 260, 36}, "0", 24, &over, Text::Align::Right, palette::gold);
    label(s, "BestCaption", {380, 295, 260, 36}, "Best", 24, &over, Text::Align::Left);
    gm.BestScore = label(s, "Best", {640, 295, 260, 36}, "", 24, &over, Text::Align::Right);
    label(s, "DistanceCaption", {380, 340, 260, 36}, "This run", 24, &over, Text::Align::Left);
    gm.totalScore = label(s, "Distance", {640, 340, 260, 36}, "", 24, &over, Text::Align::Right);
    Button& restart = button(s, "RestartButton", {370, 460, 260, 80}, "RESTART", &over, 32);
    Button& menuFromOver = button(s, "MenuButton", {650, 460, 260, 80}, "MAIN MENU", &over, 28);
    over.setActive(false);

    gm.revivePanel = s.create("RevivePanel");
    SceneObject& reviveObj = *gm.revivePanel;
    // Modal, over the run-over panel: nothing of that shows through it or takes a press on it.
    Image& reviveBack = panel(s, "Backdrop", {390, 230, 500, 260}, palette::panel, &reviveObj);
    reviveBack.color.a = 1;
    reviveBack.blocksPresses = true;
    label(s, "Title", {390, 245, 500, 60}, "CONTINUE?", 44, &reviveObj);
    gm.reviveFillImage = panel(s, "ReviveFill", {440, 320, 400, 18}, palette::gold, &reviveObj);
    Button& video = button(s, "VideoButton", {470, 370, 340, 80}, "WATCH A VIDEO", &reviveObj);
    reviveObj.setActive(false);

    // Effects and sounds.
    SceneObject& fx = s.create("Effects");
    gm.enemyDestroy = s.create("Explosion", &fx).addComponent<ParticleEffect>();
    gm.enemyDestroy->color = Color{1.0f, 0.45f, 0.1f};
    gm.enemyDestroy->burstCount = 40;
    gm.enemyDestroy->speed = 8;
    gm.coinCollectionParticles = s.create("CoinBurst", &fx).addComponent<ParticleEffect>();
    gm.coinCollectionParticles->color = palette::gold;
    gm.coinCollectionParticles->object().setActive(false);

    SceneObject& music = s.create("Music");
    SceneObject& sfx = s.create("SoundEffects");
    gm.gamePlay = sound(s, music, "GamePlayMusic", "music_run", true, 0.6f);
    gm.mainMenu = sound(s, music, "MenuMusic", "music_menu", true, 0.6f);
    gm.mainMenu->playOnWake = true;
    gm.playerSelectionSound = sound(s, music, "SelectionMusic", "music_menu", true, 0.6f);
    gm.countDown = sound(s, sfx, "CountDown", "countdown");
    gm.boosterSOund = sound(s, sfx, "Booster", "pickup");
    gm.endCoinsSound = sound(s, sfx, "EndCoins", "coin");
    gm.bestScoreSound = sound(s, sfx, "BestScore", "coin");
    gm.gameOverSound = sound(s, sfx, "GameOver", "game_over");
    gm.shieldSound = sound(s, sfx, "Shield", "pickup");
    gm.fuelPickSound = sound(s, sfx, "FuelPick", "pickup");
    gm.shipSound = sound(s, sfx, "Ship", "buzzer");
    gm.buzzerSound = sound(s, sfx, "Buzzer", "buzzer");
    gm.playerDestroySound = sound(s, sfx, "PlayerDestroy", "explosion");
    for (int i = 0; i < 2; ++i)
        gm.shootSounds.push_back(sound(s, sfx, "Shot", "shot", false, 0.4f));
    for (int i = 0; i < 2; ++i) gm.explosionSounds.push_back(sound(s, sfx, "Boom", "explosion"));
    auto& settings = s.create("SoundsSetting").addComponent<SoundsSetting>();
    for (SceneObject* o : music.children())
        settings.audios.push_back(o->getComponent<AudioSource>());
    for (SceneObject* o : sfx.children())
        settings.btnAudios.push_back(o->getComponent<AudioSource>());

    // Upgrades: the values of the selected plane are applied at every start.
    auto& upgrades = s.create("Upgrades").addComponent<PlayerUpgradeManager>();
    upgrades.planes = catalog;
    for (std::size_t i = 0; i < planes.size(); ++i) upgrades.planes[i].planeObj = *planes[i];
    SceneObject& shop = s.create("UpgradeButtons");
    const char* names[] = {"Speed", "Fuel", "Fever", "Shield"};
    Ref<Text>* labels[] = {&upgrades.speedBtnText, &upgrades.fuelBtnText, &upgrades.feverBtnText,
                           &upgrades.shieldBtnText};
    for (int i = 0; i < 4; ++i) {
        Rect r{370.0f + 140.0f * static_cast<float>(i), 560, 130, 44};
        Button& b = button(s, names[i], r, "", &shop, 16);
        *labels[i] = b.object().child(0).getComponent<Text>();
        label(s, "Caption", {r.x, r.y - 22, r.width, 20}, names[i], 14, &shop);
        b.addHandler([up = Ref<PlayerUpgradeManager>(upgrades), i] { up->PurchaseUpgrade(i); });
    }
    shop.setParent(&start, false);  // upgrades are bought from the start screen
    upgrades.notEnughCash = s.create("NotEnoughCash");
    label(s, "Text", {440, 610, 400, 30}, "Not enough coins", 20, upgrades.notEnughCash.get(),
          Text::Align::Center, Color{1, 0.4f, 0.4f});
    upgrades.notEnughCash->addComponent<AutoClosePanel>();
    upgrades.notEnughCash->setActive(false);

    // Bindings.
    auto& controls = s.create("Controls").addComponent<PlayerControls>();
    controls.manager = gm;
    controls.logic = logic;
    controls.startPanel = start;
    controls.fireButton = fire;
    Ref<PlayerControls> c = controls;
    Ref<GameManager> g = gm;
    Ref<GameLogic> l = logic;
    startButton.addHandler([c] { c->StartRun(); });
    pause.addHandler([c] { c->TogglePause(); });
    resume.addHandler([g] { g->Resume(); });
    restartFromPause.addHandler([g] { g->Restart(); });
    restart.addHandler([g] { g->Restart(); });
    // Back to the menu, which runs in normal time whatever the pause left behind.
    for (Button* b : {&menuFromPause, &menuFromOver})
        b->addHandler([] {
            Time::setTimeScale(1);
            SceneLoader::load(kMainMenuScene);
        });
    video.addHandler([g] { g->ShowRewardedVideo(); });
    logic.boosterBtn->addHandler([l] { l->EnableBooster(true); });

    // Last, so that it draws over everything else.
    buildPlaneSelectionPanel(s, gm, upgrades, start, planesButton);
}

}  // namespace contrail
