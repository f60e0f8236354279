// A play-through: a scripted player plays the real scenes from launch for a span of game time,
// run after run, while every frame is checked. When the game quits (its QUIT or consent NO
// button), the program is launched again on the same saved progress, as a person would start
// it again, until the time is up.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/play_checks.h"

namespace contrail {

struct RunSummary {
    std::string player;
    int runs = 0;        // runs started
    float distance = 0;  // of the last run
    float bestDistance = 0;
    int runCoins = 0;  // of the last run
    int totalCoins = 0;
    std::map<std::string, int> crashes;  // lives lost, by cause (see kLossCauses)
    int livesLost = 0;
    int livesLeft = 0;
    int fuelPickups = 0;
    int revives = 0;
    int giantShipsMet = 0;  // zones entered
    int giantShipsSunk = 0;
    float cruiseSpeed = 0;  // of the last run: flying, outside ship zones and boosts
    int launches = 0;
    std::int64_t frames = 0;
    double gameSeconds = 0;
    double wallSeconds = 0;
    std::string ended = "none";  // how the last run ended (see the README)
    std::uint64_t seed = 0;
    int violations = 0;
    std::string firstViolation;
    std::string digest;  // of every per-second state digest, in hex

    std::string toJson() const;
};

// Why a life was lost: a hurdle, an enemy or asteroid flown into, enemy fire, the giant ship
// reaching the end of its zone; "other" for a loss none of these explains (a fault to look
// into). A run ends by one of these, by "fuel", or the player "left" it (restart, menu);
// "time" when the time was up with a run under way, "none" when no run was started.
inline const char* const kLossCauses[] = {"hurdle", "collision", "enemyFire", "giantShip", "other"};

// The run's figures for the summary, read from the states of consecutive frames.
class RunFigures {
  public:
    explicit RunFigures(RunSummary& summary);
    void launched();  // a new program start: a run under way is gone with the old one
    void afterFrame(const PlayState& now);

  private:
    void losses(const PlayState& now);
    void leave();

    RunSummary& s_;
    PlayState prev_;
    bool havePrev_ = false;
    bool runUnderWay_ = false;
    double cruiseDistance_ = 0, cruiseSeconds_ = 0;  // of the run under way
};

struct PlayOptions {
    std::string player = "autopilot";
    std::uint64_t seed = 0;
    double seconds = 0;  // 0: one run (at most ten minutes)
    std::string dataDir;
    bool headless = true;
    std::string screenshot;
    double screenshotAt = 0;
    // Where a launch that broke a check is kept as a replay; empty: the data folder's replays/.
    std::string replayDir;
    // For benchmarks only, no flag sets it: the game and its player alone, without the checks,
    // the digests, the replay recorder or a store on disk. The summary then has only the frames,
    // the launches and the times.
    bool bare = false;
};

struct PlayResult {
    RunSummary summary;
    std::vector<Violation> violations;  // the first ones; summary.violations counts them all
    std::vector<std::uint64_t> digests;
    std::vector<std::string> missed;  // buttons the player saw and never pressed (menu player)
    int exitCode = 0;
};

PlayResult playSession(const PlayOptions& options);

}  // namespace contrail
