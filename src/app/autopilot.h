// The autopilot: a player that flies the run as a careful person would: it presses start,
// holds fire, steers away from what it sees ahead and towards fuel when the tank runs low, and
// boosts now and then.
#pragma once

#include <vector>

#include "app/players.h"

namespace contrail {

class Autopilot : public Player {
  public:
    explicit Autopilot(std::uint64_t seed) : Player(seed, "autopilot") {}
    void launched(Engine& engine, ScriptedInput& input) override;
    bool finished() const override {
        return !keepPlaying && finishedAt_ >= 0 && frame_ >= finishedAt_;
    }

  protected:
    void play() override;

  private:
    void steer(const SceneObject& plane, const RunSnapshot& run);
    void lookAround();  // notes the run's obstacles and fuel once
    void throughTheMenus();
    // A full-screen ad: closed early now and then, as a person might; else watched out.
    bool meetAnAd();
    void resetRunState();

    std::vector<Ref<SceneObject>> obstacles_;
    std::vector<Ref<SceneObject>> fuel_;
    std::int64_t startPressedAt_ = -1;
    std::int64_t menuSeenAt_ = -1;
    std::int64_t finishedAt_ = -1;
    std::int64_t overSince_ = -1;
    bool looked_ = false;
    std::int64_t closeAdAt_ = -1;  // when to press the ad's close button; -1: none on screen
    bool adSeen_ = false;
};

}  // namespace contrail
