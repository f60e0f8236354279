// The miniature game-play scene.
#include "support/run_fixture.h"

#include "content/persistent.h"
#include "content/plane_catalog.h"
#include "content/plane_rig.h"
#include "content/projectiles.h"

namespace contrail::test {

// Builds a small game-play scene in a test world and wires its objects into the game's managers.
// Unless the options say otherwise, construction loads the scene at once; if not, the test calls
// load itself before using the fixture's pointers. Loading runs build, which creates the planes,
// HUD, enemies, panels and sounds in an order where later steps reuse earlier ones. After that,
// startRun begins play and volleys reads how many shots are out.
RunFixture::RunFixture(TestWorld& w, RunOptions o) : world(w), options(o) {
    input = &world.input();
    if (options.build) load();
}

void RunFixture::load() {
    // The callback captures the fixture, so the fixture must still exist whenever the world runs
    // it.
    world.loadScene(
        "GamePlay", [this](Scene& s) { build(s); }, 4);
}

namespace {
template <class T>
T& widget(Scene& s, const char* name, SceneObject* parent = nullptr) {
    return s.create(name, parent).addComponent<T>();
}
AudioSource& sound(Scene& s, const char* name, const char* clip) {
    auto& a = widget<AudioSource>(s, name);
    a.clip = clip;
    return a;
}
}  // namespace

// Fills both the managers' references and the fixture's own shortcuts. The objects are created in
// the scene, and the fixture keeps plain pointers to them.
void RunFixture::build(Scene& s) {
    ensurePersistentObjects(s);
    auto& camObj = s.create("Main Camera");
    camObj.setTag("MainCamera");
    // Attached but switched off, so the camera does not start out following a plane.
    camObj.addComponent<CameraFollowPlayer>().setEnabled(false);
    camera = &camObj;

    auto& gmObj = s.create("GameManager");
    gm = &gmObj.addComponent<GameManager>();
    auto& logicObj = s.create("GameLogic");
    logic = &logicObj.addComponent<GameLogic>();

    auto& templates = s.create("Templates");
    // The shot template hangs under this inactive parent, which keeps it out of play while the
    // plane rigs use it as their pattern.
    templates.setActive(false);
    playerShot = &makePlayerProjectile(s, &templates);

    auto catalog = planeCatalog();
    // The same index picks the catalogue entry, the paint and the place in the players list, so
    // these must stay in step. The rigs need the shot template made above.
    for (std::size_t i = 0; i < 2; ++i) {
        planes[i] = buildPlaneRig(s, catalog.at(i).PlaneName, planePaint(i), *playerShot);
        gm->players.push_back(*planes[i].root);
    }

    // HUD
    auto bar = [&](const char* name, float max) {
        // The maximum is set here because each gauge has its own range, such as 40 for fuel and 10
        // for the booster.
        auto& sl = widget<Slider>(s, name);
        sl.setMaxValue(max);
        return Ref<Slider>(sl);
    };
    logic->fuelSider = bar("fuel", 40);
    logic->boosterSlider = bar("booster", 10);
    logic->boosterSlider->object().setActive(false);
    logic->kilometerSlider = bar("distance", options.kilometerMax);
    // Shares its maximum with the distance bar, so equal distances sit at equal places on both.
    logic->indicatorSlider = bar("best", options.kilometerMax);
    logic->boosterBtn = widget<Button>(s, "boosterButton");
    logic->kilometerText = widget<Text>(s, "distanceText");
    logic->indicatorText = widget<Text>(s, "bestText");
    logic->fuelFill = widget<Image>(s, "fuelFill");
    logic->fuelFill->color = Color::grey();

    enemy = &s.create("enemy");
    enemy->setTag("Enemy");
    enemy->addComponent<LookAt>().setEnabled(false);
    logic->normalEnemies.push_back(*enemy);
    heavy = &s.create("heavyEnemy");
    heavy->setTag("Enemy");
    // The heavy enemy starts inactive while the normal one starts active, so a test can tell when
    // it is brought in.
    heavy->setActive(false);
    logic->HeavyEnemies.push_back(*heavy);

    // Loops over the addresses of the manager's fields, so each assignment lands in the manager
    // itself. This has to precede the revive fill image, which is created as a child of the revive
    // panel.
    for (auto* panel : {&gm->revivePanel, &gm->restartPanel, &gm->pausePanel}) {
        *panel = s.create("panel");
        (*panel)->setActive(false);
    }
    gm->CoinsCollectInGame = widget<Text>(s, "runCoins");
    gm->TotalCoinsCollect = widget<Text>(s, "totalCoins");
    gm->countDownText = widget<Text>(s, "countDown");
    gm->gameOverCoinText = widget<Text>(s, "gameOverCoins");
    gm->BestScore = widget<Text>(s, "bestScore");
    gm->totalScore = widget<Text>(s, "totalScore");
    gm->reviveFillImage = widget<Image>(s, "reviveFill", gm->revivePanel.get());
    gm->coinCollectionParticles = widget<ParticleEffect>(s, "coinBurst");
    gm->coinCollectionParticles->object().setActive(false);
    gm->enemyDestroy = widget<ParticleEffect>(s, "explosion");
    gm->countDown = sound(s, "countDown", "countdown");
    gm->gamePlay = sound(s, "gamePlay", "music_run");
    gm->mainMenu = sound(s, "mainMenu", "music_menu");
    gm->gamePlay->loop = gm->mainMenu->loop = true;
    // Two separate sources with the same clip, so the list has more than one entry to play from.
    gm->shootSounds = {sound(s, "shot1", "shot"), sound(s, "shot2", "shot")};
    gm->boosterSOund = sound(s, "booster", "pickup");
    gm->endCoinsSound = sound(s, "endCoins", "coin");
    gm->bestScoreSound = sound(s, "bestScore", "coin");
    gm->gameOverSound = sound(s, "gameOver", "game_over");
    gm->playerSelectionSound = sound(s, "playerSelection", "music_menu");
    gm->shieldSound = sound(s, "shield", "pickup");
    gm->fuelPickSound = sound(s, "fuelPick", "pickup");
    gm->shipSound = sound(s, "ship", "buzzer");
    gm->buzzerSound = sound(s, "buzzer", "buzzer");
    gm->playerDestroySound = sound(s, "playerDestroy", "explosion");
    gm->touchPad = s.create("touchPad");
    gm->touchPad->setActive(false);
    gm->buzzerImage = widget<Image>(s, "buzzer");
    // The manager holds the image component, while the fixture keeps its object so tests can look
    // at whether it is active.
    buzzer = &gm->buzzerImage->object();
    buzzer->setActive(false);
    gm->buzzerLightImages = widget<Image>(s, "buzzerLights");
    buzzerLights = &gm->buzzerLightImages->object();
    buzzerLights->setActive(false);

    auto& soundsObj = s.create("Sounds");
    sounds = &soundsObj.addComponent<SoundsSetting>();
    // Both lists are filled from the manager's fields, so this must come after those sounds are
    // created. The shot, ship, best score and plane selection sounds are in neither list.
    sounds->audios = {gm->gamePlay, gm->mainMenu};
    sounds->btnAudios = {gm->countDown,     gm->boosterSOund,      gm->endCoinsSound,
                         gm->gameOverSound, gm->shieldSound,       gm->fuelPickSound,
                         gm->buzzerSound,   gm->playerDestroySound};

    auto& upObj = s.create("Upgrades");
    upgrades = &upObj.addComponent<PlayerUpgradeManager>();
    upgrades->planes = planeCatalog();
    // Ties each catalogue entry to the rig built from the same index earlier.
    for (int i = 0; i < 2; ++i) upgrades->planes[i].planeObj = *planes[i].root;
    // Pointers to the four label fields let one loop give each its own button, with the price text
    // as a child of that button's object.
    Ref<Text>* labels[] = {&upgrades->speedBtnText, &upgrades->fuelBtnText, &upgrades->feverBtnText,
                           &upgrades->shieldBtnText};
    for (Ref<Text>* label : labels) {
        auto& buttonObj = s.create("upgradeButton");
        buttonObj.addComponent<Button>();
        *label = widget<Text>(s, "price", &buttonObj);
    }
    upgrades->notEnughCash = s.create("notEnoughCash");
    upgrades->notEnughCash->setActive(false);
}

void RunFixture::startRun() {
    // Starts the run, then steps the world through four seconds, so a test resumes with that time
    // already played.
    gm->GameStart();
    world.stepSeconds(4.0);
}

int RunFixture::volleys() const {
    // Asks about the first gun of the first plane only; shots from other guns or the second plane
    // do not count.
    return inFlight(*planes[0].guns[0]);
}

}  // namespace contrail::test
