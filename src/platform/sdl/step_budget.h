// `StepBudget`: how many fixed steps of game time a drawn frame runs. The game always steps by
// 1/60 s; a machine that draws fewer than 60 frames a second runs more of those steps a frame,
// as many as the real time since the last frame asks for, so play keeps real-time speed and a
// slow device shows fewer frames instead of slower play. Up to `kMostSteps` a frame: past that
// (a stall, a page in the background) the time is let go and the game slows for a moment
// rather than spiralling into ever longer frames.
#pragma once

#include <chrono>
#include <functional>

#include "platform/engine/time.h"

namespace contrail {

class StepBudget {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    static constexpr int kMostSteps = 4;

    // The real clock; tests hand in their own.
    explicit StepBudget(int stepsPerSecond = kFramesPerSecond, Now now = {});

    // At the start of each drawn frame: the steps it runs (1 to kMostSteps). The first frame
    // runs one. A frame that comes within a quarter step of its time counts as on time, so a
    // display at 60 Hz whose frames wobble a little runs one step every frame, never 0 and 2.
    int stepsDue();

    // Time that was due but dropped at the bound, in seconds since the budget began: how much
    // the game fell behind real time.
    double droppedSeconds() const { return std::chrono::duration<double>(dropped_).count(); }

  private:
    Clock::duration period_;
    Now now_;
    Clock::time_point last_{};
    bool started_ = false;
    Clock::duration owed_{};  // real time not yet stepped (may be a little below zero)
    Clock::duration dropped_{};
};

}  // namespace contrail
