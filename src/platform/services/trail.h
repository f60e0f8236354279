// `Trail`: a ribbon left behind by a moving object (a wingtip's contrail), fading out over its
// lifetime. It follows the object through the game clock, so it stands still while paused.
#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace contrail {

class Trail : public ComponentOf<Trail> {
  public:
    Color color = Color::white();  // the alpha is how bright the newest part is
    float width = 0.3f;            // world units
    float lifetime = 1;            // game seconds a point is seen for
    // A move longer than this in one frame (a respawn, a jump sideways) starts a new ribbon
    // instead of drawing a streak across.
    float maxStep = 6;

    struct Point {
        Vec3 at;
        double time = 0;            // game seconds
        bool startsAfresh = false;  // not joined to the point before
    };
    // Oldest first; points older than the lifetime are dropped as new ones come.
    int pointCount() const { return count_; }
    const Point& point(int i) const { return points_[(first_ + i) % kCapacity]; }
    double now() const;  // the game clock the ages are taken from
    void clear() { count_ = 0; }

    void afterUpdate() override;
    void onDisable() override { clear(); }  // a hidden object leaves no ribbon to come back to

    static constexpr int kCapacity = 180;  // three seconds of frames: no allocation in flight

  private:
    std::vector<Point> points_ = std::vector<Point>(kCapacity);
    int first_ = 0, count_ = 0;
};

}  // namespace contrail
