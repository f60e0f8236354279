// `ParticleEffect`: a burst effect (explosions, pickups, the shield bubble's sparkle). The burst
// is deterministic, so a frame draws the same at every run.
#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace contrail {

class ParticleEffect : public ComponentOf<ParticleEffect> {
  public:
    Color color = Color::white();
    float duration = 1;  // game seconds a burst lasts
    int burstCount = 20;
    float speed = 5;          // units a second each particle flies outwards
    bool loop = false;        // a new burst starts as each one ends
    bool playOnWake = false;  // plays whenever the effect becomes active and enabled
    float size = 0.35f;       // of each particle, world units
    float gravity = 0;        // units a second squared the particles fall by (debris)
    float growth = 0;         // each particle grows to size * (1 + growth) by the burst's end
    bool soft = false;        // a round puff, full at its middle, clear at its rim (fire, smoke)
    bool shifts = false;      // its colour turns into `endColor` over the burst
    Color endColor = Color::white();

    // The look of each particle now: its size and colour (the alpha fading as the burst spreads).
    float sizeNow() const { return size * (1 + growth * progress()); }
    Color colorNow() const;

    // Starts a burst from the beginning, and those of the active effects beneath it (an
    // explosion's flash and debris play with it). Does nothing on an effect that is not active
    // and enabled.
    void play();
    void restart();  // this effect's own burst from the beginning, not those beneath it
    void stop();
    // Until `duration` of game time has gone since play (always, while looping).
    bool isPlaying() const;
    int playCount() const { return playCount_; }

    // Game seconds since the current burst began (0 when not playing).
    float elapsed() const;
    // 0 at the start of a burst, 1 at its end; for fading.
    float progress() const;
    // World positions of the burst's particles now: they fly out from the object's position
    // along fixed directions spread over a sphere. Empty when not playing.
    std::vector<Vec3> particles() const;
    void particles(std::vector<Vec3>& out) const;  // the same, reusing `out`

    void onEnable() override;
    void onDisable() override;

  private:
    double startTicks_ = 0;
    bool playing_ = false;
    int playCount_ = 0;
};

}  // namespace contrail
