// Trail: one point a frame of game time, kept in a ring.
#include "platform/services/trail.h"

#include "platform/engine/engine.h"

namespace contrail {

double Trail::now() const {
    return scene().engine().clock().ticks / kFramesPerSecond;
}

void Trail::afterUpdate() {
    double t = now();
    Vec3 at = transform().position();
    while (count_ > 0 && (t - point(0).time > lifetime || count_ == kCapacity)) {
        first_ = (first_ + 1) % kCapacity;
        --count_;
    }
    bool afresh = true;
    if (count_ > 0) {
        const Point& last = point(count_ - 1);
        if (last.time >= t) return;  // paused: nothing moved
        afresh = (at - last.at).length() > maxStep;
    }
    points_[(first_ + count_) % kCapacity] = {at, t, afresh};
    ++count_;
}

}  // namespace contrail
