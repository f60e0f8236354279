// Game time, timed calls and waiting sequences.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;

// Checks game time, named calls and coroutine sequences by stepping a world at sixty frames a
// second and comparing frame numbers, not wall-clock time. Components own the calls and sequences
// they start, under names used to query, stop or restart them; Plain exists only to own some. The
// sequence lambdas take what they touch as reference parameters, not captures, because the
// temporary lambda is gone by the time its coroutine resumes.
class Plain : public ComponentOf<Plain> {};

class Blinker : public ComponentOf<Blinker> {
  public:
    std::vector<std::int64_t> steps;  // frame of each colour change
    // Restarts itself under its own name as its last act, while the old run is still executing.
    // The new run must take the old one's place, or the count of running sequences would grow with
    // each cycle.
    Sequence Blink() {
        steps.push_back(Time::frameCount());
        co_await wait(0.1f);
        steps.push_back(Time::frameCount());
        co_await wait(0.1f);
        startSequence("Blink", Blink());
    }
};

struct EngineTime : ::testing::Test {
    TestWorld world;
};

TEST_F(EngineTime, HalfASecondIsExactlyThirtyFrames) {
    auto& c = world.add<Plain>("c");
    std::int64_t resumedAt = -1, calledAt = -1;
    world.step();  // frame 1
    c.startSequence("wait", [](std::int64_t& at) -> Sequence {
        co_await wait(0.5f);
        at = Time::frameCount();
    }(resumedAt));
    c.callLater("call", 0.5f, [&] { calledAt = Time::frameCount(); });
    // Half a second is 30 frames, so what was started in frame 1 is due in frame 31. These 29
    // steps end in frame 30, one short, which catches a wait that ends early.
    world.step(29);
    EXPECT_EQ(resumedAt, -1);
    EXPECT_EQ(calledAt, -1);
    world.step();
    EXPECT_EQ(resumedAt, 31);
    EXPECT_EQ(calledAt, 31);
    EXPECT_DOUBLE_EQ(Time::time(), 31.0 / 60.0);
}

TEST_F(EngineTime, ACallNeverRunsInTheFrameItWasMade) {
    auto& c = world.add<Plain>("c");
    int runs = 0;
    // Re-arms itself with no delay: one run per frame, never a spin.
    std::function<void()> rearm = [&] {
        ++runs;
        // Armed from inside a running call. If a zero delay were due at once, this would loop
        // within one frame; instead five steps give five runs. The negative delay of the first
        // call is treated alike.
        c.callLater("again", 0.0f, rearm);
    };
    c.callLater("again", -1.0f, rearm);
    world.step(5);
    EXPECT_EQ(runs, 5);
}

TEST_F(EngineTime, CancelByNameTouchesOnlyThatComponent) {
    auto& a = world.add<Plain>("a");
    auto& b = world.add<Plain>("b");
    int aFired = 0, bFired = 0, aOther = 0;
    a.callLater("Fire", 0.25f, [&] { ++aFired; });
    a.callLater("Other", 0.25f, [&] { ++aOther; });
    b.callLater("Fire", 0.25f, [&] { ++bFired; });
    a.cancelCalls("Fire");
    EXPECT_FALSE(a.isCallPending("Fire"));
    EXPECT_TRUE(b.isCallPending("Fire"));
    world.stepSeconds(0.25);
    EXPECT_EQ(aFired, 0);
    EXPECT_EQ(aOther, 1);
    EXPECT_EQ(bFired, 1);
    EXPECT_FALSE(b.isCallPending("Fire"));
}

TEST_F(EngineTime, RepeatingCallsKeepTheirPeriod) {
    auto& c = world.add<Plain>("c");
    std::vector<std::int64_t> frames;
    c.callRepeating("Repeat", 1.0f, 0.25f, [&] { frames.push_back(Time::frameCount()); });
    world.stepSeconds(2.0);
    // The first run comes after 1 s, in frame 60, then one every 0.25 s, or 15 frames. Frame 120
    // is the last step of the 2 s and is included, which makes five.
    EXPECT_EQ(frames, (std::vector<std::int64_t>{60, 75, 90, 105, 120}));
    c.cancelCalls("Repeat");
    world.stepSeconds(1.0);
    EXPECT_EQ(frames.size(), 5u);
}

TEST_F(EngineTime, TimeScaleZeroFreezesCallsAndSequences) {
    auto& c = world.add<Plain>("c");
    bool called = false, resumed = false;
    c.callLater("call", 1.0f, [&] { called = true; });
    c.startSequence("seq", [](bool& r) -> Sequence {
        co_await wait(1.0f);
        r = true;
    }(resumed));
    world.stepSeconds(0.5);
    Time::setTimeScale(0);
    world.step(600);
    EXPECT_FALSE(called);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(Time::frameTime(), 0.0f);
    Time::setTimeScale(1);
    // Half of the 1 s wait passed before the freeze, so the other half must be enough now: the
    // remaining time is neither restarted nor used up by the 600 frozen frames.
    world.stepSeconds(0.5);
    EXPECT_TRUE(called);
    EXPECT_TRUE(resumed);
}

// Suspended (covered by a full-screen ad), the game stands still whatever time scale it sets;
// the systems go on, and so does a scene load asked for before.
TEST_F(EngineTime, ASuspendedEngineRunsItsSystemsButNotTheGame) {
    struct Frames : EngineSystem {
        int begun = 0, ended = 0;
        void frameBegin() override { ++begun; }
        void frameEnd() override { ++ended; }
    };
    struct Updates : ComponentOf<Updates> {
        int wakes = 0, starts = 0, updates = 0;
        void wake() override { ++wakes; }
        void start() override { ++starts; }
        void update() override { ++updates; }
    };
    auto& frames = world.engine().addSystem(std::make_unique<Frames>());
    auto& c = world.add<Updates>("c");
    bool called = false;
    c.callLater("call", 0.5f, [&] { called = true; });
    world.step();
    world.engine().setSuspended(true);
    // Setting the time scale must not set a suspended game going again.
    Time::setTimeScale(1);
    world.step(60);
    EXPECT_EQ(frames.begun, 61);
    EXPECT_EQ(frames.ended, 61);
    EXPECT_EQ(c.updates, 1);
    EXPECT_FALSE(called);
    EXPECT_EQ(Time::frameCount(), 1);
    EXPECT_DOUBLE_EQ(Time::time(), 1.0 / 60);
    auto& added = world.add<Updates>("added");
    world.step();
    EXPECT_EQ(added.wakes, 1) << "what is added wakes";
    // Unlike wake(), start() waits for a frame in which the game runs.
    EXPECT_EQ(added.starts, 0);

    world.engine().registry().add("Next", 3,
                                  [](Scene& s) { s.create("n").addComponent<Updates>(); });
    world.engine().loadScene("Next");
    world.step();
    EXPECT_EQ(world.scene().name(), "Next");
    auto n = world.scene().findObjectOfType<Updates>();
    ASSERT_TRUE(n);
    EXPECT_EQ(n->updates, 0);
    EXPECT_EQ(n->wakes, 1);
    world.engine().setSuspended(false);
    world.step();
    EXPECT_EQ(n->starts, 1);
    EXPECT_EQ(n->updates, 1);
    // Of the 64 steps in this test only the first and the last ran the game, and the load didn't
    // reset the count.
    EXPECT_EQ(Time::frameCount(), 2);
}

TEST_F(EngineTime, ASelfRestartingSequenceNeverPilesUpAndStopsOnOneStop) {
    auto& b = world.add<Blinker>("fuel");
    world.step();
    b.startSequence("Blink", b.Blink());
    world.stepSeconds(1.0);
    EXPECT_EQ(world.engine().scheduler().runningSequences(), 1u);
    ASSERT_GE(b.steps.size(), 10u);
    // A wait of 0.1 s is 6 frames. The gap across a restart is 6 as well, so the new run has to
    // take its first step in the frame in which the old one ends.
    for (std::size_t i = 1; i < b.steps.size(); ++i) EXPECT_EQ(b.steps[i] - b.steps[i - 1], 6);
    EXPECT_TRUE(b.isSequenceRunning("Blink"));
    b.stopSequence("Blink");
    EXPECT_FALSE(b.isSequenceRunning("Blink"));
    auto count = b.steps.size();
    world.stepSeconds(1.0);
    EXPECT_EQ(b.steps.size(), count);
    EXPECT_EQ(world.engine().scheduler().runningSequences(), 0u);
}

TEST_F(EngineTime, DeactivationEndsCallsAndSequencesButDisablingDoesNot) {
    struct Case {
        const char* what;
        std::function<void(Plain&)> act;
        bool keeps;
    };
    const Case cases[] = {
        {"disable the component", [](Plain& p) { p.setEnabled(false); }, true},
        {"deactivate the object", [](Plain& p) { p.object().setActive(false); }, false},
        {"deactivate the parent", [](Plain& p) { p.object().parent()->setActive(false); }, false},
        {"destroy the object", [](Plain& p) { destroy(p.object()); }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestWorld w;
        auto& parent = w.create("parent");
        auto& p = w.create("p", &parent).addComponent<Plain>();
        int calls = 0, steps = 0;
        p.callLater("call", 0.5f, [&] { ++calls; });
        p.startSequence("seq", [](int& s) -> Sequence {
            for (;;) {
                ++s;
                co_await nextFrame();
            }
        }(steps));
        w.step();
        k.act(p);
        // Reactivating does not bring anything back: a dropped call is not postponed.
        if (!k.keeps && !p.object().destroyRequested()) {
            // Both levels are switched on again, whichever of them the case switched off.
            p.object().setActive(true);
            parent.setActive(true);
        }
        // Taken after the action, so only steps made since then count as the sequence still
        // running.
        int stepsBefore = steps;
        w.stepSeconds(1.0);
        EXPECT_EQ(calls, k.keeps ? 1 : 0);
        EXPECT_EQ(steps > stepsBefore, k.keeps);
    }
}

TEST_F(EngineTime, ASequenceMayStopOrDestroyItselfMidStep) {
    auto& c = world.add<Plain>("c");
    int after = 0;
    c.startSequence("self", [](Plain& p, int& a) -> Sequence {
        co_await nextFrame();
        p.stopSequence("self");
        ++a;  // the step finishes; the sequence is removed after it
        co_await nextFrame();
        ++a;
    }(c, after));
    auto& d = world.add<Plain>("d");
    d.startSequence("doom", [](Plain& p) -> Sequence {
        co_await nextFrame();
        // The coroutine asks for its own owner to be destroyed and then runs on to the next wait,
        // so its state must outlive this step.
        destroy(p.object());
        co_await nextFrame();
    }(d));
    world.step(3);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(world.scene().objectCount(), 1u);
    EXPECT_EQ(world.errors(), 0);
}

TEST_F(EngineTime, AnExceptionInASequenceEndsItAndIsLogged) {
    auto& c = world.add<Plain>("c");
    c.startSequence("bad", []() -> Sequence {
        co_await nextFrame();
        throw std::runtime_error("broken step");
    }());
    world.step(2);
    EXPECT_FALSE(c.isSequenceRunning("bad"));
    // The exception must not escape step(). It is logged once, with the sequence's name and the
    // exception's own text.
    EXPECT_EQ(world.log().count(LogLevel::Error, "sequence 'bad'"), 1);
    EXPECT_EQ(world.log().count(LogLevel::Error, "broken step"), 1);
}

}  // namespace
}  // namespace contrail
