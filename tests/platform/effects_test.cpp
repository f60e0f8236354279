// Particle bursts, trails and tweened motion, all in game time.
#include <gtest/gtest.h>

#include "platform/engine/time.h"
#include "platform/services/particle_effect.h"
#include "platform/services/trail.h"
#include "platform/services/tween_animation.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;

// Fixture with one burst effect at (10, 0, 5). Its settings are made before the first step, which
// wakes it. It does not play by itself, so each test starts it.
struct ParticleTest : ::testing::Test {
    TestWorld world;
    ParticleEffect& fx = world.add<ParticleEffect>("boom");
    void SetUp() override {
        fx.duration = 0.5f;
        fx.burstCount = 12;
        fx.speed = 4;
        fx.transform().setPosition({10, 0, 5});
        world.step();
    }
};

TEST_F(ParticleTest, ABurstEndsAfterItsDurationOfGameTime) {
    fx.play();
    EXPECT_TRUE(fx.isPlaying());
    // Half a second is 30 frames at sixty a second: after 29 the burst still runs, and the next
    // one ends it and removes its particles.
    world.step(29);
    EXPECT_TRUE(fx.isPlaying());
    world.step();
    EXPECT_FALSE(fx.isPlaying());
    EXPECT_TRUE(fx.particles().empty());
    EXPECT_EQ(fx.playCount(), 1);
}

TEST_F(ParticleTest, ParticlesFlyOutAtTheirSpeedTheSameWayEveryTime) {
    fx.play();
    world.step(15);  // a quarter second
    auto ps = fx.particles();
    ASSERT_EQ(ps.size(), 12u);
    Vec3 sum;
    for (Vec3 p : ps) {
        // A quarter second at speed 4 carries each particle 1 unit from the centre, whatever its
        // direction.
        EXPECT_NEAR(distance(p, {10, 0, 5}), 1.0f, 1e-4f);
        // Offsets in opposite directions cancel out. Twelve particles flying the same way would
        // add up to a length of 12.
        sum += p - Vec3{10, 0, 5};
    }
    EXPECT_LT(sum.length(), 0.5f) << "the burst spreads all round";
    EXPECT_FLOAT_EQ(fx.progress(), 0.5f);

    // A second effect with the same settings and place. The particles are compared exactly, so the
    // spread may depend neither on chance nor on which object plays it, nor on how often it has
    // played.
    auto& twin = world.add<ParticleEffect>("twin");
    twin.burstCount = 12;
    twin.speed = 4;
    twin.duration = 0.5f;
    twin.transform().setPosition({10, 0, 5});
    // The twin has to wake before it can play. The extra frame does no harm to fx, which starts
    // over when played again.
    world.step();
    twin.play();
    fx.play();  // restarts from the beginning
    world.step(15);
    EXPECT_EQ(twin.particles(), fx.particles());
    EXPECT_EQ(fx.playCount(), 2);
}

TEST_F(ParticleTest, StopPauseAndInactiveObjects) {
    fx.play();
    world.step(5);
    fx.stop();
    EXPECT_FALSE(fx.isPlaying());
    fx.play();
    // At time scale 0 the 120 frames add no game time, so elapsed stays at 0 although the burst
    // lasts only 30 frames.
    world.engine().setTimeScale(0);
    world.step(120);
    EXPECT_TRUE(fx.isPlaying()) << "a paused game freezes the burst";
    EXPECT_FLOAT_EQ(fx.elapsed(), 0);
    world.engine().setTimeScale(1);
    fx.object().setActive(false);
    EXPECT_FALSE(fx.isPlaying());
    // An inactive object ignores play. The count of 2 comes from the two calls made while it was
    // active.
    fx.play();
    EXPECT_FALSE(fx.isPlaying());
    EXPECT_EQ(fx.playCount(), 2);
}

TEST_F(ParticleTest, LoopingAndPlayOnAwake) {
    auto& sparkle = world.add<ParticleEffect>("sparkle");
    sparkle.loop = true;
    sparkle.playOnWake = true;
    sparkle.duration = 0.5f;
    world.step();
    EXPECT_TRUE(sparkle.isPlaying());
    // 45 frames are 0.75 s. One full round of 0.5 s is taken off and leaves 0.25 s in the second.
    world.step(45);
    EXPECT_TRUE(sparkle.isPlaying());
    EXPECT_NEAR(sparkle.elapsed(), 0.25f, 1e-5f);
}

TEST_F(ParticleTest, PlayingAnEffectPlaysTheActiveEffectsBeneathItAndDebrisFalls) {
    // Each effect hangs below the one before: fx, then debris, then hidden. Playing fx has to
    // reach down the tree and pass over the inactive one.
    auto& debris = world.create("debris", &fx.object()).addComponent<ParticleEffect>();
    debris.duration = 1;
    debris.burstCount = 12;
    debris.speed = 4;
    debris.gravity = 10;
    auto& hidden = world.create("hidden", &debris.object()).addComponent<ParticleEffect>();
    hidden.object().setActive(false);
    world.step();
    fx.play();
    EXPECT_TRUE(debris.isPlaying());
    EXPECT_FALSE(hidden.isPlaying());
    EXPECT_EQ(fx.playCount(), 1);
    EXPECT_EQ(debris.playCount(), 1);
    // Restarted in the same frame as fx was played, so both bursts are still the same age when
    // they are compared below.
    debris.restart();  // on its own: the one above is not played again
    EXPECT_EQ(fx.playCount(), 1);

    // Twenty frames give t squared = 1/9, so gravity 10 pulls the debris 0.5 * 10 / 9 = 0.56
    // lower. Sideways the two bursts match particle by particle, which also needs the same order
    // in both lists.
    world.step(20);  // a third of a second: the same spread, half g t^2 lower
    auto flying = fx.particles(), falling = debris.particles();
    ASSERT_EQ(flying.size(), falling.size());
    for (std::size_t i = 0; i < flying.size(); ++i) {
        EXPECT_NEAR(falling[i].x, flying[i].x, 1e-4f);
        EXPECT_NEAR(falling[i].y, flying[i].y - 0.5f * 10 / 9.0f, 1e-4f);
    }
}

TEST(Trails, KeepASecondOfPointsBreakAtJumpsAndStandStillWhilePaused) {
    TestWorld world;
    auto& trail = world.add<Trail>("wingtip");
    trail.lifetime = 1;
    trail.maxStep = 6;
    // Moves the object and then runs a frame, so the trail takes its point at the new place.
    auto fly = [&](int frames, float step) {
        for (int i = 0; i < frames; ++i) {
            trail.transform().translate({0, 0, step}, Space::World);
            world.step();
        }
    };
    fly(30, 0.5f);
    EXPECT_EQ(trail.pointCount(), 30);
    EXPECT_TRUE(trail.point(0).startsAfresh);
    EXPECT_FALSE(trail.point(29).startsAfresh);
    EXPECT_EQ(trail.point(29).at, trail.transform().position());
    fly(60, 0.5f);
    // Ninety frames have been flown, but points older than the one-second lifetime are dropped. A
    // point exactly one second old may fall on either side through rounding, hence 60 or 61.
    EXPECT_GE(trail.pointCount(), 60) << "a second's worth";
    EXPECT_LE(trail.pointCount(), 61);
    EXPECT_LE(trail.now() - trail.point(0).time, 1.0 + 1e-9);

    // 20 is more than maxStep, so the new point begins a separate piece instead of being joined to
    // the last one. The usual 0.5 a frame stays well below the limit.
    trail.transform().translate({20, 0, 0}, Space::World);  // a respawn's jump
    world.step();
    EXPECT_TRUE(trail.point(trail.pointCount() - 1).startsAfresh);

    Time::setTimeScale(0);
    int before = trail.pointCount();
    // The object still moves during these frames, but with game time stopped no point is added and
    // none grows old.
    fly(10, 0.5f);
    EXPECT_EQ(trail.pointCount(), before) << "paused: the ribbon stands still";
    Time::setTimeScale(1);

    trail.setEnabled(false);
    EXPECT_EQ(trail.pointCount(), 0) << "hidden, it leaves nothing to come back to";
}

// One row of the tween table: the settings, how long to run, and where the object should be.
struct TweenCase {
    bool pingPong, loop;
    int frames;  // counted from the frame it starts in
    float x;     // offset from where the object stood
    bool playing;
};

TEST(Tween, PositionsOverGameTime) {
    // One way from 0 to 2 takes 60 frames. Swinging back and forth, frame 90 is on the way back at
    // 1 and frame 120 is at 0. Looping without the swing jumps to 0 at frame 60 and reaches 0.5 at
    // 75. Without a loop the tween ends at 2 after 60 frames, or at 0 after 120 with the swing,
    // and stays there.
    const TweenCase cases[] = {
        {true, true, 30, 1, true},    {true, true, 60, 2, true},     {true, true, 90, 1, true},
        {true, true, 120, 0, true},   {true, true, 150, 1, true},    {false, true, 30, 1, true},
        {false, true, 60, 0, true},   {false, true, 75, 0.5f, true}, {false, false, 30, 1, true},
        {false, false, 60, 2, false}, {false, false, 90, 2, false},  {true, false, 90, 1, true},
        {true, false, 120, 0, false}, {true, false, 200, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "pingPong " << c.pingPong << " loop " << c.loop << " frames " << c.frames);
        // A fresh world for each row, so the frame count begins with the tween's own start.
        TestWorld world;
        auto& tw = world.add<TweenAnimation>("enemy");
        // The tween works as an offset from where the object stands: x is expected at 5 plus the
        // offset, while y keeps its 1.
        tw.transform().setLocalPosition({5, 1, 0});
        tw.to = {2, 0, 0};
        tw.pingPong = c.pingPong;
        tw.loop = c.loop;
        world.step(c.frames);
        EXPECT_NEAR(tw.transform().localPosition().x, 5 + c.x, 1e-5f);
        EXPECT_FLOAT_EQ(tw.transform().localPosition().y, 1);
        EXPECT_EQ(tw.isPlaying(), c.playing);
    }
}

// Fixture for a move from -1 to 1. The object stands at the origin, so x() reads the offset
// directly, and the speed of 2 a second makes 15 frames worth 0.5.
struct TweenTest : ::testing::Test {
    TestWorld world;
    TweenAnimation& tw = world.add<TweenAnimation>("enemy");
    void SetUp() override {
        tw.from = {-1, 0, 0};
        tw.to = {1, 0, 0};
    }
    float x() const { return tw.transform().localPosition().x; }
};

TEST_F(TweenTest, RestartGoesBackToTheBeginningAtOnceAndStopHolds) {
    world.step(30);
    EXPECT_NEAR(x(), 0, 1e-5f);
    // The position is checked with no step in between: restart has to move the object itself and
    // not leave that to the next update.
    tw.restart();
    EXPECT_NEAR(x(), -1, 1e-5f);
    world.step(15);
    EXPECT_NEAR(x(), -0.5f, 1e-5f);
    tw.stop();
    world.step(30);
    EXPECT_NEAR(x(), -0.5f, 1e-5f);
    EXPECT_FALSE(tw.isPlaying());
    tw.play();  // resumes where it stopped
    // Half a unit on from -0.5 gives 0. Had play begun again from the start, x would be -0.5.
    world.step(15);
    EXPECT_NEAR(x(), 0, 1e-5f);
}

TEST_F(TweenTest, WaitsForPlayWhenNotPlayingOnStartAndFreezesWhilePaused) {
    tw.playOnStart = false;
    world.step(10);
    EXPECT_FALSE(tw.isPlaying());
    // Until it is played the tween leaves the object where it stands, at 0 and not at its from
    // value of -1. Playing then moves it there at once.
    EXPECT_EQ(x(), 0);
    tw.play();
    EXPECT_NEAR(x(), -1, 1e-5f);
    world.engine().setTimeScale(0);
    world.step(100);
    EXPECT_NEAR(x(), -1, 1e-5f);
}

TEST_F(TweenTest, MovingTheObjectElsewhereMovesTheSwingWithIt) {
    world.step(30);  // at offset 0
    // The object is moved while the offset is 0, so 100 becomes its new resting place. Half a
    // second later the offset is 1 and x is 101. Writing the offset as an absolute position would
    // have pulled it back to 1.
    tw.transform().setLocalPosition({100, 0, 0});
    world.step(30);  // offset 0 -> 1
    EXPECT_NEAR(x(), 101, 1e-4f);
}

}  // namespace
}  // namespace contrail
