// The goal tracker in a run: a goal met in flight is paid with a word on the HUD, and the run's
// end goes into the history with how it ended.
#include <gtest/gtest.h>

#include "progress/goals.h"
#include "progress/run_history.h"
#include "progress/stored_keys.h"
#include "run/goal_tracker.h"
#include "support/run_fixture.h"

namespace contrail {
namespace {

using test::RunFixture;
using test::TestWorld;

// Drives a GoalTracker through short flights in a test world and checks what it leaves in the
// stored keys, on the HUD and in the run history. The fixture pins the day, hangs a toast panel
// with its text on the tracker, and steps once before a test begins. The tests then change the
// tally, the fuel or the scene, step the world and read the stores back.
struct GoalRun : ::testing::Test {
    TestWorld world;
    RunFixture run{world};
    GoalTracker* tracker = nullptr;
    void SetUp() override {
        Goals::setToday(20270104);
        SceneObject& o = world.create("GoalTracker");
        tracker = &o.addComponent<GoalTracker>();
        SceneObject& plate = world.create("GoalMet", &o);
        tracker->toastPanel = plate;
        tracker->toast = world.create("Text", &plate).addComponent<Text>();
        world.step();
    }
};

TEST_F(GoalRun, AGoalMetInFlightIsPaidAndSaidOnTheHud) {
    int shields = -1;
    // There is no break, so the last matching goal counted within a single run wins; its index
    // serves as the goal's kind.
    for (std::size_t i = 0; i < goalTable().size(); ++i)
        if (goalTable()[i].measure == GoalMeasure::ShieldsPicked && !goalTable()[i].acrossRuns)
            shields = static_cast<int>(i);
    stored::GoalKind0.set(shields);
    stored::GoalProgress0.set(0);
    stored::GoalReward0.set(Goals::rewardFor(shields, 0));
    run.startRun();
    EXPECT_FALSE(tracker->toastPanel->activeSelf());
    const int before = stored::Coins.get();
    // Exactly the target, so reaching it has to be enough.
    RunGoals::tally.shieldsPicked = goalTable()[shields].target;
    world.step();
    EXPECT_EQ(stored::Coins.get(), before + Goals::rewardFor(shields, 0));
    EXPECT_EQ(run.gm->TotalCoinsCollect->text, std::to_string(stored::Coins.get()));
    EXPECT_EQ(run.gm->gamePlayCoins, 0) << "a goal's coins are not the run's";
    EXPECT_TRUE(tracker->toastPanel->activeSelf());
    EXPECT_NE(tracker->toast->text.find(goalTable()[shields].text), std::string::npos);
    world.stepSeconds(3.5);
    EXPECT_FALSE(tracker->toastPanel->activeSelf());
    EXPECT_NE(Goals::current()[0].kind, shields);
}

TEST_F(GoalRun, ARunOutOfFuelIsKeptInTheHistoryOnce) {
    run.startRun();
    world.stepSeconds(2);
    run.logic->fuelSider->setValue(0.0f);
    world.stepSeconds(8);
    ASSERT_TRUE(run.gm->restartPanel->activeSelf());
    auto runs = RunHistory::load();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].end, "fuel");
    // Distance grows by about one for a second flown: the 2 s before the fuel went give 2.0, and
    // the 8 s after it may add no more than 0.1.
    EXPECT_NEAR(runs[0].distance, 2.0f, 0.1f);
    EXPECT_EQ(runs[0].date, "2027-01-04");
    world.stepSeconds(2);
    EXPECT_EQ(RunHistory::load().size(), 1u);
}

TEST_F(GoalRun, ARunLeftForAnotherSceneIsKeptAsLeftAndAnUnflownOneIsNot) {
    world.loadScene(
        "Elsewhere", [](Scene&) {}, 3);
    EXPECT_TRUE(RunHistory::load().empty()) << "no flight, no run";
}

// Uses its own world, with no toast and no pinned day, so a run must be recorded without either.
TEST(GoalRunLeft, ARunLeftMidFlightIsKeptAsLeft) {
    TestWorld world;
    RunFixture run(world);
    world.create("GoalTracker").addComponent<GoalTracker>();
    world.step();
    run.startRun();
    world.stepSeconds(1);
    world.loadScene(
        "Elsewhere", [](Scene&) {}, 3);
    auto runs = RunHistory::load();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].end, "left");
}

}  // namespace
}  // namespace contrail
