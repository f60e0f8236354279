// Goals: three at a time, each paying coins when met. Two are drawn from the goal table and
// replaced by a new draw when met; the third is the day's, the same all day and new at local
// midnight. Rewards grow with the number of goals met. What a run has done is counted in
// `RunGoals::tally` by the run's own code (a shield picked up, an enemy shot, ...).
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/shared_state.h"

namespace contrail {

enum class GoalMeasure {
    ShipsSunk,
    ShieldsPicked,
    EnemiesShot,
    FuelPicked,
    BoostersFired,
    RunCoins,
    Distance,
    CleanDistance,      // the longest stretch flown without a crash
    NoBoosterDistance,  // the distance, while the booster has not been fired this run
};

struct GoalKind {
    const char* text;  // "Sink 2 giant ships in one run"
    GoalMeasure measure;
    int target;
    int reward;       // before it grows with the goals met
    bool acrossRuns;  // counted over every run until met, else within one run
};

// The table goals are drawn from.
std::span<const GoalKind> goalTable();

// What the run so far has done, as the goals count it.
struct RunTally {
    int shipsSunk = 0;
    int shieldsPicked = 0;
    int enemiesShot = 0;
    int fuelPicked = 0;
    int boostersFired = 0;
    int coins = 0;
    float distance = 0;
    float cleanDistance = 0;  // longest stretch without a crash
    float sinceCrash = 0;     // distance at the last crash
    int value(GoalMeasure m) const;
};

struct RunGoals {
    static inline RunTally tally;
    static inline SharedState::Reset resetShared{[] { tally = {}; }};
};

struct GoalSlot {
    int kind = 0;
    int progress = 0;  // towards `target`
    int target = 1;
    int reward = 0;
    bool daily = false;
    bool done = false;  // the daily goal, met today
    int runsLeft = 0;   // a drawn goal gives way to another after this many more runs unmet
    std::string text() const;
};

class Goals {
  public:
    static constexpr int kSlots = 3;  // two drawn, then the daily one
    static constexpr int kDailyRewardFactor = 2;
    // A drawn goal within one run not met in this many runs gives way to another, unpaid: one
    // the player cannot meet does not hold its place for ever.
    static constexpr int kTries = 3;

    // The goals as stored, repaired where a stored value cannot be one of them (one warning
    // each, and the repaired value stored), with the run's progress counted in.
    static std::array<GoalSlot, kSlots> current();
    // A run starts: its progress counts from nothing.
    static void beginRun();
    // Counts `tally` against the goals: each met one pays its reward into the stored coins and
    // gives way to the next (the daily one is done for the day). Returns those met now.
    static std::vector<GoalSlot> settle(const RunTally& tally);
    // The run ended: what it did towards goals counted over several runs is stored, and a goal
    // within one run up for kTries runs unmet gives way to another.
    static void endRun(const RunTally& tally);

    // What a goal of `kind` pays once `met` goals have been met.
    static int rewardFor(int kind, int met);
    // The goal drawn for slot `slot` after `met` goals, other than those in `taken`.
    static int draw(int met, int slot, std::span<const int> taken);
    // The goal that takes the place of `kind` when it has been up too long, other than those in
    // `taken`: in turn round the table, never straight back.
    static int giveWay(int kind, int met, std::span<const int> taken);
    // The day's goal for the local date `day` (yyyymmdd): always one counted within a run.
    static int dailyKind(int day);

    // The local date as yyyymmdd; a replay or a test sets it (nothing: the clock's).
    static int today();
    static void setToday(std::optional<int> day) { today_ = day; }

    // Coins paid for goals since the program started: payments of ours, beside the run's own,
    // that the play harness counts in.
    static long long coinsPaid() { return coinsPaid_; }

  private:
    static inline long long coinsPaid_ = 0;
    static inline std::optional<int> today_;
    static inline std::array<int, kSlots> baseline_{};  // the run's count when each was drawn
    static inline SharedState::Reset resetShared{[] {
        today_.reset();
        baseline_ = {};
        coinsPaid_ = 0;
    }};
};

}  // namespace contrail
