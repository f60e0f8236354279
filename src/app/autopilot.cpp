// The bot.
#include "app/autopilot.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "content/run_report.h"
#include "platform/ui/button.h"

namespace contrail {

namespace {
constexpr float kLookAhead = 70;    // world units in front of the plane the bot watches
constexpr float kClearance = 10;    // sideways distance that keeps the plane clear of an obstacle
constexpr float kSteerGain = 0.8f;  // drag pixels per unit of sideways error
}  // namespace

std::string RunSummary::toJson() const {
    nlohmann::ordered_json j;
    j["runs"] = runs;
    auto cents = [](float v) { return std::round(static_cast<double>(v) * 100) / 100; };
    j["distance"] = cents(distance);
    j["bestDistance"] = cents(bestDistance);
    j["runCoins"] = runCoins;
    j["totalCoins"] = totalCoins;
    j["crashes"] = crashes;
    j["livesLeft"] = livesLeft;
    j["fuelPickups"] = fuelPickups;
    j["frames"] = frames;
    j["gameSeconds"] = std::round(gameSeconds * 1000) / 1000;
    j["wallSeconds"] = std::round(wallSeconds * 1000) / 1000;
    j["ended"] = ended;
    j["seed"] = seed;
    return j.dump();
}

Autopilot::Autopilot(Engine& engine, ScriptedInput& input, bool keepPlaying)
    : engine_(engine), input_(input), keepPlaying_(keepPlaying) {}

void Autopilot::resetRunState() {
    finishedAt_ = -1;
    wasDown_ = false;
    lastFuel_ = -1;
    ended_ = "time";
    if (firing_) input_.release(KeyCode::P);
    if (pointerHeld_) input_.pointerUp();
    firing_ = pointerHeld_ = false;
}

bool Autopilot::press(std::string_view buttonName) {
    bool pressed = false;
    engine_.scene().forEachObject([&](SceneObject& o) {
        if (pressed || o.name() != buttonName || !o.activeInHierarchy()) return;
        if (auto b = o.getComponent<Button>()) pressed = b->click();
    });
    return pressed;
}

void Autopilot::lookAround() {
    obstacles_.clear();
    fuel_.clear();
    engine_.scene().forEachObject([&](SceneObject& o) {
        if (o.hasTag("Enemy") || o.hasTag("Hurdle") || o.hasTag("Astroid"))
            obstacles_.emplace_back(o);
        if (o.hasTag("Fuel")) fuel_.emplace_back(o);
    });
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
    if (!pointerHeld_) {
        input_.pointerDown(640, 420);  // a finger on the screen, off the buttons
        pointerHeld_ = true;
    }
    input_.drag(std::clamp((goal - p.x) * kSteerGain, -40.0f, 40.0f));
}

void Autopilot::throughTheMenus() {
    // Half a second to read each screen, as a person would; then the way to a run: consent
    // given, then play.
    if (menuSeenAt_ < 0) menuSeenAt_ = frame_;
    if (frame_ - menuSeenAt_ < 30) return;
    for (const char* step : {"ConsentAgree", "YesButton", "PlayButton"}) {
        if (press(step)) {
            menuSeenAt_ = -1;
            return;
        }
    }
}

void Autopilot::beforeFrame() {
    ++frame_;
    RunSnapshot run = snapshotRun();
    if (!run.present) {
        throughTheMenus();
        return;
    }
    menuSeenAt_ = -1;
    if (!run.started) {
        // Half a second to read the start screen, as a person would.
        if (startPressedAt_ < 0) startPressedAt_ = frame_ + 30;
        if (frame_ >= startPressedAt_ && press("StartButton")) {
            ++runs_;
            lookAround();
            startPressedAt_ = -1;
        }
        return;
    }
    if (run.paused) {
        press("ResumeButton");
        return;
    }
    if (!firing_) {
        input_.press(KeyCode::P);
        firing_ = true;
    }
    if (run.down && !wasDown_) {
        if (run.fuel <= 0.001f) {
            ended_ = "fuel";
        } else {
            ++crashes_;
        }
    }
    wasDown_ = run.down;
    if (lastFuel_ >= 0 && run.fuel > lastFuel_ + 0.5f && run.flying) ++fuelPickups_;
    lastFuel_ = run.fuel;
    if (run.over && finishedAt_ < 0) {
        if (ended_ == "time") ended_ = "down";
        finishedAt_ = frame_ + 60;  // a second of the run-over panel
        bestDistance_ = std::max(bestDistance_, run.distance);
    }
    if (keepPlaying_ && finishedAt_ >= 0 && frame_ >= finishedAt_) {
        resetRunState();
        press("RestartButton");
        return;
    }
    if (run.flying) {
        if (auto plane = engine_.scene().findWithTag("Player")) steer(*plane, run);
        // Boost now and then: every eight seconds, when the booster is ready.
        if (run.boosterReady && frame_ % 480 == 0) {
            input_.press(KeyCode::B);
        } else if (frame_ % 480 == 1) {
            input_.release(KeyCode::B);
        }
    }
}

RunSummary Autopilot::summary(double wallSeconds) const {
    RunSnapshot run = snapshotRun();
    RunSummary s;
    s.runs = runs_;
    s.distance = run.distance;
    s.bestDistance = std::max(bestDistance_, run.distance);
    s.runCoins = run.runCoins;
    s.totalCoins = run.totalCoins;
    s.crashes = crashes_;
    s.livesLeft = run.lives;
    s.fuelPickups = fuelPickups_;
    s.frames = engine_.clock().frameCount;
    s.gameSeconds = engine_.clock().seconds();
    s.wallSeconds = wallSeconds;
    s.ended = ended_;
    s.seed = engine_.seed();
    return s;
}

}  // namespace contrail
