// The rules referee's reckoning, rule by rule.
#include "app/rules_referee.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "run/run_numbers.h"

namespace contrail {

namespace {

// A zone's edge: the plane's boxes within this of it count as touching it (contacts are found
// before the plane moves, so entering and leaving lag the plane by up to a frame's flight).
constexpr float kZoneEdge = 4;
// After a change of what the speed rule reads, the plane has this long to come to its speed.
constexpr double kSpeedSettle = 1.0;
// A plane down or held drifts on a little as its body settles: far below any flying speed.
constexpr double kDrift = 1.0;
// Frames in a row at another speed before it counts (a contact may push the plane for one).
constexpr int kSpeedMissesAllowed = 3;
// The run's payments.
constexpr int kBonusCoins = 500;
constexpr int kShieldCoins = 5;
constexpr int kShipCoins = 10;
constexpr float kShipKillHits = 50;
// The run-over panel comes a second after the end (a timed call, one frame either way).
constexpr double kPanelDelay = 1.0;
constexpr double kPanelSlack = 1.5 / 60;

std::string num(double v, int decimals = 2) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

bool flies(const PlayState& s) {
    return planeFlies(s);
}

bool panelUp(const PlayState& s) {
    return s.overUp || s.reviveUp;
}

// Two figures kept as floats agree to within a few of their last digits.
bool near(double a, double b, double slack = 1e-4) {
    return std::fabs(a - b) <= slack + 4e-7 * std::max(std::fabs(a), std::fabs(b));
}

const char* sideName(ZoneSide z) {
    return z == ZoneSide::In ? "in a giant ship's zone" : "outside any giant ship's zone";
}

}  // namespace

bool planeFlies(const PlayState& s) {
    return s.run && s.started && !s.died && s.startMoving;
}

int shipsSunk(const PlayState& prev, const PlayState& now) {
    int sunk = 0;
    if (prev.allShips.size() != now.allShips.size()) return 0;
    // As many shots as were in flight may strike in one step.
    for (std::size_t i = 0; i < now.allShips.size(); ++i)
        sunk += prev.allShips[i].up && !now.allShips[i].up && now.allShips[i].hits == 0 &&
                prev.allShips[i].hits + static_cast<float>(prev.playerShots) >= kShipKillHits;
    return sunk;
}

double forwardStep(const PlayState& prev, const PlayState& now) {
    const Vec3 step = now.planePosition - prev.planePosition;
    const float len = prev.planeForward.length();
    if (len <= 0) return 0;
    return (step.x * prev.planeForward.x + step.y * prev.planeForward.y +
            step.z * prev.planeForward.z) /
           len;
}

ZoneSide shipZoneSide(const PlayState& s) {
    bool inside = false, touching = false;
    for (const ShipState& ship : s.ships)
        for (const WorldBox& zone : ship.zones) {
            if (zone.containsXZ(s.planePosition, -kZoneEdge)) inside = true;
            if (zone.containsXZ(s.planePosition, kZoneEdge)) touching = true;
            for (const WorldBox& b : s.planeBoxes)
                touching = touching || zone.overlapsXZ(b, kZoneEdge);
        }
    return inside ? ZoneSide::In : touching ? ZoneSide::Edge : ZoneSide::Out;
}

float ruledSpeed(const PlayState& s) {
    switch (shipZoneSide(s)) {
        case ZoneSide::In:
            return kShipZoneSpeed;
        case ZoneSide::Out:
            return s.booster ? 2 * s.ownSpeed : s.ownSpeed;
        case ZoneSide::Edge:
            break;
    }
    return std::numeric_limits<float>::quiet_NaN();
}

void RulesReferee::launched() {
    speedInputs_ = {};
    speedChangedAt_ = 0;
    speedMisses_ = 0;
    revivedInZone_ = false;
    livesMisses_ = 0;
    endAt_ = -1;
}

void RulesReferee::afterFrame(const PlayState* prev, const PlayState& now, const Fail& fail) {
    bool same = prev && prev->loads == now.loads && prev->run && now.run;
    if (!same) {
        launched();
        speedChangedAt_ = now.gameSeconds;
    }
    if (!now.run) return;
    checkDown(now, fail);
    checkLives(now, fail);
    if (!same) return;
    // A revive puts the plane back ten units at the speed it keeps for respawns (the game's own
    // rule for a revive), also in or beside the zone whose ship or fuel ended the run, where the
    // game still counts it in the zone: until it is out of both, either holds.
    const bool revived = prev->died && !prev->respawning && !now.died;
    const ZoneSide zone = shipZoneSide(now);
    if (revived && (zone != ZoneSide::Out || now.inShipZone)) revivedInZone_ = true;
    if (zone == ZoneSide::Out && !now.inShipZone) revivedInZone_ = false;
    checkSpeed(*prev, now, fail);
    checkDistance(*prev, now, fail);
    checkFuel(*prev, now, fail);
    checkRunEnd(*prev, now, fail);
    checkCoins(*prev, now, fail);
}

void RulesReferee::checkSpeed(const PlayState& prev, const PlayState& now, const Fail& fail) {
    const double dt = now.gameSeconds - prev.gameSeconds;
    const ZoneSide zone = shipZoneSide(now);
    const bool moving = flies(prev) && flies(now) && !prev.stopped && !now.stopped;
    SpeedInputs in{now.booster, zone, moving, now.stopped || prev.stopped, now.ownSpeed};
    if (!(in == speedInputs_)) {
        speedInputs_ = in;
        speedChangedAt_ = now.gameSeconds;
    }
    if (dt <= 0) return;
    if (prev.planeForward.length() <= 0) return;
    const double measured = forwardStep(prev, now) / dt;
    // Far along the track a float position moves in steps of its last digit.
    const double slack =
        0.02 +
        4 * std::ldexp(1.0, std::ilogb(std::max(1.0f, std::fabs(now.planePosition.z))) - 23) / dt;
    if (!moving) {
        // Down or held at the zone's end: the plane flies no further (it may still be steered,
        // and a contact may push it back).
        bool held = prev.stopped && now.stopped && flies(prev) && flies(now);
        bool down = prev.died && now.died;
        if ((held || down) && measured > kDrift + slack) {
            if (++speedMisses_ > kSpeedMissesAllowed)
                fail("speed", std::string("the plane moves on at ") + num(measured) + " while " +
                                  (down ? "it is down" : "it is held at the zone's end"));
        } else {
            speedMisses_ = 0;
        }
        return;
    }
    const float ruled = ruledSpeed(now);
    if (std::isnan(ruled)) return;
    bool ok = std::fabs(measured - ruled) <= slack + 0.01 * ruled;
    // Revived where the ship ended the run, the plane flies at its own speed, and the ship ahead
    // may hold it back.
    if (!ok && revivedInZone_) ok = measured >= -slack && measured <= now.ownSpeed * 1.01 + slack;
    if (ok) {
        speedMisses_ = 0;
        return;
    }
    if (now.gameSeconds - speedChangedAt_ <= kSpeedSettle) return;
    if (++speedMisses_ <= kSpeedMissesAllowed) return;
    fail("speed", "the plane flies at " + num(measured) + " (its speed " + num(now.speed) +
                      "); the rules give " + num(ruled) + ", " + sideName(zone) +
                      " with the booster " + (now.booster ? "on" : "off") + " and its own speed " +
                      num(now.ownSpeed));
}

void RulesReferee::checkDistance(const PlayState& prev, const PlayState& now, const Fail& fail) {
    const double dt = now.gameSeconds - prev.gameSeconds;
    if (dt <= 0 || !(flies(prev) && flies(now))) {
        // Paused, down, or held by a panel: the distance stands.
        if ((dt <= 0 || (!flies(prev) && !flies(now))) && now.distance != prev.distance)
            fail("distance", "the distance moved from " + num(prev.distance, 3) + " to " +
                                 num(now.distance, 3) + " while the plane " +
                                 (dt <= 0 ? "was paused" : "was down or a panel held the run"));
        return;
    }
    const ZoneSide zone = shipZoneSide(now);
    // The bar stops the distance at its end, and a step within a hair of it lands on it.
    auto after = [&](double rate) {
        double d = prev.distance + rate * dt;
        return barAt(static_cast<float>(d), prev.barMax) ? double{prev.barMax} : d;
    };
    const double full = after(1), quarter = after(0.25);
    bool either = zone == ZoneSide::Edge || revivedInZone_;
    bool ok = either                 ? near(now.distance, quarter) || near(now.distance, full)
              : zone == ZoneSide::In ? near(now.distance, quarter)
                                     : near(now.distance, full);
    if (!ok)
        fail("distance", "the distance went from " + num(prev.distance, 4) + " to " +
                             num(now.distance, 4) + " in " + num(dt, 4) + " s " + sideName(zone) +
                             "; the rules give " + num(zone == ZoneSide::In ? quarter : full, 4));
}

void RulesReferee::checkFuel(const PlayState& prev, const PlayState& now, const Fail& fail) {
    const double dt = now.gameSeconds - prev.gameSeconds;
    // A frame under a full-screen ad is not played: the scene's first hooks may still be to run.
    if (now.fullScreenAd || now.frame == prev.frame) return;
    if (!now.started && !now.selectionUp && !now.pauseUp) {
        // The start screen's bar shows the selected plane's tank, full.
        if (!near(now.fuelMax, now.ownFuel) || !near(now.fuel, now.fuelMax))
            fail("fuel", "the start screen's fuel bar holds " + num(now.fuel) + " of " +
                             num(now.fuelMax) + "; the selected plane's full tank is " +
                             num(now.ownFuel));
        return;
    }
    if (flies(prev) && flies(now) && dt > 0) {
        double drained = prev.fuel - dt;
        if (barEmpty(static_cast<float>(drained))) drained = 0;
        const double refuelled = std::min<double>(prev.fuelMax, prev.fuel + prev.fuelMax / 2) - dt;
        if (!near(now.fuel, drained) && !near(now.fuel, refuelled))
            fail("fuel", "the fuel went from " + num(prev.fuel, 4) + " to " + num(now.fuel, 4) +
                             " in " + num(dt, 4) + " s of flight; the rules give " +
                             num(drained, 4) + " (or " + num(refuelled, 4) + " with a pickup)");
        return;
    }
    // Down, the tank stands, but for a respawn or a revive filling it, and a pickup the wreck
    // still lies in.
    if (!flies(prev) && !flies(now) && now.fuel != prev.fuel && !near(now.fuel, now.fuelMax) &&
        !near(now.fuel, std::min<double>(prev.fuelMax, prev.fuel + prev.fuelMax / 2)))
        fail("fuel", "the fuel went from " + num(prev.fuel, 4) + " to " + num(now.fuel, 4) +
                         " while the plane was down");
    // Back in the air after a respawn or a revive: with a full tank, less the frame's drain.
    if (prev.died && !now.died && flies(now) && now.fuel < now.fuelMax - 2 * dt - 1e-3)
        fail("fuel", "the plane flies again with " + num(now.fuel) + " of " + num(now.fuelMax) +
                         " fuel; a respawn and a revive fill the tank");
}

void RulesReferee::checkDown(const PlayState& now, const Fail& fail) {
    if (!flies(now)) return;
    if (now.fireShown) fail("fire", "the crash fire shows on the flying plane");
    if (now.wreckShown) fail("wreck", "the wreck shows on the flying plane");
}

void RulesReferee::checkLives(const PlayState& now, const Fail& fail) {
    if (now.livesShown < 0) return;
    const int ruled = std::clamp(now.lives, 0, now.livesRow);
    // The row is drawn from the lives of the frame's updates; one frame behind is its due.
    if (now.livesShown == ruled) {
        livesMisses_ = 0;
        return;
    }
    if (++livesMisses_ < 2) return;
    fail("lives", "the HUD shows " + std::to_string(now.livesShown) + " lives, the plane has " +
                      std::to_string(now.lives));
}

void RulesReferee::checkRunEnd(const PlayState& prev, const PlayState& now, const Fail& fail) {
    if (now.endPending && !prev.endPending) {
        endAt_ = now.gameSeconds;
        const bool fuel = now.fuel <= 1e-3f;
        const bool lives = now.lives <= 0;
        // The giant ship at its zone's end holds the plane and takes a life as it ends the run
        // (sunk in the same step, it holds nothing by the frame's end); nothing else both ends
        // a run and takes a life.
        const bool ship = (now.stopped && !prev.stopped) || now.lives < prev.lives;
        if (!fuel && !lives && !ship)
            fail("run end", "the run ended with " + num(now.fuel) + " fuel, " +
                                std::to_string(now.lives) +
                                " lives and no giant ship at its zone's end");
    }
    if (panelUp(now) && !panelUp(prev)) {
        const double since = now.gameSeconds - endAt_;
        if (endAt_ < 0)
            fail("run end", std::string("the ") +
                                (now.reviveUp ? "revive offer" : "run-over panel") +
                                " came up with no end of the run before it");
        else if (std::fabs(since - kPanelDelay) > kPanelSlack)
            fail("run end", std::string("the ") +
                                (now.reviveUp ? "revive offer" : "run-over panel") + " came up " +
                                num(since, 3) + " s after the run ended; the rules give " +
                                num(kPanelDelay, 0) + " s");
    }
    if (panelUp(prev) && !panelUp(now)) endAt_ = -1;  // revived, or gone to the menu
}

void RulesReferee::checkCoins(const PlayState& prev, const PlayState& now, const Fail& fail) {
    const int paid = now.runCoins - prev.runCoins;
    // A goal met pays into the store beside the run's own payments.
    const int stored = now.coins - prev.coins - static_cast<int>(now.goalCoins - prev.goalCoins);
    if (paid == 0 && stored == 0) return;
    // What this frame's events pay: the bar's end, a shield taken, a giant ship sunk; what is left
    // are the shots that struck an enemy or an asteroid, one coin each, no more than the shots in
    // flight.
    const bool bonus = now.barMax > prev.barMax;
    const bool shield = now.shield && !prev.shield;
    const int sunk = shipsSunk(prev, now);
    const int shots =
        paid - (bonus ? kBonusCoins : 0) - (shield ? kShieldCoins : 0) - sunk * kShipCoins;
    // A shot fired at the frame's start (a revive's volley) may strike in the same frame.
    const int inFlight = prev.playerShots + now.playerShots;
    if (shots < 0 || shots > inFlight)
        fail("coins", "the run was paid " + std::to_string(paid) + " coins in a frame with " +
                          (bonus ? "the bar's end reached, " : "") +
                          (shield ? "a shield taken, " : "") + std::to_string(sunk) +
                          " giant ships sunk and " + std::to_string(inFlight) +
                          " of the plane's shots in flight");
    // The store moves with the run's payments (and the goals'); only a purchase, off the
    // flight, takes from it.
    const bool purchase = paid == 0 && stored < 0 && !flies(now);
    if (stored != paid && !purchase)
        fail("stored coins", "the stored coins moved by " + std::to_string(stored) +
                                 " while the run was paid " + std::to_string(paid));
}

}  // namespace contrail
