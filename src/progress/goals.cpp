// Goals: the table, what the store keeps of the three drawn, and paying for those met.
#include "progress/goals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <numeric>

#include "platform/engine/log.h"
#include "progress/stored_keys.h"
#include "run/run_numbers.h"

namespace contrail {

namespace {

using M = GoalMeasure;

// A row's position is its identity: the store keeps the index and `draw` picks by it, so
// inserting, removing or moving a row changes which goal a stored number means. `dailyKind` needs
// at least one row with `acrossRuns` false.
constexpr GoalKind kTable[] = {
    {"Sink a giant ship in one run", M::ShipsSunk, 1, 150, false},
    {"Sink 2 giant ships in one run", M::ShipsSunk, 2, 300, false},
    {"Pick up 3 shields in one run", M::ShieldsPicked, 3, 120, false},
    {"Pick up 5 shields in one run", M::ShieldsPicked, 5, 200, false},
    {"Shoot 15 enemies in one run", M::EnemiesShot, 15, 100, false},
    {"Shoot 40 enemies in one run", M::EnemiesShot, 40, 250, false},
    {"Fly 30 km without a crash", M::CleanDistance, 30, 150, false},
    {"Fly 60 km without a crash", M::CleanDistance, 60, 300, false},
    {"Fly 50 km in one run", M::Distance, 50, 120, false},
    {"Fly 100 km in one run", M::Distance, 100, 250, false},
    {"Fly 20 km without the booster", M::NoBoosterDistance, 20, 120, false},
    {"Fly 45 km without the booster", M::NoBoosterDistance, 45, 220, false},
    {"Refuel 4 times in one run", M::FuelPicked, 4, 120, false},
    {"Refuel 8 times in one run", M::FuelPicked, 8, 220, false},
    {"Fire the booster 3 times in one run", M::BoostersFired, 3, 100, false},
    {"Collect 100 coins in one run", M::RunCoins, 100, 150, false},
    {"Shoot 150 enemies", M::EnemiesShot, 150, 300, true},
    {"Pick up 15 shields", M::ShieldsPicked, 15, 250, true},
    {"Fly 300 km in all", M::Distance, 300, 300, true},
    {"Sink 5 giant ships", M::ShipsSunk, 5, 400, true},
    {"Refuel 25 times", M::FuelPicked, 25, 250, true},
    {"Fire the booster 12 times", M::BoostersFired, 12, 200, true},
};
constexpr int kKinds = static_cast<int>(std::size(kTable));
// Rewards grow by 40% of the first for each goal met, up to this many.
constexpr int kMaxGrowth = 200;

// One key per drawn slot, indexed 0 and 1. The daily goal has no entry in these arrays, so every
// use stays behind `i < 2` or after the daily slot has been skipped.
const IntPref kKindKeys[] = {stored::GoalKind0, stored::GoalKind1};
const IntPref kProgressKeys[] = {stored::GoalProgress0, stored::GoalProgress1};
const IntPref kRewardKeys[] = {stored::GoalReward0, stored::GoalReward1};
const IntPref kTriesKeys[] = {stored::GoalTries0, stored::GoalTries1};

// Scrambles the bits without keeping any state: equal input gives equal output, which makes every
// draw repeatable. The unsigned products are meant to wrap.
std::uint64_t mixed(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// Only writes the warning; the caller stores the new value itself.
void repaired(std::string_view key, int was, int now) {
    Log::warning("Stored \"" + std::string(key) + "\" is " + std::to_string(was) +
                 ", not a goal's; " + std::to_string(now) + " is stored");
}

int goalsMet() {
    int met = stored::GoalsMet.get();
    if (met >= 0) return met;
    repaired(stored::GoalsMet.key, met, 0);
    stored::GoalsMet.set(0);
    return 0;
}

// Never below zero, because a measure can fall under its baseline: with a no-booster distance of
// 12 as the baseline, firing the booster drops the value to 0, and this gives 0 instead of -12.
int counted(int value, int baseline) {
    return std::max(0, value - baseline);
}

}  // namespace

std::span<const GoalKind> goalTable() {
    return kTable;
}

// Distances count in whole units, rounded down, so 29.9 gives 29 and does not yet meet a target of
// 30.
int RunTally::value(GoalMeasure m) const {
    auto km = [](float v) { return static_cast<int>(std::floor(std::max(0.0f, v))); };
    switch (m) {
        case M::ShipsSunk:
            return shipsSunk;
        case M::ShieldsPicked:
            return shieldsPicked;
        case M::EnemiesShot:
            return enemiesShot;
        case M::FuelPicked:
            return fuelPicked;
        case M::BoostersFired:
            return boostersFired;
        case M::RunCoins:
            return coins;
        case M::Distance:
            return km(distance);
        case M::CleanDistance:
            // The stretch still being flown counts too: with a longest stretch of 18, a distance
            // of 40 and the last crash at 15, the result is 25.
            return km(std::max(cleanDistance, distance - sinceCrash));
        case M::NoBoosterDistance:
            return boostersFired == 0 ? km(distance) : 0;
    }
    return 0;
}

std::string GoalSlot::text() const {
    return kTable[kind].text;
}

// Worked in `long long` and whole percents: a base of 150 after 3 goals pays 150 * 220 / 100 =
// 330. A negative `met` counts as 0, and growth stops at 81 times the base.
int Goals::rewardFor(int kind, int met) {
    long long base = kTable[kind].reward;
    long long grown = base * (100 + 40LL * std::clamp(met, 0, kMaxGrowth)) / 100;
    return static_cast<int>(grown);
}

// The count and slot fix a starting row, then the search moves down the table, wrapping at its
// end, to the first row not taken. A -1 in `taken` matches nothing. If every row were taken, the
// starting row would come back, so `taken` must leave one free.
int Goals::draw(int met, int slot, std::span<const int> taken) {
    int kind = static_cast<int>(mixed(static_cast<std::uint64_t>(met) * 4 + slot + 1) % kKinds);
    for (int i = 0; i < kKinds; ++i, kind = (kind + 1) % kKinds)
        if (std::find(taken.begin(), taken.end(), kind) == taken.end()) break;
    return kind;
}

int Goals::giveWay(int kind, int met, std::span<const int> taken) {
    // A step prime to the table's length: the goals that give way in turn go round the whole
    // table before one comes back.
    int step = 1 + 2 * (met % (kKinds / 2));
    while (std::gcd(step, kKinds) != 1) step += 2;
    // The move comes before the test, so `kind` itself is reached last. With 22 rows and `met` 5,
    // the step starts at 11, shares a factor with 22 and becomes 13; from row 20 the first
    // candidate is row 11.
    int next = kind;
    for (int i = 0; i < kKinds; ++i) {
        next = (next + step) % kKinds;
        if (std::find(taken.begin(), taken.end(), next) == taken.end()) break;
    }
    return next;
}

// Gathers the rows counted within one run and picks one by the scrambled date alone, so goals met
// during the day do not change it. Nothing compares it with the day before, so a goal may repeat.
int Goals::dailyKind(int day) {
    int inOneRun[kKinds];
    int n = 0;
    for (int i = 0; i < kKinds; ++i)
        if (!kTable[i].acrossRuns) inOneRun[n++] = i;
    return inOneRun[mixed(static_cast<std::uint64_t>(static_cast<std::uint32_t>(day))) % n];
}

int Goals::today() {
    if (today_) return *today_;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // `tm_year` counts from 1900 and `tm_mon` from 0, so the 7th of March ends in 0307.
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// More than a read: it draws missing goals, stores repairs and moves baselines. Progress comes
// from `RunGoals::tally`, while `settle` and `endRun` take new baselines from their argument, so
// both must hold the same counts.
std::array<GoalSlot, Goals::kSlots> Goals::current() {
    const RunTally& tally = RunGoals::tally;
    const int met = goalsMet();
    const int day = today();
    const int daily = dailyKind(day);
    std::array<GoalSlot, kSlots> out{};

    for (int i = 0; i < 2; ++i) {
        GoalSlot& g = out[i];
        const IntPref& kindKey = kKindKeys[i];
        int kind = kindKey.get(-1);
        // Two of a kind: the second gives way.
        const int other = i == 0 ? -1 : out[0].kind;
        if (kind < 0 || kind >= kKinds || kind == other) {
            // Slot 0 is settled first, so it avoids whatever is stored for slot 1, even if that is
            // not valid. The day's goal is avoided only when drawing: a stored goal that matches a
            // later day's goal stays.
            const int taken[] = {i == 0 ? kKindKeys[1].get(-1) : other, daily};
            int fresh = draw(met, i, taken);
            // A first launch draws without a word; anything else stored there was damaged.
            if (kindKey.exists()) repaired(kindKey.key, kind, fresh);
            kind = fresh;
            kindKey.set(kind);
            kProgressKeys[i].set(0);
            kRewardKeys[i].set(rewardFor(kind, met));
            kTriesKeys[i].set(0);
            // The run may be under way already; what it did before the draw must not count towards
            // the new goal.
            baseline_[i] = tally.value(kTable[kind].measure);
        }
        int tries = kTriesKeys[i].get(0);
        // Stored tries stay below `kTries`, since `endRun` replaces the goal on reaching it. That
        // keeps `runsLeft` between 1 and `kTries`.
        if (tries < 0 || tries >= kTries) {
            repaired(kTriesKeys[i].key, tries, 0);
            tries = 0;
            kTriesKeys[i].set(0);
        }
        g.runsLeft = kTries - tries;
        g.kind = kind;
        g.target = kTable[kind].target;
        int progress = kProgressKeys[i].get(0);
        // Stored progress is what earlier runs left, so it stops one short of the target: at most
        // 149 of 150. A goal within one run carries nothing over and must have 0 here.
        const int most = kTable[kind].acrossRuns ? g.target - 1 : 0;
        if (progress < 0 || progress > most) {
            int fixedProgress = std::clamp(progress, 0, most);
            repaired(kProgressKeys[i].key, progress, fixedProgress);
            progress = fixedProgress;
            kProgressKeys[i].set(progress);
        }
        int reward = kRewardKeys[i].get(0);
        // The reward was fixed when the goal was drawn and the count of met goals may have grown
        // since, so anything from the ungrown to the fully grown reward is accepted: 150 to 12150
        // for a base of 150.
        if (reward < rewardFor(kind, 0) || reward > rewardFor(kind, kMaxGrowth)) {
            int fixedReward = rewardFor(kind, met);
            repaired(kRewardKeys[i].key, reward, fixedReward);
            reward = fixedReward;
            kRewardKeys[i].set(reward);
        }
        g.reward = reward;
        g.progress =
            std::min(g.target, progress + counted(tally.value(kTable[kind].measure), baseline_[i]));
    }

    GoalSlot& d = out[2];
    d.daily = true;
    d.kind = daily;
    d.target = kTable[daily].target;
    // Not stored, unlike the drawn goals' rewards, so it rises as other goals are met during the
    // day.
    d.reward = rewardFor(daily, met) * kDailyRewardFactor;
    // Any difference counts, so a clock set back also starts a new daily goal.
    if (stored::DailyGoalDay.get(0) != day) {
        // A new day (or the first): the run so far counts from now on.
        stored::DailyGoalDay.set(day);
        stored::DailyGoalDone.set(0);
        baseline_[2] = tally.value(kTable[daily].measure);
    }
    int done = stored::DailyGoalDone.get(0);
    if (done != 0 && done != 1) {
        repaired(stored::DailyGoalDone.key, done, 0);
        done = 0;
        stored::DailyGoalDone.set(0);
    }
    d.done = done == 1;
    // Once done it shows as full whatever the tally says, because the next run starts the tally
    // from zero again.
    d.progress =
        d.done ? d.target
               : std::min(d.target, counted(tally.value(kTable[daily].measure), baseline_[2]));
    return out;
}

// Both go back together: an old baseline against an empty tally would hide the new run's first
// progress. Progress over several runs must have been stored by `endRun` before this, or the ended
// run's share is lost.
void Goals::beginRun() {
    RunGoals::tally = {};
    baseline_ = {};
}

// Each slot pays at most once per call. A replacement's baseline is the tally as it stands, so
// calling again with the same tally does not pay it.
std::vector<GoalSlot> Goals::settle(const RunTally& tally) {
    std::vector<GoalSlot> metNow;
    std::array<GoalSlot, kSlots> goals = current();
    for (int i = 0; i < kSlots; ++i) {
        GoalSlot& g = goals[i];
        if (g.done || g.progress < g.target) continue;
        stored::Coins.set(addCoins(stored::Coins.get(), g.reward));
        coinsPaid_ += g.reward;
        // Read again for each goal, so two goals met in one call raise the count twice, and the
        // second replacement is drawn and priced with the higher count.
        const int met = addCoins(goalsMet(), 1);
        stored::GoalsMet.set(met);
        // Copied before `g.kind` changes below, so the caller gets the goal that was met, not its
        // successor.
        metNow.push_back(g);
        Log::info("Goal met: " + g.text() + ", " + std::to_string(g.reward) + " coins");
        if (g.daily) {
            stored::DailyGoalDone.set(1);
            continue;
        }
        const int taken[] = {goals[1 - i].kind, goals[2].kind, g.kind};
        const int kind = draw(met, i, taken);
        kKindKeys[i].set(kind);
        kProgressKeys[i].set(0);
        kRewardKeys[i].set(rewardFor(kind, met));
        kTriesKeys[i].set(0);
        baseline_[i] = tally.value(kTable[kind].measure);
        // Slot 1, if met in the same call, must avoid the goal just drawn for slot 0.
        g.kind = kind;
    }
    return metNow;
}

// Runs after `settle` and before the next `beginRun`. It pays nothing, and a goal within one run
// that was met but not settled would be counted as a failed try.
void Goals::endRun(const RunTally& tally) {
    std::array<GoalSlot, kSlots> goals = current();
    for (int i = 0; i < kSlots; ++i) {
        const GoalKind& kind = kTable[goals[i].kind];
        const int value = tally.value(kind.measure);
        if (i < 2 && kind.acrossRuns) {
            // `current` has it short of the target: a met goal was settled before the end.
            kProgressKeys[i].set(std::min(goals[i].progress, goals[i].target - 1));
            baseline_[i] = value;  // stored now: not to be counted again
        }
        // A goal within one run keeps counting the run that ended, for the run-over panel,
        // until the next run begins. Goals counted over several runs take as many runs as they
        // need.
        if (i >= 2 || kind.acrossRuns) continue;
        // With `kTries` 3, a goal showing 3 runs left has now had 1 try, which is stored; one
        // showing 1 left reaches 3 and is replaced.
        const int tries = kTries - goals[i].runsLeft + 1;
        if (tries < kTries) {
            kTriesKeys[i].set(tries);
            continue;
        }
        // Up long enough: another takes its place, counted from the next run.
        const int met = goalsMet();
        const int taken[] = {goals[1 - i].kind, goals[2].kind, goals[i].kind};
        // The count of met goals has not moved, so `draw` would start from the same row as before;
        // `giveWay` moves on from the current goal instead.
        const int next = giveWay(goals[i].kind, met, taken);
        Log::info(std::string("Goal not met in ") + std::to_string(kTries) +
                  " runs: " + goals[i].text() + " gives way to " + kTable[next].text);
        kKindKeys[i].set(next);
        kProgressKeys[i].set(0);
        kRewardKeys[i].set(rewardFor(next, met));
        kTriesKeys[i].set(0);
        goals[i].kind = next;
        baseline_[i] = tally.value(kTable[next].measure);
    }
}

}  // namespace contrail
