// How many fixed steps each drawn frame runs, on a made-up clock: play keeps real-time speed on
// a machine that draws fewer than 60 frames a second, up to the bound.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/step_budget.h"

namespace contrail {
namespace {

using Clock = StepBudget::Clock;
using std::chrono::microseconds;

struct Frames {
    Clock::time_point t{};
    StepBudget budget{60, [this] { return t; }};
    long steps = 0;
    std::vector<int> each;

    // Frames `every` apart (plus a wobble that alternates early and late) for `seconds`.
    void run(microseconds every, double seconds, microseconds wobble = microseconds{0}) {
        const Clock::time_point end =
            t + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        bool late = false;
        while (t < end) {
            t += every + (late ? wobble : -wobble);
            late = !late;
            int n = budget.stepsDue();
            each.push_back(n);
            steps += n;
        }
    }
};

struct PaceCase {
    const char* what;
    int frameMicros;
    double gameSpeed;  // game seconds a real second
};

class StepBudgetPace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(StepBudgetPace, GameTimeKeepsToRealTimeUpToTheBound) {
    Frames f;
    f.budget.stepsDue();  // the first frame
    f.run(microseconds{GetParam().frameMicros}, 10.0);
    EXPECT_NEAR(static_cast<double>(f.steps) / 60 / 10.0, GetParam().gameSpeed, 0.01);
    for (int n : f.each) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, StepBudget::kMostSteps);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Machines, StepBudgetPace,
    ::testing::Values(PaceCase{"sixty", 16667, 1.0}, PaceCase{"forty", 25000, 1.0},
                      PaceCase{"thirty", 33333, 1.0}, PaceCase{"twenty", 50000, 1.0},
                      PaceCase{"fifteen", 66667, 1.0},
                      // Below 15 frames a second the bound holds: 4 steps a frame, slower play.
                      PaceCase{"ten", 100000, 40.0 / 60}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(StepBudget, ADisplayAtSixtyThatWobblesStepsOnceEveryFrame) {
    Frames f;
    f.run(microseconds{16667}, 5.0, microseconds{3000});
    for (std::size_t i = 0; i < f.each.size(); ++i) ASSERT_EQ(f.each[i], 1) << "frame " << i;
}

TEST(StepBudget, AStallIsLetGoNotCaughtUpOverTheNextFrames) {
    Frames f;
    f.run(microseconds{16667}, 1.0);
    f.t += std::chrono::seconds{2};  // the page in the background, the window dragged
    EXPECT_EQ(f.budget.stepsDue(), StepBudget::kMostSteps);
    EXPECT_NEAR(f.budget.droppedSeconds(), 2.0 - 4.0 / 60 + 1.0 / 60, 0.02);
    f.each.clear();
    f.run(microseconds{16667}, 1.0);
    for (std::size_t i = 0; i < f.each.size(); ++i) ASSERT_EQ(f.each[i], 1) << "frame " << i;
}

TEST(StepBudget, FramesFasterThanSixtyRunOneStepEachAndOweNoMore) {
    // Unpaced frames still step; the budget only ever adds steps, so an unpaced loop is as
    // fast as it was. What it owes back stays within a step: slowing down later is not punished.
    Frames f;
    f.run(microseconds{1000}, 1.0);
    EXPECT_EQ(f.steps, static_cast<long>(f.each.size()));
    f.each.clear();
    f.run(microseconds{33333}, 1.0);
    EXPECT_EQ(f.each.front(), 1);
    EXPECT_EQ(f.each[1], 2);
}

}  // namespace
}  // namespace contrail
