// The best run's ghost, as content.
#include "content/best_run_ghost.h"

#include <algorithm>
#include <cmath>

#include "content/scene_kit.h"
#include "platform/engine/time.h"
#include "progress/stored_keys.h"
#include "run/game_manager.h"
#include "run/run_numbers.h"

namespace contrail {

using namespace kit;

namespace {
constexpr Color kGhost{0.8f, 0.92f, 1.0f, 0.35f};
constexpr float kMostBank = 35;        // degrees
constexpr float kBankPerSpeed = 2.5f;  // degrees a unit a second sideways
}  // namespace

// An unset setting counts as on: the fallback passed to the store is 1, and only a stored 0 turns
// the ghost off.
bool ghostOn() {
    return stored::GhostOn.get(1) != 0;
}
void setGhostOn(bool on) {
    stored::GhostOn.set(on ? 1 : 0);
}

// Walks the caller's cursor `from` to the last point at or before `seconds`, then blends towards
// the next one; steady playback moves it only a little each frame. With points at 1.0 s and 1.5 s,
// asking for 1.2 s gives k = 0.4, so x between 10 and 20 comes out as 14. Before the first point
// or past the last, that end point is returned as it is.
ReplayPoint BestRunGhost::at(const std::vector<ReplayPoint>& path, float seconds,
                             std::size_t& from) {
    if (path.empty()) return {};
    // A cursor left over from a longer path would index past the end.
    from = std::min(from, path.size() - 1);
    while (from > 0 && path[from].time > seconds) --from;
    while (from + 1 < path.size() && path[from + 1].time <= seconds) ++from;
    const ReplayPoint& a = path[from];
    if (from + 1 >= path.size() || seconds <= a.time) return a;
    const ReplayPoint& b = path[from + 1];
    const float k = (seconds - a.time) / std::max(1e-6f, b.time - a.time);
    auto mix = [k](float u, float v) { return u + (v - u) * k; };
    return {seconds, mix(a.x, b.x), mix(a.y, b.y), mix(a.z, b.z), mix(a.distance, b.distance)};
}

void BestRunGhost::start() {
    // Decided once here; update() does nothing without a path, which is why front() and back() can
    // be used unchecked.
    on_ = ghostOn() && !Replays::bestPath().empty();
    if (on_) path_ = Replays::bestPath();
    show(on_, on_);
    if (on_) {
        const ReplayPoint& p = path_.front();
        model->transform().setPosition({p.x, p.y, p.z});
        distanceText->text = "GHOST  " + formatDistanceFlight(0) + kDistanceSuffix;
    }
}

// Called every frame, so an object is switched only when its state differs.
void BestRunGhost::show(bool plane, bool words) {
    if (model && model->activeSelf() != plane) model->setActive(plane);
    if (readout && readout->activeSelf() != words) readout->setActive(words);
}

void BestRunGhost::update() {
    if (!on_) return;
    GameManager* gm = GameManager::Instance.get();
    // The ghost's clock stands still until the run starts, so it waits at its first point.
    if (!gm || !gm->isGameStarted) return;
    seconds_ += Time::frameTime();
    const std::size_t before = from_;
    const ReplayPoint p = at(path_, seconds_, from_);
    flying_ = seconds_ <= path_.back().time;
    show(flying_, true);
    if (flying_) {
        // Banked into its turns, as the plane it follows was.
        const ReplayPoint& a = path_[std::min(before, from_)];
        const ReplayPoint& b = path_[std::min(from_ + 1, path_.size() - 1)];
        const float dt = b.time - a.time;
        const float sideways = dt > 1e-4f ? (b.x - a.x) / dt : 0;
        // Moving towards +x at 10 units a second banks to -25 degrees; from 14 units a second the
        // limit of 35 holds.
        const float bank = std::clamp(-sideways * kBankPerSpeed, -kMostBank, kMostBank);
        model->transform().setPosition({p.x, p.y, p.z});
        model->transform().setEulerAngles({0, 0, bank});
    }
    // The words change a hundredth of a kilometre at a time.
    const float shown = std::floor(p.distance * 100) / 100;
    if (shown != shownDistance_) {
        shownDistance_ = shown;
        distanceText->text = std::string(flying_ ? "GHOST  " : "GHOST ENDED  ") +
                             formatDistanceFlight(p.distance) + kDistanceSuffix;
    }
}

void buildBestRunGhost(Scene& s) {
    SceneObject& o = s.create("BestRunGhost");
    // The component sits on the parent, so hiding the plane or the readout leaves update()
    // running.
    auto& ghost = o.addComponent<BestRunGhost>();
    SceneObject& plane = s.create("GhostPlane", &o);
    box(plane, {0.7f, 0.7f, 3.6f}, kGhost);                            // body
    box(plane, {5.2f, 0.14f, 1.1f}, kGhost, {0, 0.05f, 0.2f});         // wings
    box(plane, {2.0f, 0.12f, 0.6f}, kGhost, {0, 0.1f, -1.5f});         // tailplane
    box(plane, {0.12f, 0.8f, 0.7f}, kGhost, {0, 0.5f, -1.5f}).shape =  // fin
        MeshRenderer::Shape::Wedge;
    ghost.model = plane;
    Image& plate =
        panel(s, "GhostReadout", {10, 86, 368, 28}, style::hudPlate, &o, style::buttonRadius);
    ghost.readout = plate.object();
    ghost.distanceText =
        label(s, "Text", {22, 86, 350, 28}, "", style::hintSize + 2, &plate.object(),
              Text::Align::Left, Color{kGhost.r, kGhost.g, kGhost.b});
    // Both stay hidden until start() finds a path to show.
    ghost.model->setActive(false);
    ghost.readout->setActive(false);
}

}  // namespace contrail
