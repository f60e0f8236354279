// The track, as content. A block is one leapfrogging piece of track: its ground, lane posts,
// hurdles, asteroids, pickups and the anchors of its enemies all travel with it. Each block also
// carries, 600 units behind its start, the recycling trigger that brings its spawns back once it
// has jumped ahead (so they appear at the edge of sight), the enemy-set trigger just after it,
// and the place where the giant ship's group waits.
#include "content/track.h"

#include <vector>

#include "contact/enviorment_transform.h"
#include "contact/gaint_ship_controller.h"
#include "contact/objects_reset.h"
#include "contact/random_environment.h"
#include "contact/range_detection.h"
#include "contact/set_enemies_with_kilometers.h"
#include "content/flight_feel.h"
#include "content/models.h"
#include "content/scene_kit.h"
#include "platform/engine/random.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/tween_animation.h"
#include "run/game_logic.h"
#include "run/look_at.h"
#include "run/move_towards_player.h"
#include "run/rotation_script.h"
#include "weapons/enemy_bullet_pooling.h"
#include "weapons/muzzle_flash.h"

namespace contrail {

using namespace kit;
using namespace track;

namespace {

constexpr float kTileLength = 60;
constexpr int kTilesPerBlock = 5;
constexpr float kResetBehind = 600;  // how far before its block a block's spawns come back
constexpr float kNormalRoom = 19;    // how far out things may sit: the plane reaches 20
constexpr float kWideRoom = 33;      // ... and 35 on a widened stretch
// Every block crosses a river on a bridge, in its second tile (never a widened one): the plane
// flies beneath the deck, low enough for its guns to knock the bridge down. It stands where no
// crash happens in the 20 units beyond it, so a stopped camera never looks down on its deck
// instead of the wreck (the heavy enemy at 70, the obstacle at 110).
constexpr float kRiverStart = 76;  // from the block's start
constexpr float kRiverEnd = 88;

struct Groups {
    SceneObject* normal;
    SceneObject* heavy;
    SceneObject* ship;                    // the giant ship's group
    std::vector<SceneObject*> shipParts;  // recycled with it: the group, the ship, its escorts
    std::vector<Vec3> shipOffsets;        // of each part from the group
};

SceneObject& buildEnemy(Scene& s, SceneObject& parent, Vec3 pos, bool heavy, bool moving,
                        SceneObject& shot) {
    SceneObject& e = s.create(heavy ? "HeavyEnemy" : "Enemy", &parent);
    e.setTag("Enemy");
    e.transform().setPosition(pos);
    float scale = heavy ? 1.6f : 1.0f;
    e.addComponent<BoxCollider>().size = Vec3{3.0f, 1.6f, 2.4f} * scale;
    // Heavy enemies are hidden when the run starts, so they look at the plane from the start.
    e.addComponent<LookAt>().setEnabled(heavy);
    SceneObject& look = s.create("Body", &e);  // child 0
    models::enemy(look,
                  heavy    ? models::EnemyKind::Heavy
                  : moving ? models::EnemyKind::Moving
                           : models::EnemyKind::Normal,
                  scale);
    SceneObject& guns = s.create("Guns", &e);  // child 1: the gun holder
    SceneObject& gun = s.create("GunPoint", &guns);
    gun.transform().setLocalPosition({0, 0, 1.4f * scale});
    auto& pool = gun.addComponent<EnemyBulletPooling>();
    pool.pooledObject = shot;
    pool.pooledAmount = 4;
    pool.fireTime = heavy ? 0.9f : 1.4f;
    // The gun flashes red-hot at each shot, and the enemy flashes when the plane's shots strike.
    auto& flash = box(gun, Vec3{0.9f, 0.9f, 1.2f} * scale, Color{1.0f, 0.45f, 0.2f}, {0, 0, 0.3f});
    flash.shape = MeshRenderer::Shape::Diamond;
    flash.glows = true;
    gun.addComponent<MuzzleFlash>().flash = flash;
    e.addComponent<HitFlash>().model = look;
    return e;
}

// The giant ship's group: the ship (child 0) with its hull and guns, its zone, the end of the
// zone it must not reach, and two asteroids that home in on the plane. Hidden until its turn.
void buildShipGroup(Scene& s, Groups& g, SceneObject& shot) {
    SceneObject& group = s.create("GiantShipGroup");
    g.ship = &group;
    constexpr float zoneLength = 150;

    SceneObject& ship = s.create("GiantShip", &group);  // child 0
    ship.setTag("GaintShip");
    ship.transform().setLocalPosition({0, 4.5f, 45});  // low enough for the plane's guns
    ship.addComponent<BoxCollider>().size = {16, 6, 14};
    ship.addComponent<RigidBody>().isKinematic = true;  // so it meets the end of its zone
    auto& controller = ship.addComponent<GaintShipController>();
    controller.speed = 8;  // the plane flies at 10 in the zone and must catch it up firing
    controller.setEnabled(false);
    SceneObject& hull = s.create("Hull", &ship);  // the ship's child 0: hull and gun holder
    models::giantShip(hull);
    for (float x : {-10.0f, -4.0f, 4.0f, 10.0f}) {
        SceneObject& gun = s.create("GunPoint", &hull);
        gun.transform().setLocalPosition({x, 0, -8});
        auto& pool = gun.addComponent<EnemyBulletPooling>();
        pool.pooledObject = shot;
        pool.pooledAmount = 6;
        pool.fireTime = 0.8f;
    }

    SceneObject& area = zone(s, "GaintShipArea", {}, {kWidth, 30, zoneLength}, &group);
    area.transform().setLocalPosition({0, 5, zoneLength / 2});
    SceneObject& end = zone(s, "ShipAreaEnd", {}, {kWidth, 40, 2}, &group);
    end.transform().setLocalPosition({0, 6, zoneLength});

    g.shipParts = {&group, &ship};
    g.shipOffsets = {{}, ship.transform().localPosition()};
    for (float x : {-12.0f, 12.0f}) {
        SceneObject& rock = s.create("Escort", &group);
        rock.setTag("Astroid");
        rock.transform().setLocalPosition({x, 4, 100});
        models::asteroid(rock);
        rock.addComponent<BoxCollider>().size = {2.6f, 2.6f, 2.6f};
        rock.addComponent<MoveTowardsPlayer>().distance = 0.25f;
        rock.getComponent<MoveTowardsPlayer>()->setEnabled(false);
        g.shipParts.push_back(&rock);
        g.shipOffsets.push_back(rock.transform().localPosition());
    }
    group.setActive(false);
}

// Side scenery for a block: trees or hills, one chosen at random.
void buildScenery(Scene& s, SceneObject& block, float z0) {
    SceneObject& holder = s.create("Scenery", &block);
    auto& random = holder.addComponent<RandomEnvironment>();
    SceneObject& trees = s.create("Trees", &holder);
    SceneObject& hills = s.create("Hills", &holder);
    for (float dz = 20; dz < kBlockLength; dz += 40) {
        for (float side : {-1.0f, 1.0f}) {
            float x = side * Random::between(46.0f, 70.0f);
            float h = Random::between(5.0f, 11.0f);
            models::tree(marker(s, "Tree", {x, h / 2, z0 + dz}, &trees), h);
        }
    }
    for (float dz = 50; dz < kBlockLength; dz += 100)
        for (float side : {-1.0f, 1.0f})
            models::hill(marker(s, "Hill", {side * 70, 5, z0 + dz}, &hills), 10);
    trees.setActive(false);
    hills.setActive(false);
    random.envos = {trees, hills};
}

// One block under construction: where it starts, whether it widens, and its recycling trigger,
// which every spawn registers with together with the anchor it comes back to.
struct Block {
    Scene& s;
    SceneObject& obj;
    float z0;
    bool wide;  // the last three tiles are a widened stretch
    ObjectsReset* reset = nullptr;

    bool wideTile(int t) const { return wide && t >= 2; }
    // How far out things may sit at `z`.
    float roomAt(float z) const {
        int t = static_cast<int>((z - z0) / kTileLength);
        return wideTile(t) ? kWideRoom : kNormalRoom;
    }
    Ref<SceneObject> anchor(Vec3 at) const { return marker(s, "Anchor", at, &obj); }
};

// Ground tiles with pylons and lane posts, and the widened stretch's boundary.
void buildGround(Block& b) {
    Scene& s = b.s;
    for (int t = 0; t < kTilesPerBlock; ++t) {
        float zt = b.z0 + kTileLength * static_cast<float>(t);
        Color c = t % 2 ? palette::ground : palette::groundDark;
        if (b.wideTile(t)) c = palette::wideGround;
        float r0 = b.z0 + kRiverStart, r1 = b.z0 + kRiverEnd;
        if (r0 > zt && r1 < zt + kTileLength) {
            // The tile in two, with the river between: water is ground too, a little lower.
            solid(s, "Tile", {0, -0.5f, (zt + r0) / 2}, {kWidth, 1, r0 - zt}, c, &b.obj);
            solid(s, "Tile", {0, -0.5f, (r1 + zt + kTileLength) / 2},
                  {kWidth, 1, zt + kTileLength - r1}, c, &b.obj);
            solid(s, "River", {0, -0.7f, (r0 + r1) / 2}, {kWidth, 1, r1 - r0}, palette::water,
                  &b.obj);
        } else {
            solid(s, "Tile", {0, -0.5f, zt + kTileLength / 2}, {kWidth, 1, kTileLength}, c, &b.obj);
        }
        for (float x : {-kWidth / 2 + 2, kWidth / 2 - 2})
            solid(s, "Pylon", {x, 1.5f, zt + kTileLength / 2}, {1, 3, 1}, palette::pylon, &b.obj);
        float lane = b.wideTile(t) ? 37 : 22;  // lane posts just outside the plane's reach
        for (float dz = 0; dz < kTileLength; dz += 15)
            for (float x : {-lane, lane})
                solid(s, "LanePost", {x, 0.6f, zt + dz}, {0.4f, 1.2f, 0.4f}, palette::stripe,
                      &b.obj);
    }
    if (b.wide) {
        float length = 3 * kTileLength;
        float start = b.z0 + 2 * kTileLength;
        zone(s, "ExtendBoundary", {0, 3, start + length / 2}, {kWidth, 20, length}, &b.obj)
            .addComponent<RangeDetection>();
    }
}

// The trigger that brings the block's spawns back once it has jumped ahead.
void buildRecycling(Block& b, Groups& g) {
    SceneObject& recycle =
        zone(b.s, "ObjectsReset", {0, 5, b.z0 - kResetBehind}, {kWidth, 30, 2}, &b.obj);
    b.reset = &recycle.addComponent<ObjectsReset>();
    b.reset->NormalEnemies = *g.normal;
    b.reset->heavyEnemies = *g.heavy;
    b.reset->gaintEnemy = *g.ship;
}

// A normal enemy at `x` and a heavy one across from it, a little further on. A third of the
// normal enemies swing from side to side on a rig of their own.
void buildEnemyPair(Block& b, Groups& g, float x, float z, SceneObject& enemyShot) {
    Scene& s = b.s;
    ObjectsReset& reset = *b.reset;
    bool moving = Random::unit() < 0.33f;
    SceneObject* parent = g.normal;
    if (moving) {
        SceneObject& rig = marker(s, "EnemyRig", {x, 3, z}, g.normal);
        reset.normalEnemies.push_back(rig);
        reset.normalEnemyPositions.push_back(b.anchor({x, 3, z}));
        parent = &rig;
    }
    SceneObject& normal = buildEnemy(s, *parent, {x, 3, z}, false, moving, enemyShot);
    if (moving) {
        auto& swing = normal.addComponent<TweenAnimation>();
        swing.from = {-8, 0, 0};
        swing.to = {8, 0, 0};
        swing.duration = 2.5f;
        swing.playOnStart = false;
    }
    reset.normalEnemies.push_back(normal);
    reset.normalEnemyPositions.push_back(b.anchor({x, 3, z}));
    SceneObject& heavy = buildEnemy(s, *g.heavy, {-x, 4, z + 30}, true, false, enemyShot);
    reset.normalEnemies.push_back(heavy);
    reset.normalEnemyPositions.push_back(b.anchor({-x, 4, z + 30}));
}

// Fuel, most of the time, or a shield, with the burst it plays when taken; `room` out to
// either side.
void buildPickup(Block& b, float room, float z) {
    Scene& s = b.s;
    bool fuel = Random::unit() < 0.72f;
    Color color = fuel ? palette::fuel : palette::shield;
    SceneObject& pickup = s.create(fuel ? "Fuel" : "Shield", &b.obj);
    pickup.setTag(pickup.name());
    pickup.transform().setPosition({Random::between(-room, room), 3, z});
    if (fuel)
        models::fuelCan(pickup);
    else
        models::shieldGem(pickup);
    auto& reach = pickup.addComponent<BoxCollider>();
    reach.isTrigger = true;
    reach.size = {2.5f, 3, 2.5f};
    SceneObject& burst = s.create("Burst", &pickup);  // child 0: played when taken
    particles(burst, color, {.speed = 6});
    burst.setActive(false);
    (fuel ? b.reset->fuels : b.reset->shield).push_back(pickup);
}

enum class Obstacle { Hurdle, BushHurdle, Asteroid };

// Something the recycling puts back at its anchor, solid again: a passed hurdle stays passable
// and a bridge stays down until its block comes round again.
void recycled(Block& b, SceneObject& o, Vec3 at) {
    b.reset->normalEnemies.push_back(o);
    b.reset->normalEnemyPositions.push_back(b.anchor(at));
}

// A hurdle, a hedge of bushes or a spinning asteroid at `z`, `room` out to either side.
void buildObstacle(Block& b, Obstacle kind, float room, float z) {
    Scene& s = b.s;
    Vec3 at{Random::between(-room, room), 2, z};
    // A hurdle of either kind: its name is its tag.
    auto hurdle = [&](const char* name, Vec3 size, void (*model)(SceneObject&)) {
        SceneObject& h = s.create(name, &b.obj);
        h.setTag(name);
        h.transform().setPosition(at);
        h.addComponent<BoxCollider>().size = size;
        model(h);
        recycled(b, h, at);
    };
    if (kind == Obstacle::Hurdle) {
        hurdle("Hurdle", {6, 4, 2}, models::hurdle);
    } else if (kind == Obstacle::BushHurdle) {
        at.y = 1.5f;
        hurdle("BushHurdle", {8, 3, 2.4f}, models::bushes);
    } else {
        at.y = 3;
        SceneObject& a = s.create("Asteroid", &b.obj);
        a.setTag("Astroid");
        a.transform().setPosition(at);
        a.addComponent<BoxCollider>().size = {2.6f, 2.6f, 2.6f};
        models::asteroid(a);
        auto& spin = a.addComponent<RotationScript>();
        spin.x = 1.2f;
        spin.y = 0.7f;
        spin.speed = 1;
        b.reset->astroid.push_back(a);
        b.reset->astroidPositions.push_back(b.anchor(at));
    }
}

// The bridge over the block's river. Its deck spans the track above the plane; the plane flies
// through beneath it, and a volley knocks it down.
void buildBridge(Block& b) {
    Scene& s = b.s;
    Vec3 at{0, 0, b.z0 + (kRiverStart + kRiverEnd) / 2};
    SceneObject& bridge = s.create("Bridge", &b.obj);
    bridge.setTag("Bridge");
    bridge.transform().setPosition(at);
    auto& reach = bridge.addComponent<BoxCollider>();
    reach.isTrigger = true;  // the plane passes; the plane's shots meet it
    reach.size = {kWidth, 3.4f, 6};
    reach.center = {0, 3.8f, 0};
    models::bridge(bridge, kWidth);
    recycled(b, bridge, at);
}

// One spawn slot at `z`: an enemy pair, then a pickup and an obstacle further on, all within
// the room at the slot.
void buildSpawnSlot(Block& b, Groups& g, float z, Obstacle obstacle, SceneObject& enemyShot) {
    float room = b.roomAt(z);
    float x = Random::between(-room, room);
    buildEnemyPair(b, g, x, z, enemyShot);
    buildPickup(b, room, z + 45);
    buildObstacle(b, obstacle, room, z + 70);
}

// The giant ship's group waits just ahead of the recycling trigger; every fifth enemy-set
// trigger shows it.
void buildShipSpawn(Block& b, Groups& g) {
    Vec3 shipAt{0, 0, b.z0 - kResetBehind + 110};
    for (std::size_t i = 0; i < g.shipParts.size(); ++i) {
        b.reset->gaintEnemies.push_back(*g.shipParts[i]);
        b.reset->gaintEnemyPositions.push_back(b.anchor(shipAt + g.shipOffsets[i]));
    }
    SceneObject& sets =
        zone(b.s, "EnemySet", {0, 5, b.z0 - kResetBehind + 10}, {kWidth, 30, 2}, &b.obj);
    auto& set = sets.addComponent<SetEnemiesWithKilometers>();
    set.normalEnemies = *g.normal;
    set.heavyEnemies = *g.heavy;
    set.gaintEnemy = *g.ship;
}

// Block `index` of the lap, with a widened stretch on every other one.
void buildBlock(Scene& s, int index, Groups& g, SceneObject& enemyShot) {
    const float z0 = kRunwayEnd + kBlockLength * static_cast<float>(index);
    SceneObject& obj = s.create("TrackBlock");
    obj.transform().setPosition({0, 0, z0});
    Block b{s, obj, z0, index % 2 == 1};

    buildGround(b);
    buildScenery(s, obj, z0);
    buildRecycling(b, g);
    // Each block holds every kind of obstacle once, in an order of its own, so the first
    // minute of a run meets them all.
    Obstacle kinds[] = {Obstacle::Hurdle, Obstacle::BushHurdle, Obstacle::Asteroid};
    for (int i = 2; i > 0; --i) std::swap(kinds[i], kinds[Random::between(0, i + 1)]);
    const float slots[] = {40, 140, 240};
    for (int i = 0; i < 3; ++i) buildSpawnSlot(b, g, z0 + slots[i], kinds[i], enemyShot);
    buildBridge(b);
    buildShipSpawn(b, g);
    // Once the plane is past it, the block jumps a lap ahead.
    SceneObject& jump = zone(s, "TileEnd", {0, 5, z0 + kBlockLength + 40}, {kWidth, 40, 2}, &obj);
    jump.addComponent<EnviormentTransform>().distance = kLap;
}

}  // namespace

void buildTrack(Scene& s, GameLogic& logic, SceneObject& enemyShot) {
    // The runway and its zones; they stay behind once the plane has taken off.
    solid(s, "Runway", {0, 0, kRunwayEnd / 2 - 20}, {14, 0.4f, kRunwayEnd + 40}, palette::runway);
    for (float z = -10; z < kRunwayEnd; z += 16)
        solid(s, "Stripe", {0, 0.25f, z}, {0.6f, 0.1f, 6}, palette::stripe);
    zone(s, "Runway", {0, 3, kRunwayEnd / 2 - 20}, {14, 10, kRunwayEnd + 40});
    zone(s, "EnableControls", {0, 3, kRunwayEnd + 4}, {kWidth, 20, 4});
    for (float x : {-25.0f, 25.0f})
        solid(s, "Field", {x, -0.55f, kRunwayEnd / 2 - 20}, {36, 1, kRunwayEnd + 40},
              palette::groundDark);

    Groups g;
    g.normal = &s.create("NormalEnemies");
    g.heavy = &s.create("HeavyEnemies");
    buildShipGroup(s, g, enemyShot);
    for (int b = 0; b < kBlocks; ++b) buildBlock(s, b, g, enemyShot);
    g.heavy->setActive(false);
    logic.normalEnemies.push_back(*g.normal);
    logic.HeavyEnemies.push_back(*g.heavy);
}

}  // namespace contrail
