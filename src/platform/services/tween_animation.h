// `TweenAnimation`: moves its object between two local offsets over a duration, in game time
// (the side-to-side swing of moving enemies).
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/time.h"

namespace contrail {

class TweenAnimation : public ComponentOf<TweenAnimation> {
  public:
    // Offsets from the object's local position when the animation first plays. The offset is
    // applied on top of any other motion, so moving the object elsewhere moves the swing too.
    Vec3 from, to;
    float duration = 1;    // game seconds from `from` to `to`
    bool pingPong = true;  // back to `from` again after reaching `to`
    bool loop = true;
    bool playOnStart = true;

    // Resumes where it stopped; one that has finished starts again from the beginning.
    void play();
    // From the beginning: the object goes back to `from` at once.
    void restart();
    // Holds the object where it is.
    void stop();
    bool isPlaying() const { return playing_; }
    // The offset applied now.
    Vec3 offset() const { return applied_; }

    void start() override;
    void update() override;

  private:
    void apply(Vec3 offset);
    Vec3 offsetAt(double seconds) const;

    // Whole frame ticks (at time scales 0 and 1), so a one-second move takes exactly 60 frames.
    double elapsedTicks_ = 0;
    double elapsed() const { return elapsedTicks_ / kFramesPerSecond; }
    Vec3 applied_;
    bool playing_ = false;
};

}  // namespace contrail
