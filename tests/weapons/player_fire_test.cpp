// Player projectile hits: enemies and asteroids (coins, the kill effect, the heavy phase's three
// hits), the giant ship's fifty hits, bridges and hurdles; and the self-driven player gun.
#include <gtest/gtest.h>

#include "contact/gaint_ship_controller.h"
#include "contact/set_enemies_with_kilometers.h"
#include "content/projectiles.h"
#include "progress/stored_keys.h"
#include "support/run_fixture.h"
#include "weapons/enemy_bullet_pooling.h"
#include "weapons/player_bullet_script.h"
#include "weapons/shooting.h"

namespace contrail {
namespace {

using test::RunFixture;
using test::TestWorld;

// Drives player projectile hits, and the plane's own gun, through a built run. The fixture's
// target() makes a tagged box with firing guns, shot() makes one live projectile, and hit() hands
// the target's collider straight to the projectile's overlap handler, so most tests need no
// physics contact. The outcome is then read from the run's game manager, the stored coins and the
// targets themselves. ShootingTest builds on the same set-up, adds a gun that fires by itself, and
// counts its copies by name. Steps are frames at sixty to the second, so every time checked is a
// whole number of them.
struct PlayerFireTest : ::testing::Test {
    TestWorld world;
    RunFixture run{world};
    SceneObject* enemyShot = nullptr;
    void SetUp() override {
        // The tests add up the play counts of these two sources, so it does not matter which of
        // them a hit picks.
        run.gm->explosionSounds = {run.gm->boosterSOund, run.gm->endCoinsSound};
        auto& templates = world.create("EnemyTemplates");
        templates.setActive(false);
        enemyShot = &makeEnemyProjectile(world.scene(), &templates);
        world.step();
    }

    // A target with a collider and, when armed, guns under child `holder` that are firing.
    SceneObject& target(const char* tag, Vec3 at, int holder = -1) {
        SceneObject& t = world.create(tag);
        t.setTag(tag);
        t.transform().setPosition(at);
        t.addComponent<BoxCollider>().size = {3, 3, 3};
        // Makes children 0 to `holder`, and only the last gets guns: with 1, child 0 is bare and
        // child 1 holds two. With -1 the loop does not run and the target is unarmed.
        for (int i = 0; i <= holder; ++i) {
            SceneObject& child = world.create("child", &t);
            child.addComponent<MeshRenderer>();
            if (i != holder) continue;
            for (int g = 0; g < 2; ++g) {
                auto& gun = world.create("gun", &child).addComponent<EnemyBulletPooling>();
                gun.pooledObject = *enemyShot;
                gun.pooledAmount = 1;
                gun.fireTime = 1;
            }
        }
        // The guns get a frame to start with the fields set above before Fire() is called on them.
        world.step();
        for (SceneObject* gun : guns(t, holder)) gun->getComponent<EnemyBulletPooling>()->Fire();
        return t;
    }
    // Empty for an unarmed target or a holder past the last child, so callers simply loop over
    // nothing. Each child found is taken to be a gun: do not call this once something without an
    // EnemyBulletPooling hangs there.
    static std::vector<SceneObject*> guns(SceneObject& t, int holder) {
        if (holder < 0 || t.childCount() <= holder) return {};
        return t.child(holder).children();
    }
    // A gun counts as firing while its next "Fire" call is pending, whether or not a shot is in
    // the air. One such gun is enough.
    static bool firing(SceneObject& t, int holder) {
        for (SceneObject* gun : guns(t, holder))
            if (gun->getComponent<EnemyBulletPooling>()->isCallPending("Fire")) return true;
        return false;
    }
    // A live player projectile.
    PlayerBulletScript& shot() {
        // Placed at z -100, far behind the targets at z 50 to 80, so that only hit() brings the
        // two together.
        SceneObject& s = clone(*run.playerShot, nullptr);
        s.transform().setPosition({0, 5, -100});
        world.step();
        return *s.getComponent<PlayerBulletScript>();
    }
    void hit(PlayerBulletScript& p, SceneObject& t) {
        // A projectile taken by an earlier hit is inactive. Waking it lets one copy make many
        // hits, as a pooled copy does over its flights.
        if (!p.object().activeSelf()) p.object().setActive(true);  // its next flight
        p.onOverlapBegin(*t.getComponent<BoxCollider>());
    }
};

TEST_F(PlayerFireTest, ARealShotFromThePlaneDestroysTheEnemyAheadAndPaysACoin) {
    stored::Coins.set(10);
    run.startRun();
    Vec3 p = run.plane().root->transform().position();
    Vec3 gun = run.plane().guns[0]->transform().position();
    // The enemy is 30 units straight ahead of gun 0, while the other stands 30 to the side, out of
    // the line of fire but with its guns running, to show that a kill silences no one else.
    SceneObject& enemy = target("Enemy", gun + Vec3{0, 0, 30}, 1);  // in the line of one gun
    SceneObject& other = target("Enemy", p + Vec3{30, 0, 60}, 1);
    run.logic->EnableShooting();
    world.stepSeconds(1);
    EXPECT_FALSE(enemy.activeSelf());
    EXPECT_FALSE(enemy.getComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(firing(enemy, 1)) << "no shot leaves a destroyed enemy";
    EXPECT_TRUE(firing(other, 1)) << "only its own guns fall silent";
    EXPECT_EQ(run.gm->gamePlayCoins, 1);
    // The 10 coins stored beforehand plus the one paid. The run's own count starts from zero, so
    // the two labels differ.
    EXPECT_EQ(stored::Coins.get(), 11);
    EXPECT_EQ(run.gm->CoinsCollectInGame->text, "1");
    EXPECT_EQ(run.gm->TotalCoinsCollect->text, "11");
    EXPECT_EQ(run.gm->enemyDestroy->transform().position(),
              (enemy.transform().position() + Vec3{0, 5, 0}));
}

TEST_F(PlayerFireTest, InTheHeavyPhaseAProjectilesThirdHitDestroysAndEveryHitPays) {
    run.logic->heavyEnemies = true;
    PlayerBulletScript& p = shot();
    std::string destroyed;
    for (const char* tag : {"Enemy", "Astroid", "Enemy", "Astroid"}) {
        // Each pass brings a fresh target to the same projectile, so the count of three must be
        // kept by the projectile and not by what it hits.
        SceneObject& t = target(tag, {0, 5, 50});
        hit(p, t);
        destroyed += t.activeSelf() ? '.' : 'X';
        EXPECT_FALSE(p.object().activeSelf()) << "every hit takes the projectile";
    }
    EXPECT_EQ(destroyed, "..XX") << "a copy past two destroys from then on";
    // Four hits pay four coins, though only the last two destroyed anything.
    EXPECT_EQ(run.gm->gamePlayCoins, 4);
    EXPECT_EQ(run.gm->boosterSOund->playCount() + run.gm->endCoinsSound->playCount(), 4);
}

TEST_F(PlayerFireTest, AHitCopyIsSeenAgainOnItsNextFlight) {
    PlayerBulletScript& p = shot();
    hit(p, target("Astroid", {0, 5, 50}));
    auto look = p.getComponent<MeshRenderer>();
    // The hit switched the renderer off. Waking the object has to switch it on again, or a reused
    // copy would fly unseen.
    EXPECT_FALSE(look->enabled());
    p.object().setActive(true);
    EXPECT_TRUE(look->enabled());
}

TEST_F(PlayerFireTest, BridgesFallHurdlesStopTheProjectileSoundOffKillsQuietly) {
    PlayerBulletScript& p = shot();
    SceneObject& bridge = target("Bridge", {0, 5, 50});
    hit(p, bridge);
    EXPECT_FALSE(bridge.activeSelf());
    EXPECT_TRUE(p.object().activeSelf()) << "the projectile flies on";

    SceneObject& hurdle = target("Hurdle", {0, 5, 60});
    hit(p, hurdle);
    EXPECT_FALSE(p.object().activeSelf());
    EXPECT_TRUE(hurdle.activeSelf());
    EXPECT_EQ(run.gm->gamePlayCoins, 0);

    // The flag reads the other way round from its name: false silences the sounds.
    SoundsSetting::soundOff = false;
    hit(p, target("Enemy", {0, 5, 70}));
    EXPECT_EQ(run.gm->gamePlayCoins, 1);
    // The counts cover the whole test, so the bridge and the hurdle played neither sound either.
    EXPECT_EQ(run.gm->boosterSOund->playCount() + run.gm->endCoinsSound->playCount(), 0);
}

TEST_F(PlayerFireTest, TheFiftiethHitDestroysTheGiantShip) {
    SceneObject& ship = target("GaintShip", {0, 5, 80}, 0);
    auto& controller = ship.addComponent<GaintShipController>();
    world.step();
    // Sets by hand the state of a ship's visit: plane stopped, buzzer on, enemy count at 3. The
    // kill has to undo each part of it.
    run.plane().detection->gaintShip = true;
    PlaneController::Instance->stop = true;
    SetEnemiesWithKilometers::count = 3;
    run.buzzer->setActive(true);
    run.gm->buzzerSound->play();
    PlayerBulletScript& p = shot();
    // Runs from 1 to 49, one short of the kill, with no frame between the hits.
    for (int i = 1; i < 50; ++i) hit(p, ship);
    EXPECT_TRUE(ship.activeSelf());
    EXPECT_EQ(controller.hits, 49);
    EXPECT_EQ(run.gm->gamePlayCoins, 0) << "hits that do not kill pay nothing";

    hit(p, ship);
    EXPECT_FALSE(ship.activeSelf());
    EXPECT_FALSE(firing(ship, 0));
    // The count goes back to zero with the kill, so a ship used again needs fifty more hits.
    EXPECT_EQ(controller.hits, 0);
    EXPECT_EQ(run.gm->gamePlayCoins, 10);
    // The ship stands at y 5, so the effect appears 10 above it, against 5 above an ordinary
    // enemy.
    EXPECT_EQ(run.gm->enemyDestroy->transform().position(), (Vec3{0, 15, 80}));
    EXPECT_FALSE(run.plane().detection->gaintShip);
    EXPECT_FALSE(PlaneController::Instance->stop);
    EXPECT_EQ(SetEnemiesWithKilometers::count, 0);
    EXPECT_FALSE(run.buzzer->activeSelf());
    EXPECT_FALSE(run.gm->buzzerSound->isPlaying()) << "the warning stops";
    EXPECT_EQ(stored::Coins.get(), 10) << "the kill's coins are stored";
}

TEST_F(PlayerFireTest, AShipHitFlashesEveryPartOfTheHullGreyThenWhiteAndTakesTheProjectile) {
    SceneObject& ship = target("GaintShip", {0, 5, 80}, 0);
    ship.addComponent<GaintShipController>();
    // A hull of several parts: a second box on it, and a tower of its own beneath it.
    ship.child(0).addComponent<MeshRenderer>();
    world.create("Tower", &ship.child(0)).addComponent<MeshRenderer>();
    world.step();
    PlayerBulletScript& p = shot();
    hit(p, ship);
    // Both renderers on the hull child itself. The tower was added after the two guns, so it is
    // the hull's last child.
    std::vector<MeshRenderer*> parts = ship.child(0).getComponents<MeshRenderer>();
    parts.push_back(
        ship.child(0).child(ship.child(0).childCount() - 1).getComponent<MeshRenderer>().get());
    // A ship hit plays out over frames: the projectile is still active right after it, the parts
    // are grey six frames on, and after twelve they are white and the projectile is gone.
    EXPECT_TRUE(p.object().activeSelf());
    world.step(6);
    for (MeshRenderer* part : parts) EXPECT_EQ(part->material, Color::grey());
    world.step(6);
    for (MeshRenderer* part : parts) EXPECT_EQ(part->material, Color::white());
    EXPECT_FALSE(p.object().activeSelf());
}

struct ShootingTest : PlayerFireTest {
    Shooting* gun = nullptr;
    std::vector<SceneObject*> points;
    void SetUp() override {
        // The base set-up must come first, since the gun relies on the run it prepares.
        PlayerFireTest::SetUp();
        SceneObject& bulletTemplate = world.create("bullet");
        bulletTemplate.addComponent<RigidBody>();
        auto& holder = world.create("shooter");
        gun = &holder.addComponent<Shooting>();
        gun->bullet = bulletTemplate;
        gun->speed = 120;
        for (int i = 0; i < 3; ++i) {
            SceneObject& point = world.create("point", &holder);
            point.transform().setPosition({static_cast<float>(i), 5, 0});
            // Turned away from the world's forward (+z), so a shot's direction tells which of the
            // two it followed.
            point.transform().setEulerAngles({0, 90, 0});  // facing +x
            points.push_back(&point);
            (i < 2 ? gun->bulletPositions : gun->boosterBulletPositions).push_back(point);
        }
        world.step();  // the gun's first frame
    }
    int live() {
        // Copies keep the template's name, so nothing else in the scene may be called "bullet".
        int n = 0;
        world.scene().forEachObject([&](SceneObject& o) { n += o.name() == "bullet"; });
        return n - 1;  // the template itself
    }
};

TEST_F(ShootingTest, VolleysEveryQuarterSecondFromOneSecondEachCopyLivesOneAndAQuarter) {
    // 59 frames, one short of the first volley.
    world.stepSeconds(1 - 1.0 / 60);
    EXPECT_EQ(live(), 0);
    world.step();
    EXPECT_EQ(live(), 2);
    world.stepSeconds(0.25);
    EXPECT_EQ(live(), 4);
    // Now at 3.25 s. The volleys of 2.25, 2.5, 2.75, 3 and 3.25 s are alive, and the one of 2 s
    // has just ended.
    world.stepSeconds(2);
    EXPECT_EQ(live(), 10) << "five volleys of two live at a time";
    GameManager::isDied = true;
    // Longer than the 1.25 s a copy lives, so the last volley is gone too.
    world.stepSeconds(2);
    EXPECT_EQ(live(), 0) << "silent once the plane is down, and every copy gone";
    GameManager::isDied = false;
    world.stepSeconds(1);
    EXPECT_EQ(live(), 0) << "not restarted";
}

TEST_F(ShootingTest, BoosterShotsFollowThePointsFacingNormalShotsTheWorldsForward) {
    for (bool boosting : {false, true}) {
        GameLogic::booster = boosting;
        Vec3 velocity;
        int seen = 0;
        // The first volley comes after 60 frames and later ones every 15. The extra frame below
        // lets the push show as velocity.
        world.stepSeconds(boosting ? 0.25 : 1);
        world.step();
        world.scene().forEachObject([&](SceneObject& o) {
            if (o.name() != "bullet") return;
            if (auto body = o.getComponent<RigidBody>(); body && body->velocity().length() > 0) {
                // The last moving copy visited wins. Ordinary shots of the first pass still live
                // in the second, so the booster's copies must be visited after them.
                velocity = body->velocity();
                ++seen;
            }
        });
        ASSERT_GT(seen, 0);
        Vec3 expected = boosting ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
        EXPECT_NEAR(dot(velocity.normalized(), expected), 1, 1e-4) << boosting;
        // One push of `speed` in the continuous mode: speed * dt / mass (1).
        EXPECT_NEAR(velocity.length(), 120 * kFrameSeconds, 1e-3) << boosting;
    }
}

}  // namespace
}  // namespace contrail
