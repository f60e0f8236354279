// TweenAnimation: the offset is applied as a change on top of the object's own position, so the
// track recycler can move a swinging enemy without the swing pulling it back.
#include "platform/services/tween_animation.h"

#include <cmath>

#include "platform/engine/scene_object.h"
#include "platform/engine/time.h"

namespace contrail {

Vec3 TweenAnimation::offsetAt(double seconds) const {
    if (!(duration > 0)) return to;
    double d = duration;
    double span = pingPong ? 2 * d : d;
    double t = loop ? std::fmod(seconds, span) : std::min(seconds, span);
    if (pingPong && t > d) t = span - t;
    return lerp(from, to, static_cast<float>(std::min(t / d, 1.0)));
}

void TweenAnimation::apply(Vec3 offset) {
    Transform& t = transform();
    t.setLocalPosition(t.localPosition() - applied_ + offset);
    applied_ = offset;
}

void TweenAnimation::play() {
    if (playing_) return;
    double span = pingPong ? 2.0 * duration : duration;
    if (!loop && elapsed() >= span) elapsedTicks_ = 0;
    playing_ = true;
    apply(offsetAt(elapsed()));
}

void TweenAnimation::restart() {
    elapsedTicks_ = 0;
    playing_ = true;
    apply(offsetAt(0));
}

void TweenAnimation::stop() {
    playing_ = false;
}

void TweenAnimation::start() {
    if (playOnStart) play();
}

void TweenAnimation::update() {
    if (!playing_) return;
    elapsedTicks_ += secondsToTicks(Time::frameTime());
    apply(offsetAt(elapsed()));
    double span = pingPong ? 2.0 * duration : duration;
    if (!loop && elapsed() >= span) playing_ = false;
}

}  // namespace contrail
