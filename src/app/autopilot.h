// The autopilot: a bot that plays the game-play scene as a person would, through the same
// input and buttons: it presses start, holds fire, steers away from what it sees ahead and
// towards fuel, and boosts now and then. It also keeps the figures of the run for a summary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/run_report.h"
#include "platform/engine/engine.h"
#include "platform/services/input.h"

namespace contrail {

struct RunSummary {
    int runs = 0;        // runs started
    float distance = 0;  // of the last run
    float bestDistance = 0;
    int runCoins = 0;
    int totalCoins = 0;
    int crashes = 0;
    int livesLeft = 0;
    int fuelPickups = 0;
    std::int64_t frames = 0;
    double gameSeconds = 0;
    double wallSeconds = 0;
    std::string ended = "time";  // "time", "fuel" or "down"
    std::uint64_t seed = 0;

    std::string toJson() const;
};

class Autopilot {
  public:
    // With `keepPlaying`, a run that is over is restarted after a moment; otherwise the bot
    // finishes with the first run.
    Autopilot(Engine& engine, ScriptedInput& input, bool keepPlaying = false);

    // Before each engine step.
    void beforeFrame();
    // True once the run is over and its end has been seen for a moment.
    bool finished() const { return !keepPlaying_ && finishedAt_ >= 0 && frame_ >= finishedAt_; }
    RunSummary summary(double wallSeconds) const;

  private:
    void steer(const SceneObject& plane, const RunSnapshot& run);
    bool press(std::string_view buttonName);

    void resetRunState();
    void lookAround();  // notes the run's obstacles and fuel once
    void throughTheMenus();

    std::vector<Ref<SceneObject>> obstacles_;
    std::vector<Ref<SceneObject>> fuel_;

    Engine& engine_;
    ScriptedInput& input_;
    bool keepPlaying_;
    int runs_ = 0;
    float bestDistance_ = 0;
    std::int64_t startPressedAt_ = -1;
    std::int64_t menuSeenAt_ = -1;
    std::int64_t frame_ = 0;
    std::int64_t finishedAt_ = -1;
    bool firing_ = false;
    bool pointerHeld_ = false;
    bool wasDown_ = false;
    float lastFuel_ = -1;
    int crashes_ = 0;
    int fuelPickups_ = 0;
    std::string ended_ = "time";
    RunSummary last_;
};

}  // namespace contrail
