// Scene loading, objects kept across loads, shared state, and transforms.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <utility>

#include "platform/engine/random.h"
#include "platform/engine/shared_state.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;

// Exercises scene loading, state shared across scenes, seeded random draws, transforms and
// quaternion maths through the engine's public calls. Scene and transform tests build their own
// TestWorld, register or create what they need, advance frames with step() where work is deferred,
// then read the results back. Manager is the probe for reloads: wake() points the static Instance
// at the newest object and counts its wakes, so a test can tell a fresh object from a surviving
// one. Its statics outlive a scene and a world, which is why they carry a reset.
class Manager : public ComponentOf<Manager> {
  public:
    static inline Ref<Manager> Instance;
    static inline bool flag = false;
    // Puts both statics back to their starting values. A scene load must not run this: the reload
    // test expects flag to stay true across a load, while the test after it expects a new world to
    // find it false.
    static inline SharedState::Reset resetShared{[] {
        Instance = {};
        flag = false;
    }};
    int wakes = 0;
    void wake() override {
        Instance = *this;
        ++wakes;
    }
};

TEST(EngineScene, AReloadKeepsPersistentObjectsAndSharedFlagsAndBuildsFreshOthers) {
    TestWorld world;
    int builds = 0;
    // Registered under a name and build index 4, because the test loads it once by each. The
    // builder runs per load, so builds ends at 2.
    world.engine().registry().add("GamePlay", 4, [&](Scene& s) {
        ++builds;
        s.create("manager").addComponent<Manager>();
    });
    std::vector<std::string> loaded;
    world.engine().addSceneLoadedHandler([&](const Scene& s) { loaded.push_back(s.name()); });
    world.engine().loadSceneNow("GamePlay");
    auto& keeper = world.create("ads");
    keepAcrossLoads(keeper);
    // A separate reference to the first manager. It turns false once that object is gone, whereas
    // Instance is pointed at the replacement by the new manager's wake().
    Ref<Manager> first = Manager::Instance;
    ASSERT_TRUE(first);
    Manager::flag = true;

    EXPECT_TRUE(SceneLoader::load(4));
    EXPECT_TRUE(first);  // the load happens at the end of the frame
    world.step();
    EXPECT_FALSE(first);
    ASSERT_TRUE(Manager::Instance);
    EXPECT_NE(Manager::Instance.get(), first.get());
    // The count starts at 0 in each Manager, so 1 means a new object woken once; a surviving one
    // woken again would show 2.
    EXPECT_EQ(Manager::Instance->wakes, 1);
    EXPECT_TRUE(Manager::flag);
    EXPECT_TRUE(world.scene().find("ads"));
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(loaded, (std::vector<std::string>{"GamePlay", "GamePlay"}));
    EXPECT_EQ(world.scene().buildIndex(), 4);

    // An unknown name is reported by a false return and one logged error, not by an exception.
    EXPECT_FALSE(SceneLoader::load("Nowhere"));
    EXPECT_EQ(world.log().count(LogLevel::Error, "Nowhere"), 1);
}

TEST(EngineScene, SharedStateIsResetAsAProgramStartWouldHaveIt) {
    {
        // The inner block ends this world before the next is built, so the flag set here can only
        // reach the second world through the static.
        TestWorld world;
        Manager::flag = true;
    }
    TestWorld world;
    EXPECT_FALSE(Manager::flag);
    EXPECT_FALSE(Manager::Instance);
}

TEST(EngineScene, ABackgroundLoadReportsProgressOverSeveralFrames) {
    TestWorld world;
    world.engine().registry().add("Menu", 1, [](Scene& s) { s.create("menu"); });
    auto op = SceneLoader::loadInBackground(1);
    ASSERT_TRUE(op);
    std::vector<float> progress;
    while (!op->isDone) {
        world.step();
        progress.push_back(op->progress);
        // Bounds the loop: a load that never completes fails here after 100 frames instead of
        // hanging the run.
        ASSERT_LT(progress.size(), 100u);
    }
    EXPECT_GT(progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(world.scene().name(), "Menu");
}

TEST(EngineScene, TheSeedRepeatsARun) {
    auto draw = [](std::uint64_t seed) {
        // A new world per call restarts the sequence from the seed; sharing one world would make
        // the second draw continue where the first stopped.
        TestWorld world(seed);
        std::vector<int> v;
        for (int i = 0; i < 8; ++i) v.push_back(Random::between(0, 1000));
        return v;
    };
    EXPECT_EQ(draw(42), draw(42));
    EXPECT_NE(draw(42), draw(43));
    TestWorld world;
    for (int i = 0; i < 1000; ++i) {
        int r = Random::between(2, 5);
        // The upper bound is exclusive: between(2, 5) may give 2, 3 or 4.
        ASSERT_TRUE(r >= 2 && r < 5);
    }
}

void expectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(EngineTransform, WorldAndLocalThroughAParent) {
    TestWorld world;
    auto& parent = world.create("plane");
    auto& body = world.create("body", &parent);
    parent.transform().setPosition({10, 0, 0});
    parent.transform().setEulerAngles({0, 90, 0});
    body.transform().setLocalPosition({0, 0, 2});
    // A yaw of 90 turns local +z into world +x, so (0, 0, 2) becomes (2, 0, 0), and adding the
    // parent's (10, 0, 0) gives (12, 0, 0).
    expectNear(body.transform().position(), {12, 0, 0});
    expectNear(body.transform().forward(), {1, 0, 0});
    body.transform().setPosition({10, 5, 0});
    // World (10, 5, 0) less the parent's (10, 0, 0) leaves (0, 5, 0), which lies on the yaw axis
    // and so is the same in the parent's turned frame.
    expectNear(body.transform().localPosition(), {0, 5, 0});
    // Reparenting keeps the world pose by default.
    body.setParent(nullptr);
    expectNear(body.transform().position(), {10, 5, 0});
    expectNear(body.transform().forward(), {1, 0, 0});
    EXPECT_THROW(parent.setParent(&parent), std::invalid_argument);
}

// The world pose worked out from the locals up the parent chain, as a transform defines it.
struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};
// Recurses to the root using local values only, so it cannot pick up a stale world pose. Each
// level scales, then rotates, then adds the parent's position: mid's local (0, 1, 4) under top's
// scale (2, 1, 0.5) becomes (0, 1, 2) before top's rotation and position apply. Results are
// compared with ==, so the order of operations matters.
Pose poseOf(const Transform& t) {
    const Transform* p = t.parent();
    if (!p) return {t.localPosition(), t.localRotation(), t.localScale()};
    Pose up = poseOf(*p);
    return {up.position + up.rotation * scale(up.scale, t.localPosition()),
            (up.rotation * t.localRotation()).normalized(), scale(up.scale, t.localScale())};
}

// A world pose read before a change above it is never served after it.
TEST(EngineTransform, AWorldPoseReadEarlierFollowsEveryChangeAboveIt) {
    TestWorld world;
    SceneObject& top = world.create("top");
    SceneObject& side = world.create("side");
    SceneObject& mid = world.create("mid", &top);
    SceneObject& leaf = world.create("leaf", &mid);
    top.transform().setPosition({1, 2, 3});
    top.transform().setEulerAngles({10, 20, 30});
    top.transform().setLocalScale({2, 1, 0.5f});
    mid.transform().setLocalPosition({0, 1, 4});
    mid.transform().setLocalEulerAngles({0, 45, 0});
    leaf.transform().setLocalPosition({3, 0, -1});
    side.transform().setPosition({-5, 0, 7});
    side.transform().setLocalScale({1, 3, 1});
    // Applied in order, each to the hierarchy the previous one left; the last entry, for example,
    // needs the leaf to be a root already.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"the top moved",
         [&] {
             top.transform().setPosition({4, 0, -2});
         }},
        {"the top turned",
         [&] {
             top.transform().rotate({0, 30, 0});
         }},
        {"the top scaled",
         [&] {
             top.transform().setLocalScale({1, 2, 3});
         }},
        {"the middle moved",
         [&] {
             mid.transform().setLocalPosition({1, 1, 1});
         }},
        {"the middle under another, kept in place", [&] { mid.setParent(&side); }},
        {"the middle under the top, moved with it",
         [&] { mid.setParent(&top, /*worldPositionStays=*/false); }},
        {"the leaf a root", [&] { leaf.setParent(nullptr); }},
        {"the leaf back, moved with it", [&] { leaf.setParent(&mid, false); }},
    };
    for (const auto& [what, change] : changes) {
        std::map<const SceneObject*, std::pair<Pose, std::uint64_t>> before;
        for (SceneObject* o : {&top, &mid, &leaf, &side})
            before[o] = {poseOf(o->transform()), o->transform().worldRevision()};
        change();
        for (SceneObject* o : {&top, &mid, &leaf, &side}) {
            Pose want = poseOf(o->transform());
            // A pose that moved has a new revision; one that stood may keep its own.
            const auto& [was, revision] = before[o];
            if (!(was.position == want.position && was.rotation == want.rotation &&
                  was.scale == want.scale)) {
                EXPECT_NE(o->transform().worldRevision(), revision) << what << ": " << o->name();
            }
            // These reads also prepare the next round: they are the earlier reads that its change
            // must not leave stale.
            EXPECT_EQ(o->transform().position(), want.position) << what << ": " << o->name();
            EXPECT_EQ(o->transform().rotation(), want.rotation) << what << ": " << o->name();
            EXPECT_EQ(o->transform().worldScale(), want.scale) << what << ": " << o->name();
        }
    }
    // Set to what it is, nothing moves: the poses kept stay kept.
    std::uint64_t leafRevision = leaf.transform().worldRevision();
    // The leaf is back under mid and top by now, so a needless revision bump from either setter
    // would show in it.
    top.transform().setPosition(top.transform().position());
    mid.transform().setLocalRotation(mid.transform().localRotation());
    EXPECT_EQ(leaf.transform().worldRevision(), leafRevision);
    // A copy of the leaf, made a root, sits where the leaf is.
    SceneObject& copy = world.scene().clone(leaf);
    EXPECT_EQ(copy.transform().position(), leaf.transform().position());
}

TEST(EngineTransform, TranslateInOwnOrWorldAxes) {
    TestWorld world;
    auto& o = world.create("o");
    o.transform().setEulerAngles({0, 90, 0});
    o.transform().translate({0, 0, 1});
    expectNear(o.transform().position(), {1, 0, 0});
    o.transform().translate({0, 0, 1}, Space::World);
    expectNear(o.transform().position(), {1, 0, 1});
}

TEST(EngineTransform, EulerAnglesRoundTrip) {
    const Vec3 cases[] = {{0, 0, 15}, {10, 20, 30}, {350, 90, 0}, {45, 270, 180}, {0, 0, 0}};
    for (Vec3 e : cases) {
        Quat q = Quat::fromEuler(e);
        // Compares rotations, not angles, since different triples can mean the same turn, such as
        // 350 and -10 about one axis.
        Quat back = Quat::fromEuler(q.eulerAngles());
        EXPECT_LT(angleBetween(q, back), 0.01f) << e;
    }
    // Roll about the forward axis only.
    Vec3 e = Quat::fromEuler(0, 0, 15).eulerAngles();
    EXPECT_NEAR(e.z, 15, 1e-3);
    EXPECT_NEAR(e.x, 0, 1e-3);
}

TEST(EngineTransform, LookAtItsOwnPositionKeepsTheRotation) {
    TestWorld world;
    auto& o = world.create("enemy");
    o.transform().setPosition({1, 2, 3});
    o.transform().setEulerAngles({0, 45, 0});
    Quat before = o.transform().rotation();
    // The direction to its own position has zero length and gives no heading, so the rotation must
    // come back exactly equal.
    o.transform().lookAt(Vec3{1, 2, 3});
    EXPECT_EQ(o.transform().rotation(), before);
    o.transform().lookAt(Vec3{1, 2, 13});
    expectNear(o.transform().forward(), {0, 0, 1});
    // Straight up: no NaN either.
    o.transform().lookAt(Vec3{1, 12, 3});
    expectNear(o.transform().forward(), {0, 1, 0});
    EXPECT_TRUE(o.transform().up().isFinite());
}

// A quaternion already unit to the last bit comes back as it is; every other one is divided by
// its length as ever, to the same bits.
TEST(EngineMath, NormalizingGivesTheBitsOfDividingByTheLength) {
    auto longWay = [](Quat q) {
        float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        return Quat{q.x / l, q.y / l, q.z / l, q.w / l};
    };
    // Compares representations, which tells -0.0 from 0.0 where == does not. The copy relies on
    // Quat being exactly four packed floats.
    auto bits = [](Quat q) {
        std::array<std::uint32_t, 4> b;
        std::memcpy(b.data(), &q, sizeof q);
        return b;
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> any(-1, 1);
    for (int i = 0; i < 20000; ++i) {
        Quat q{any(rng), any(rng), any(rng), any(rng)};
        // Raw, once normalized (unit or a bit off) and twice: all the way long or short.
        for (Quat in : {q, longWay(q), longWay(longWay(q))})
            ASSERT_EQ(bits(in.normalized()), bits(longWay(in))) << i;
    }
    EXPECT_EQ(bits(Quat{0, 0, -0.0f, 1}.normalized()), bits(Quat{0, 0, -0.0f, 1}));
    // Kept out of the loop because longWay would compute 0/0 here and give NaN; normalized() must
    // answer with the identity.
    EXPECT_EQ(bits(Quat{0, 0, 0, 0}.normalized()), bits(Quat::identity()));
}

TEST(EngineMath, SmoothDampAngleTakesTheShortWayAndNeverDividesByZero) {
    float v = 0;
    float a = mathf::dampAngleTowards(350, 10, v, 0.3f, kFrameSeconds);
    EXPECT_GT(a, 350);  // towards 370, not down through 180
    // Cleared so the second call starts from rest, whatever the first left in v.
    v = 0;
    // With a smoothing time of 0 the value must arrive at 5 within a single frame and stay finite.
    float b = mathf::dampTowards(0, 5, v, 0, kFrameSeconds);
    EXPECT_TRUE(std::isfinite(b));
    EXPECT_NEAR(b, 5, 1e-3);
}

}  // namespace
}  // namespace contrail
