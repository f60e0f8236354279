// The rules referee: what a run's figures must be at every frame by the game's own rules (the
// plane's speed for its state, the distance and the fuel a frame, the crash fire only while the
// plane is down, the lives shown, when a run may end and its panel come up, and each coin paid),
// beside what the game has. The play checks see what a player sees freeze or vanish; this sees a
// figure that is wrong while everything still moves.
#pragma once

#include <functional>
#include <string>

#include "app/play_state.h"

namespace contrail {

// Where the plane stands with respect to a giant ship's zone, seen from the track: a ship that
// is up, and the plane inside one of its zones. Near a zone's edge (contacts are found a frame
// before the plane moves) either may be true.
enum class ZoneSide { Out, In, Edge };
ZoneSide shipZoneSide(const PlayState& s);

// The forward speed the rules give a flying plane: 10 in a giant ship's zone, twice its own
// upgraded speed while the booster runs, its own upgraded speed otherwise. NaN where the plane
// is at a zone's edge, where either holds.
float ruledSpeed(const PlayState& s);

// Giant ships sunk between two frames: up before, gone now with their hit count cleared.
int shipsSunk(const PlayState& prev, const PlayState& now);
// How far the plane went along the way it heads, between two frames.
double forwardStep(const PlayState& prev, const PlayState& now);
// The plane flies: fuel drains and the distance grows.
bool planeFlies(const PlayState& s);

class RulesReferee {
  public:
    // `id` names the rule that broke ("speed", "distance", ...); `text` says what was expected
    // and what was found.
    using Fail = std::function<void(const std::string& id, const std::string& text)>;

    void launched();
    // After every frame; `prev` is the frame before in the same launch, or null.
    void afterFrame(const PlayState* prev, const PlayState& now, const Fail& fail);

  private:
    void checkSpeed(const PlayState& prev, const PlayState& now, const Fail& fail);
    void checkDistance(const PlayState& prev, const PlayState& now, const Fail& fail);
    void checkFuel(const PlayState& prev, const PlayState& now, const Fail& fail);
    void checkDown(const PlayState& now, const Fail& fail);
    void checkLives(const PlayState& now, const Fail& fail);
    void checkRunEnd(const PlayState& prev, const PlayState& now, const Fail& fail);
    void checkCoins(const PlayState& prev, const PlayState& now, const Fail& fail);

    // The speed rule's inputs when they last changed: a plane is given a second to come back to
    // the speed its state gives (a booster that ends, a zone left, a ship sunk).
    struct SpeedInputs {
        bool booster = false;
        ZoneSide zone = ZoneSide::Out;
        bool flying = false;
        bool stopped = false;
        float own = 0;
        bool operator==(const SpeedInputs&) const = default;
    };
    SpeedInputs speedInputs_;
    double speedChangedAt_ = 0;
    int speedMisses_ = 0;  // frames in a row at another speed than the rules'
    bool revivedInZone_ = false;
    int livesMisses_ = 0;
    double endAt_ = -1;  // game time of the last run end, -1 when none this scene
};

}  // namespace contrail
