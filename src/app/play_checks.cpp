// The frame checks of a play-through.
#include "app/play_checks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/engine/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_layer.h"

namespace contrail {

namespace {

constexpr float kCanvasWidth = 1280;
constexpr float kCanvasHeight = 720;
// Along the track means within this many degrees of +z.
constexpr float kHeadingTolerance = 3;
// The lateral limits: the normal track and a widened stretch of it.
constexpr float kNormalLimit = 20;
constexpr float kWideLimit = 35;
// A zone is left a frame after the plane is out of it (contacts are found before the plane
// moves): by then the plane is up to half its length and a frame's flight past its end.
constexpr float kZoneMargin = 4;
constexpr float kSlack = 0.01f;
// Game time a flying plane may go without moving on before it counts as standing in the air.
constexpr double kStillFor = 0.5;
constexpr int kMaxKept = 200;  // violations kept for the report; all are counted

bool flying(const PlayState& s) {
    return s.run && s.started && s.plane && !s.countdownShown && !s.died && !s.respawning &&
           !s.endPending && !s.overUp && !s.reviveUp;
}

bool panelUp(const PlayState& s) {
    return s.overUp || s.reviveUp;
}

std::string num(double v, int decimals = 2) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string vec(Vec3 v) {
    return "(" + num(v.x) + ", " + num(v.y) + ", " + num(v.z) + ")";
}

// The number a HUD label starts with ("12.34 km" reads 12.34); NaN when none.
double leadingNumber(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    return end == begin ? std::nan("") : v;
}

bool isWidget(const Component& c) {
    return dynamic_cast<const Image*>(&c) || dynamic_cast<const Text*>(&c) ||
           dynamic_cast<const Slider*>(&c) || dynamic_cast<const Button*>(&c);
}

// The panel drawn last among those up (the UI is drawn in creation order).
const ModalPanel* topmost(const Scene& scene, const std::vector<ModalPanel>& modals) {
    const ModalPanel* top = nullptr;
    if (modals.size() == 1) return modals[0].object ? &modals[0] : nullptr;
    scene.forEachObject([&](SceneObject& o) {
        for (const ModalPanel& m : modals)
            if (m.object.get() == &o) top = &m;
    });
    return top;
}

}  // namespace

std::string Violation::describe(bool withReplay) const {
    std::ostringstream o;
    o << player << " seed " << seed << ", frame " << frame << " (launch " << launch << " at "
      << num(gameSeconds) << " s): " << check << ": " << text;
    if (withReplay && !replay.empty()) o << " (replay: " << replay << ")";
    return o.str();
}

void PlayChecker::nameReplay(std::size_t from, const std::string& file) {
    for (std::size_t i = from; i < violations_.size(); ++i) violations_[i].replay = file;
}

const std::vector<std::string>& PlayChecker::allowedWarnings() {
    // Each entry is part of a warning's text; keep the list short, and say why each is sound.
    static const std::vector<std::string> allowed{
        // A player may press the cross-promotion's button before its first game has been
        // read in; nothing is opened and nothing else happens.
        "Cross-promotion: no game shown yet",
    };
    return allowed;
}

PlayChecker::PlayChecker(std::string player, std::uint64_t seed, std::size_t keptDigests)
    : player_(std::move(player)), seed_(seed), keptDigests_(keptDigests) {}

void PlayChecker::launched(int launch) {
    launch_ = launch;
    havePrev_ = false;
    sceneDirty_ = true;
    modalsAtClick_.clear();
    failing_.clear();
    referee_.launched();
}

void PlayChecker::record(const std::string& check, const std::string& kind,
                         const std::string& text) {
    ++count_;
    if (static_cast<int>(violations_.size()) >= kMaxKept) return;
    violations_.push_back({player_, seed_, frame_, launch_, gameSeconds_, check, kind, text, {}});
}

void PlayChecker::fail(const std::string& check, const std::string& id, const std::string& text) {
    std::string key = check + "/" + id;
    failing_.insert(key);
    if (!failingBefore_.count(key)) record(check, key, text);
}

namespace {
Vec3 offsetOf(const BoxCollider& c) {
    return c.center;
}
Vec3 offsetOf(const MeshRenderer& m) {
    return m.offset;
}
}  // namespace

// The box of a part that is still there, as boxOf gives it.
template <class T>
const WorldBox& PlayChecker::Boxed<T>::box() {
    const T& p = *part;
    std::uint64_t pose = p.transform().worldRevision();
    Vec3 offset = offsetOf(p);
    if (pose != kept.pose || !(offset == kept.offset) || !(p.size == kept.size)) {
        kept.pose = pose;
        kept.offset = offset;
        kept.size = p.size;
        kept.box = boxOf(p);
    }
    return kept.box;
}

void PlayChecker::refreshScene(const Scene& scene) {
    ground_.clear();
    wideZones_.clear();
    lastGround_ = 0;
    scene.forEachObject([&](SceneObject& o) {
        if (o.hasTag("ExtendBoundary"))
            if (auto z = o.getComponent<BoxCollider>()) wideZones_.push_back({z, {}});
        for (MeshRenderer* m : o.getComponents<MeshRenderer>()) {
            // Ground: a broad, flat box whose top lies at ground level.
            WorldBox b = boxOf(*m);
            float area = (b.max.x - b.min.x) * (b.max.z - b.min.z);
            if (b.max.y <= 0.5f && b.min.y >= -3 && area >= 50) ground_.push_back({m, {}});
        }
    });
    sceneDirty_ = false;
}

void PlayChecker::clicked(const Scene& scene, float x, float y, const Button* target, bool reacts) {
    if (!reacts || !target || x < 0 || y < 0 || x >= kCanvasWidth || y >= kCanvasHeight) return;
    const ModalPanel* top = topmost(scene, modalsAtClick_);
    if (!top) return;
    const SceneObject& o = target->object();
    if (&o == top->object.get() || o.isDescendantOf(*top->object)) return;
    record("modal", "modal/click beneath the " + top->name,
           "a click at (" + num(x, 0) + ", " + num(y, 0) + ") reached " + scene.name() + ":" +
               objectPath(o) + " beneath the " + top->name);
}

void PlayChecker::checkFlight(Engine& engine, const PlayState& s) {
    if (!flying(s)) return;
    if (!s.planeActive || !s.bodyShown)
        fail("flight", "hidden", "the flying plane's model is hidden");
    if (!s.startMoving) fail("flight", "frozen", "the flying plane stands still");
    // Its flag up but its speed gone, it stands in the air all the same; only the end of the
    // giant ship's zone holds it, and that ends the run. A contact may push it back for a frame.
    bool flewOn = !havePrev_ || prev_.loads != s.loads || !flying(prev_) || s.stopped ||
                  s.planePosition.z > prev_.planePosition.z;
    if (flewOn)
        flewOnAt_ = s.gameSeconds;
    else if (s.gameSeconds - flewOnAt_ > kStillFor)
        fail("flight", "still",
             "the flying plane stands in the air at z = " + num(s.planePosition.z) + " since " +
                 num(flewOnAt_) + " s");
    float len = s.planeForward.length();
    float cosine = len > 0 ? s.planeForward.z / len : -1;
    float degrees = std::acos(std::clamp(cosine, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
    if (degrees > kHeadingTolerance)
        fail("flight", "heading",
             "the plane heads " + num(degrees, 1) + " degrees off the track (forward " +
                 vec(s.planeForward) + ")");
    if (sceneDirty_) refreshScene(engine.scene());
    Vec3 p = s.planePosition;
    float limit = kNormalLimit;
    // Widened where the plane, or a stand-in of it, overlaps a widened stretch (give or take a
    // frame's flight: the limits follow the contacts of the last physics step).
    for (auto& z : wideZones_) {
        if (!z.part || !z.part->object().activeInHierarchy()) continue;
        const WorldBox& zone = z.box();
        bool touches = zone.containsXZ(p, kZoneMargin);
        for (const WorldBox& b : s.planeBoxes) touches = touches || zone.overlapsXZ(b, kZoneMargin);
        if (touches) {
            limit = kWideLimit;
            break;
        }
    }
    if (p.x < s.minLimit - kSlack || p.x > s.maxLimit + kSlack || std::fabs(p.x) > limit + kSlack)
        fail("flight", "limits",
             "the plane is at x = " + num(p.x) + ", outside the lateral limits (+-" +
                 num(limit, 0) + " here; the controller's " + num(s.minLimit) + " to " +
                 num(s.maxLimit) + ")");
    // Any ground will do: the one under the plane last frame most likely still is.
    bool ground = false;
    for (std::size_t k = 0, n = ground_.size(); k < n && !ground; ++k) {
        std::size_t i = (lastGround_ + k) % n;
        auto& m = ground_[i];
        if (m.part && m.part->isActiveAndEnabled() && m.box().containsXZ(p, 0.5f)) {
            ground = true;
            lastGround_ = i;
        }
    }
    if (!ground) fail("flight", "ground", "no ground under the plane at " + vec(p));
}

void PlayChecker::checkWarning(const PlayState& s) {
    if (!s.run || !s.warningUp) return;
    Vec3 p = s.planePosition;
    for (const ShipState& ship : s.ships) {
        if (ship.position.z > p.z) return;  // ahead of the plane
        for (const WorldBox& z : ship.zones)
            if (z.containsXZ(p, kZoneMargin)) return;  // the plane in its zone
    }
    fail("warning", "no ship",
         s.ships.empty() ? "the giant-ship warning is up with no giant ship"
                         : "the giant-ship warning is up with no giant ship ahead or around");
}

void PlayChecker::checkRunOver(const PlayState& s) {
    bool same = havePrev_ && prev_.loads == s.loads && prev_.run;
    if (!panelUp(s)) return;
    if (!same || !panelUp(prev_)) {
        // The run is over: the revive offer or the run-over panel has just come up.
        overBase_ = same ? prev_.gameOverPlays : 0;
        overSound_ = s.soundOn;
    }
    // The run-over panel plays its sound in the frame it comes up (after the offer, if any).
    if (s.overUp && !(same && prev_.overUp) && overSound_ && s.gameOverPlays == overBase_)
        fail("run over", "no sound", "the run-over panel came up without its sound");
    if (!same || !panelUp(prev_)) return;
    if (s.distance != prev_.distance)
        fail("run over", "distance",
             "the distance changed under the run-over panel (" + num(prev_.distance, 3) + " to " +
                 num(s.distance, 3) + ")");
    if (s.kilometersRecord != prev_.kilometersRecord)
        fail("run over", "km",
             "\"KilometersRecord\" changed under the run-over panel (" +
                 num(prev_.kilometersRecord, 3) + " to " + num(s.kilometersRecord, 3) + ")");
    if (s.bestScore != prev_.bestScore)
        fail("run over", "best",
             "\"BestScore\" changed under the run-over panel (" + num(prev_.bestScore, 3) + " to " +
                 num(s.bestScore, 3) + ")");
    if (s.respawning) fail("run over", "respawn", "a respawn runs under the run-over panel");
    int plays = s.gameOverPlays - overBase_;
    if (plays > 1)
        fail("run over", "sound", "the run-over sound played " + std::to_string(plays) + " times");
}

void PlayChecker::checkModals(const PlayState& s, const FrameInput& input) {
    // A full-screen ad may cover one panel (the rewarded video over the revive offer): it is
    // drawn over everything and takes every press, which the ad checks see to.
    std::size_t panels = 0;
    for (const ModalPanel& m : s.modals) panels += m.object.get() != s.fullScreenAd.get();
    if (panels > 1) {
        std::string names;
        for (const ModalPanel& m : s.modals) names += (names.empty() ? "" : " and the ") + m.name;
        fail("modal", "two", "more than one modal panel is up: the " + names);
    }
    bool same = havePrev_ && prev_.loads == s.loads;
    if (same && !modalsAtClick_.empty() && input.pointerPressed && !input.fireKeyPressed &&
        !prev_.shooting && s.shooting)
        record("modal", "modal/fire beneath the " + modalsAtClick_.back().name,
               "the fire button beneath the " + modalsAtClick_.back().name + " reacted");
}

void PlayChecker::checkAd(const Scene& scene, const PlayState& s) {
    if (!s.fullScreenAd) return;
    const SceneObject& ad = *s.fullScreenAd;
    bool after = false;
    std::string above;
    forEachInDrawOrder(scene, [&](SceneObject& o) {
        if (&o == &ad) after = true;
        if (!after || !above.empty() || &o == &ad || o.isDescendantOf(ad)) return;
        if (!o.activeInHierarchy() || o.destroyRequested()) return;
        for (const auto& c : o.components())
            if (c->isActiveAndEnabled() && isWidget(*c)) {
                above = scene.name() + ":" + objectPath(o);
                return;
            }
    });
    if (!above.empty()) fail("ad", "order", above + " is drawn above the full-screen ad");
    if (!havePrev_ || !prev_.fullScreenAd) return;
    if (s.gameSeconds != prev_.gameSeconds)
        fail("ad", "time",
             "game time ran on under the full-screen ad (" + num(prev_.gameSeconds, 3) + " to " +
                 num(s.gameSeconds, 3) + " s)");
    if (prev_.loads == s.loads && s.run &&
        (s.countdownText != prev_.countdownText || s.countdownShown != prev_.countdownShown))
        fail("ad", "countdown",
             "the countdown ran beneath the full-screen ad (\"" + prev_.countdownText + "\" to \"" +
                 (s.countdownShown ? s.countdownText : std::string("GO, gone")) + "\")");
}

void PlayChecker::checkStore(const PlayState& s) {
    if (best_ >= 0 && s.bestScore < best_)
        fail("store", "best",
             "\"BestScore\" fell from " + num(best_, 3) + " to " + num(s.bestScore, 3));
    best_ = std::max(best_, s.bestScore);
    if (s.coins < 0) fail("store", "coins", "the stored coins are " + std::to_string(s.coins));
    if (!s.run) return;
    if (s.runCoins < 0)
        fail("store", "run coins", "the run's coins are " + std::to_string(s.runCoins));
    double shown = leadingNumber(s.totalCoinsText);
    if (!(shown == s.coins))
        fail("store", "hud coins",
             "the HUD shows " + s.totalCoinsText + " coins, the store holds " +
                 std::to_string(s.coins));
    double run = leadingNumber(s.runCoinsText);
    if (!(run == s.runCoins))
        fail("store", "hud run coins",
             "the HUD shows " + s.runCoinsText + " coins for the run, the run has " +
                 std::to_string(s.runCoins));
    // In flight the distance shown is the distance stored at every frame.
    if (flying(s) && havePrev_ && flying(prev_) && prev_.loads == s.loads) {
        double km = leadingNumber(s.distanceText);
        if (!(std::fabs(km - s.kilometersRecord) < 0.006))
            fail("store", "hud distance",
                 "the HUD shows " + s.distanceText + ", \"KilometersRecord\" holds " +
                     num(s.kilometersRecord, 3));
    }
}

void PlayChecker::checkLog(const std::vector<LogEntry>& logged) {
    for (const LogEntry& e : logged) {
        if (e.level == LogLevel::Info) continue;
        if (e.level == LogLevel::Warning) {
            bool allowed = false;
            for (const std::string& a : allowedWarnings())
                allowed = allowed || e.text.find(a) != std::string::npos;
            if (allowed) continue;
        }
        // Each distinct line once: a warning logged every frame is one fault.
        if (!loggedBefore_.insert(e.text).second) continue;
        record(
            "log", "log/" + e.text,
            std::string(e.level == LogLevel::Error ? "error" : "warning") + " logged: " + e.text);
    }
}

void PlayChecker::afterFrame(Engine& engine, const PlayState& now, const FrameInput& input,
                             const std::vector<LogEntry>& logged) {
    ++frame_;
    gameSeconds_ = now.gameSeconds;
    failingBefore_.swap(failing_);
    failing_.clear();
    if (havePrev_ && prev_.loads != now.loads) sceneDirty_ = true;

    checkLog(logged);
    checkFlight(engine, now);
    checkWarning(now);
    checkRunOver(now);
    checkModals(now, input);
    checkAd(engine.scene(), now);
    checkStore(now);
    referee_.afterFrame(havePrev_ ? &prev_ : nullptr, now,
                        [this](const std::string& rule, const std::string& text) {
                            fail("rules", rule, rule + ": " + text);
                        });

    if (frame_ % 60 == 0) {
        std::uint64_t d = stateDigest(now);
        if (digests_.size() < keptDigests_) digests_.push_back(d);
        for (int i = 0; i < 8; ++i)
            sessionDigest_ = (sessionDigest_ ^ ((d >> (8 * i)) & 0xff)) * 1099511628211ull;
        ++digestCount_;
    }
    modalsAtClick_ = now.modals;
    prev_ = now;
    havePrev_ = true;
}

}  // namespace contrail
