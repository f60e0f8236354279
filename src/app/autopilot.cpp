// The autopilot's way of flying.
#include "app/autopilot.h"

#include <algorithm>
#include <cmath>

namespace contrail {

namespace {
constexpr float kLookAhead = 70;    // world units in front of the plane the bot watches
constexpr float kClearance = 10;    // sideways distance that keeps the plane clear of an obstacle
constexpr float kSteerGain = 0.8f;  // drag pixels per unit of sideways error
constexpr int kReadingFrames = 30;  // half a second to read a screen, as a person would
}  // namespace

void Autopilot::launched(Engine& engine, ScriptedInput& input) {
    Player::launched(engine, input);
    resetRunState();
    startPressedAt_ = menuSeenAt_ = -1;
}

void Autopilot::resetRunState() {
    finishedAt_ = -1;
    overSince_ = -1;
    looked_ = false;
    obstacles_.clear();
    fuel_.clear();
}

void Autopilot::lookAround() {
    obstacles_.clear();
    fuel_.clear();
    screen_->engine().scene().forEachObject([&](SceneObject& o) {
        if (o.hasTag("Enemy") || o.hasTag("Hurdle") || o.hasTag("BushHurdle") ||
            o.hasTag("Astroid"))
            obstacles_.emplace_back(o);
        if (o.hasTag("Fuel")) fuel_.emplace_back(o);
    });
    looked_ = true;
}

void Autopilot::steer(const SceneObject& plane, const RunSnapshot& run) {
    Vec3 p = plane.transform().position();
    // Where to be: clear of the nearest obstacle ahead, else over the nearest fuel ahead when
    // the tank is getting low, else back towards the middle. Only what a person would see:
    // objects that are there and active.
    float goal = 0;
    float nearest = kLookAhead;
    bool dodging = false;
    for (auto& ref : obstacles_) {
        SceneObject* o = ref.get();
        if (!o || !o->activeInHierarchy()) continue;
        Vec3 q = o->transform().position();
        float ahead = q.z - p.z;
        if (ahead <= 0 || ahead >= nearest || std::fabs(q.x - p.x) > kClearance) continue;
        nearest = ahead;
        dodging = true;
        goal = q.x + (p.x <= q.x ? -kClearance : kClearance);
    }
    if (!dodging && run.fuelMax > 0 && run.fuel < 0.7f * run.fuelMax) {
        float best = kLookAhead;
        for (auto& ref : fuel_) {
            SceneObject* o = ref.get();
            if (!o || !o->activeInHierarchy()) continue;
            Vec3 q = o->transform().position();
            float ahead = q.z - p.z;
            if (ahead > 0 && ahead < best) {
                best = ahead;
                goal = q.x;
            }
        }
    }
    goal = std::clamp(goal, -30.0f, 30.0f);
    if (!hands_->touching()) hands_->touch(640, 420);  // a finger on the screen, off the buttons
    hands_->drag(std::clamp((goal - p.x) * kSteerGain, -40.0f, 40.0f));
}

void Autopilot::throughTheMenus() {
    // The way to a run: consent given, then play.
    if (menuSeenAt_ < 0) menuSeenAt_ = frame_;
    if (frame_ - menuSeenAt_ < kReadingFrames) return;
    for (const char* step : {"ConsentAgree", "YesButton", "PlayButton"}) {
        if (clickButton(step)) {
            menuSeenAt_ = -1;
            return;
        }
    }
}

bool Autopilot::meetAnAd() {
    // A full-screen ad holds the game still while it shows: without one, there is no close
    // button to look for (and looking walks the whole screen).
    const VisibleButton* close = screen_->engine().suspended() ? screen_->find("AdClose") : nullptr;
    if (!close) {
        adSeen_ = false;
        return false;
    }
    if (!adSeen_) {
        adSeen_ = true;
        // One ad in three is closed, a moment after its close button shows.
        closeAdAt_ = chance(1.0f / 3) ? frame_ + uniform(10, 60) : -1;
    }
    if (closeAdAt_ >= 0 && frame_ >= closeAdAt_) {
        hands_->letGo();
        clickAt(*close);
        closeAdAt_ = -1;
    }
    return true;
}

void Autopilot::play() {
    if (hands_->busy()) return;
    if (meetAnAd()) return;
    RunSnapshot run = screen_->run();
    if (!run.present) {
        hands_->letGo();
        throughTheMenus();
        return;
    }
    menuSeenAt_ = -1;
    if (!run.started) {
        if (looked_) resetRunState();  // a new run after a restart
        if (startPressedAt_ < 0) startPressedAt_ = frame_ + kReadingFrames;
        if (frame_ >= startPressedAt_ && clickButton("StartButton")) startPressedAt_ = -1;
        return;
    }
    if (!looked_) lookAround();
    if (run.paused) {
        hands_->letGo();
        clickButton("ResumeButton");
        return;
    }
    if (!hands_->holding(KeyCode::P)) hands_->hold(KeyCode::P);
    if (run.over) {
        if (overSince_ < 0) overSince_ = frame_;
        if (finishedAt_ < 0) finishedAt_ = frame_ + 60;  // a second of the run-over panel
        if (keepPlaying && frame_ - overSince_ >= 60) {
            hands_->letGo();
            clickButton("RestartButton");
        }
        return;
    }
    if (run.flying) {
        if (auto plane = screen_->engine().scene().findWithTag("Player")) steer(*plane, run);
        // Boost now and then: every eight seconds, when the booster is ready.
        if (run.boosterReady && frame_ % 480 == 0) hands_->tap(KeyCode::B);
    }
}

}  // namespace contrail
