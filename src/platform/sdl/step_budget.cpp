// The steps a frame owes.
#include "platform/sdl/step_budget.h"

#include <algorithm>

namespace contrail {

StepBudget::StepBudget(int stepsPerSecond, Now now)
    : period_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::nanoseconds(1000000000 / std::max(1, stepsPerSecond)))),
      now_(now ? std::move(now) : Now([] { return Clock::now(); })) {}

int StepBudget::stepsDue() {
    const Clock::time_point now = now_();
    if (!started_) {
        started_ = true;
        last_ = now;
        return 1;
    }
    owed_ += std::max(Clock::duration::zero(), now - last_);
    last_ = now;
    const Clock::duration slack = period_ / 4;
    int steps = 0;
    while (steps < kMostSteps && owed_ >= period_ - slack) {
        owed_ -= period_;
        ++steps;
    }
    if (steps == kMostSteps && owed_ > period_ - slack) {
        // More than the bound: what is left is let go, not carried into the next frames.
        dropped_ += owed_;
        owed_ = Clock::duration::zero();
    }
    // A frame drawn early (a display faster than 60 Hz) still shows a step: the early part
    // is owed back by the frames after it.
    if (steps == 0) {
        owed_ -= period_;
        steps = 1;
    }
    // Never owe more than a step back: frames much faster than 60 a second (no pacing at all)
    // would otherwise run ahead of real time without end.
    owed_ = std::max(owed_, -period_);
    return steps;
}

}  // namespace contrail
