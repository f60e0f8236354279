// Goals: three at a time, paid once when met and replaced by another, progress over several runs
// kept, the daily goal of each day, damaged stored values repaired; and the run history.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "progress/goals.h"
#include "progress/run_history.h"
#include "progress/stored_keys.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;

// The tests fix the day by hand, so the daily goal in slot 2 doesn't depend on the clock.
constexpr int kDay = 20270104;

// Scans the goal table from the top and returns the index of the first row matching both the
// measure and the span. Without a match it records a failure and returns 0, so the caller carries
// on with a usable index instead of reading past the table.
int kindWith(GoalMeasure m, bool acrossRuns) {
    auto table = goalTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].measure == m && table[i].acrossRuns == acrossRuns) return static_cast<int>(i);
    ADD_FAILURE() << "no such goal";
    return 0;
}

// Slot 0 holds `kind`, freshly drawn.
void holds(int kind) {
    // This first read lets a fresh store make its opening draw, so the values set below replace
    // drawn goals rather than being drawn over.
    Goals::current();
    stored::GoalKind0.set(kind);
    stored::GoalProgress0.set(0);
    // The reward must agree with the number of goals met so far, because a stored reward out of
    // reach is repaired with a warning.
    stored::GoalReward0.set(Goals::rewardFor(kind, stored::GoalsMet.get()));
    // Keeps slot 1 off the same kind. The modulo holds the substitute inside the table, which has
    // at least 20 rows: kind 19 is followed by 0.
    if (stored::GoalKind1.get() == kind) stored::GoalKind1.set((kind + 1) % 20);
}

TEST(Goals, AFreshStoreDrawsThreeDifferentGoalsWithoutAWord) {
    TestWorld world;
    Goals::setToday(kDay);
    auto goals = Goals::current();
    std::set<int> kinds;
    for (const GoalSlot& g : goals) {
        kinds.insert(g.kind);
        EXPECT_EQ(g.progress, 0);
        EXPECT_GT(g.reward, 0);
    }
    // The set drops duplicates, so three entries from three slots mean that no kind repeats, the
    // daily goal included.
    EXPECT_EQ(kinds.size(), 3u);
    EXPECT_TRUE(goals[2].daily);
    EXPECT_EQ(goals[2].kind, Goals::dailyKind(kDay));
    EXPECT_EQ(world.log().count(LogLevel::Warning), 0);
    EXPECT_GE(goalTable().size(), 20u);
    // Kept across launches: the same goals read back.
    auto again = Goals::current();
    for (int i = 0; i < Goals::kSlots; ++i) EXPECT_EQ(again[i].kind, goals[i].kind);
}

TEST(Goals, AMetGoalPaysOnceAndGivesWayToAnotherThatPaysMore) {
    TestWorld world;
    Goals::setToday(kDay);
    const int ships = kindWith(GoalMeasure::ShipsSunk, false);
    holds(ships);
    // Starting from 40 rather than 0 shows that the reward is added to the balance and doesn't
    // overwrite it.
    stored::Coins.set(40);
    const int reward = Goals::current()[0].reward;
    const int target = goalTable()[ships].target;

    Goals::beginRun();
    // A reference to the shared run tally, not a copy, so the counts set below are the ones the
    // running game would hold.
    RunTally& tally = RunGoals::tally;
    // One short of the target is the nearest miss: settle must pay nothing but still record the
    // progress.
    tally.shipsSunk = target - 1;
    EXPECT_TRUE(Goals::settle(tally).empty());
    EXPECT_EQ(Goals::current()[0].progress, target - 1);
    tally.shipsSunk = target;
    auto met = Goals::settle(tally);
    ASSERT_EQ(met.size(), 1u);
    EXPECT_EQ(met[0].kind, ships);
    EXPECT_EQ(stored::Coins.get(), 40 + reward);
    EXPECT_EQ(stored::GoalsMet.get(), 1);

    auto next = Goals::current()[0];
    EXPECT_NE(next.kind, ships);
    // One goal has now been met, so the successor's reward is worked out with 1 where the first
    // goal's used 0. The next check shows that this pays more for the same kind.
    EXPECT_EQ(next.reward, Goals::rewardFor(next.kind, 1));
    EXPECT_GT(Goals::rewardFor(next.kind, 1), Goals::rewardFor(next.kind, 0));
    // What the run did before the new goal came does not count towards it.
    EXPECT_EQ(next.progress, 0);
    // The same tally still stands at the old target. Settling it again must neither meet the new
    // goal nor pay the old one twice.
    EXPECT_TRUE(Goals::settle(tally).empty());
    EXPECT_EQ(stored::Coins.get(), 40 + reward);
}

TEST(Goals, ProgressOverSeveralRunsIsKeptAndOneRunsIsNot) {
    TestWorld world;
    Goals::setToday(kDay);
    const int across = kindWith(GoalMeasure::EnemiesShot, true);
    const int oneRun = kindWith(GoalMeasure::ShieldsPicked, false);
    holds(across);
    // Slot 1 gets a goal of the other sort, so the same runs drive both and the two can be
    // compared side by side.
    stored::GoalKind1.set(oneRun);
    stored::GoalReward1.set(Goals::rewardFor(oneRun, 0));
    stored::GoalProgress1.set(0);

    for (int run = 1; run <= 3; ++run) {
        Goals::beginRun();
        RunGoals::tally.enemiesShot = 10;
        RunGoals::tally.shieldsPicked = 1;
        Goals::settle(RunGoals::tally);
        Goals::endRun(RunGoals::tally);
        auto goals = Goals::current();
        // The total grows by each run's own 10, giving 10, 20 and 30. Slot 1, with one shield a
        // run, stays at 1 instead of adding up.
        EXPECT_EQ(goals[0].progress, 10 * run);
        EXPECT_EQ(stored::GoalProgress0.get(), 10 * run);
        // (On the last try the goal gives way, and its successor has nothing yet.)
        if (run < Goals::kTries) {
            EXPECT_EQ(goals[1].progress, 1) << "the run-over panel shows the run that ended";
        }
        // Beginning the next run is what clears the single-run progress; ending the last one left
        // it readable. The top of the loop then begins a run again with nothing counted in
        // between, and the total over several runs has to survive both calls.
        Goals::beginRun();
        EXPECT_EQ(Goals::current()[1].progress, 0) << "a goal within one run starts again";
        EXPECT_EQ(Goals::current()[0].progress, 10 * run);
    }
}

TEST(Goals, AGoalOfOneRunUnmetForThreeRunsGivesWayUnpaid) {
    TestWorld world;
    Goals::setToday(kDay);
    const int shields = kindWith(GoalMeasure::ShieldsPicked, false);
    const int across = kindWith(GoalMeasure::EnemiesShot, true);
    holds(shields);
    stored::GoalKind1.set(across);
    stored::GoalReward1.set(Goals::rewardFor(across, 0));
    for (int run = 1; run <= Goals::kTries; ++run) {
        EXPECT_EQ(Goals::current()[0].kind, shields) << "run " << run;
        // Counts down as runs end: all of kTries before the first run, and 1 before the last.
        EXPECT_EQ(Goals::current()[0].runsLeft, Goals::kTries - run + 1);
        Goals::beginRun();
        // Shots move the goal in slot 1 by one a run, while no shields are picked, so slot 0 goes
        // unmet each time.
        RunGoals::tally.enemiesShot = 1;
        Goals::settle(RunGoals::tally);
        Goals::endRun(RunGoals::tally);
    }
    auto goals = Goals::current();
    EXPECT_NE(goals[0].kind, shields);
    EXPECT_EQ(goals[0].runsLeft, Goals::kTries);
    EXPECT_EQ(goals[1].kind, across) << "a goal over several runs takes as long as it needs";
    // One enemy in each of kTries runs adds up to kTries, so the other slot's change of goal
    // didn't disturb this progress.
    EXPECT_EQ(goals[1].progress, Goals::kTries);
    EXPECT_EQ(stored::Coins.get(), 0);
    EXPECT_EQ(stored::GoalsMet.get(), 0);
}

TEST(Goals, TheDailyGoalIsMetOnceADayAndChangesAtMidnight) {
    TestWorld world;
    Goals::setToday(kDay);
    auto daily = Goals::current()[2];
    const GoalKind& kind = goalTable()[daily.kind];
    EXPECT_FALSE(kind.acrossRuns);
    // With no goal met yet, the daily reward is the kind's plain reward times the daily factor.
    EXPECT_EQ(daily.reward, Goals::rewardFor(daily.kind, 0) * Goals::kDailyRewardFactor);

    Goals::beginRun();
    // Which kind the day brings isn't known here, so every count is set high enough to meet
    // whichever it is.
    RunTally big;
    big.shipsSunk = big.shieldsPicked = big.enemiesShot = big.fuelPicked = 1000;
    big.boostersFired = big.coins = 1000;
    big.distance = 1000;
    big.cleanDistance = 1000;
    RunGoals::tally = big;
    // A distance without boosters can't be met in a run that fired one, so that kind alone needs
    // the count at 0.
    RunGoals::tally.boostersFired = kind.measure == GoalMeasure::NoBoosterDistance ? 0 : 1000;
    auto met = Goals::settle(RunGoals::tally);
    bool dailyMet = false;
    // The other slots may be met by the same tally, so the loop looks for the daily goal among the
    // results instead of expecting a single one.
    for (const GoalSlot& g : met) dailyMet |= g.daily;
    EXPECT_TRUE(dailyMet);
    EXPECT_TRUE(Goals::current()[2].done);
    const int coins = stored::Coins.get();
    // Goals in the other slots may still come up here. What matters is that the daily one isn't
    // met a second time.
    for (const GoalSlot& g : Goals::settle(RunGoals::tally)) EXPECT_FALSE(g.daily);
    EXPECT_TRUE(Goals::current()[2].done);

    // The next day: a goal of its own, not done, counting from midnight.
    int nextDay = kDay + 1;
    while (Goals::dailyKind(nextDay) == daily.kind) ++nextDay;
    // Days whose daily goal has the same kind were skipped above; otherwise the check for a
    // different kind could fail by coincidence.
    Goals::setToday(nextDay);
    auto fresh = Goals::current()[2];
    EXPECT_FALSE(fresh.done);
    EXPECT_NE(fresh.kind, daily.kind);
    EXPECT_EQ(fresh.progress, 0);
    // A lower bound, since the second settle may have paid for other goals after the balance was
    // noted. The change of day must not take coins away.
    EXPECT_GE(stored::Coins.get(), coins);
}

// One row of damage: the value written under a key, and what the store should hold after the next
// read.
struct Damage {
    const char* name;
    IntPref key;
    int value;
    int repaired;  // below 0: anything but the damaged value
};

TEST(Goals, DamagedStoredValuesAreRepairedWithOneWarningEach) {
    const int across = kindWith(GoalMeasure::EnemiesShot, true);
    const int target = goalTable()[across].target;
    const Damage damages[] = {
        {"kind past the table", stored::GoalKind0, 999, -1},
        {"negative kind", stored::GoalKind1, -5, -1},
        {"negative progress", stored::GoalProgress0, -3, 0},
        {"progress past the target", stored::GoalProgress0, INT_MAX, target - 1},
        {"reward out of reach", stored::GoalReward0, INT_MAX, Goals::rewardFor(across, 0)},
        {"no reward", stored::GoalReward0, 0, Goals::rewardFor(across, 0)},
        {"negative goals met", stored::GoalsMet, INT_MIN, 0},
        {"daily done neither yes nor no", stored::DailyGoalDone, 7, 0},
        {"tries past the last", stored::GoalTries0, 99, 0},
        {"negative tries", stored::GoalTries1, -1, 0},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        TestWorld world;
        Goals::setToday(kDay);
        // Starts from a valid goal with a known target, so the row's value is the one thing wrong.
        // Progress of INT_MAX then comes back as target - 1, which keeps the goal unmet and so
        // unpaid.
        holds(across);
        d.key.set(d.value);
        // Drops whatever was logged while setting up, so the counts below belong to the damage.
        world.log().clear();
        auto goals = Goals::current();
        EXPECT_EQ(world.log().count(LogLevel::Warning, std::string(d.key.key)), 1);
        if (d.repaired >= 0)
            EXPECT_EQ(d.key.get(), d.repaired);
        else
            EXPECT_NE(d.key.get(), d.value);
        for (const GoalSlot& g : goals) {
            EXPECT_GE(g.kind, 0);
            EXPECT_LT(g.kind, static_cast<int>(goalTable().size()));
            EXPECT_GT(g.reward, 0);
        }
        Goals::current();
        // Counts warnings for any key after a second read: the repair was written back, and it set
        // off no complaint about another value.
        EXPECT_EQ(world.log().count(LogLevel::Warning), 1) << "warned once";
    }
}

TEST(Goals, ADrawNeverGivesAGoalAlreadyUp) {
    for (int met = 0; met < 300; ++met)
        for (int slot = 0; slot < 2; ++slot) {
            // The first two entries run through different pairs as met grows: 5 gives 5 and 35 %
            // 22 = 13. At multiples of 11 they coincide (11 gives 11 twice), so a repeated entry
            // is covered too.
            const int taken[] = {met % 22, (met * 7) % 22, Goals::dailyKind(met)};
            int kind = Goals::draw(met, slot, taken);
            for (int t : taken) EXPECT_NE(kind, t);
        }
}

// Goals that give way one after another, with none met in between, go round the table rather
// than back and forth between two.
TEST(Goals, GoalsGivingWayInTurnGoRoundTheTable) {
    for (int met : {0, 1, 5, 10, 11, 57}) {
        std::set<int> seen;
        int kind = 0;
        for (std::size_t i = 0; i < goalTable().size(); ++i) {
            // The goal giving way is itself taken, and 3 plays the part of a goal held in another
            // slot.
            const int taken[] = {kind, 3};
            kind = Goals::giveWay(kind, met, taken);
            seen.insert(kind);
        }
        // Going back and forth would leave two kinds in the set. Kind 3 stays taken throughout,
        // and the bound leaves room for one more to be missed: at least 18 of 20.
        EXPECT_GE(seen.size(), goalTable().size() - 2) << met;
    }
}

TEST(RunHistoryTest, KeepsTheLastThirtyRunsNewestLast) {
    TestWorld world;
    for (int i = 0; i < 35; ++i)
        RunHistory::add({static_cast<float>(i), i * 2, kRunEnds[i % kRunEndKinds], "2027-01-04"});
    auto runs = RunHistory::load();
    // Of the distances 0 to 34, the first five fall off the front, which leaves 5 to 34. The
    // newest run has 34 * 2 = 68 coins.
    ASSERT_EQ(runs.size(), RunHistory::kKept);
    EXPECT_EQ(runs.front().distance, 5.0f);
    EXPECT_EQ(runs.back().distance, 34.0f);
    EXPECT_EQ(runs.back().coins, 68);
    EXPECT_EQ(runs.back().end, kRunEnds[34 % kRunEndKinds]);
    EXPECT_EQ(world.log().count(LogLevel::Warning), 0);
}

TEST(RunHistoryTest, ADamagedHistoryLosesOnlyWhatIsNotARun) {
    // The one well-formed record used in the cases. Its end, "fuel", marks it, so the loop below
    // can tell that the runs left are the good ones.
    const std::string good = R"({"distance":12.5,"coins":30,"end":"fuel","date":"2027-01-03"})";
    struct Case {
        const char* name;
        std::string text;
        std::size_t runs;
    };
    const Case cases[] = {
        {"not json", "{{{", 0},
        {"not a list", R"({"distance":1})", 0},
        {"huge", std::string(1 << 20, 'U'), 0},
        {"a bad run among good",
         "[" + good + R"(,{"distance":-1,"coins":2,"end":"crash","date":""},)" +
             R"({"distance":"far"},7,)" + good + "]",
         2},
        {"an end of no kind", R"([{"distance":1,"coins":2,"end":"boom","date":"x"}])", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        stored::RunHistory.set(c.text);
        auto runs = RunHistory::load();
        // In the mixed list a negative distance, a distance given as text and a bare number are
        // dropped, while the good runs before and after them stay.
        EXPECT_EQ(runs.size(), c.runs);
        for (const RunRecord& r : runs) EXPECT_EQ(r.end, "fuel");
        EXPECT_EQ(world.log().count(LogLevel::Warning, "RunHistory"), 1);
        // The first load wrote back what it could keep, so a second one finds nothing to warn
        // about.
        RunHistory::load();
        EXPECT_EQ(world.log().count(LogLevel::Warning), 1) << "repaired in the store";
    }
}

}  // namespace
}  // namespace contrail
