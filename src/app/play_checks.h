// The checks a play-through makes on every frame of the real game, and the per-second digest
// that shows the same player and seed play the same frames. A violation names the player, the
// seed, the frame and what broke.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/play_state.h"
#include "app/rules_referee.h"
#include "platform/engine/log.h"
#include "platform/physics/box_collider.h"
#include "platform/services/mesh_renderer.h"
#include "platform/ui/button.h"

namespace contrail {

struct Violation {
    std::string player;
    std::uint64_t seed = 0;
    std::int64_t frame = 0;  // of the session, counted over every launch
    int launch = 1;
    double gameSeconds = 0;  // of that launch
    std::string check;  // "flight", "warning", "run over", "modal", "ad", "store", "log", "rules"
    std::string kind;   // the check's own name for this fault: "flight/heading"
    std::string text;
    std::string replay;  // the replay of its launch, once kept

    // "idle seed 3, frame 1234 (launch 1 at 20.57 s): flight: the plane's model is hidden
    // (replay: DIR/idle-seed3-launch1.replay)"; the replay is left out on request.
    std::string describe(bool withReplay = true) const;
};

// What the pointer did in a frame, as a person clicking would see it.
struct FrameInput {
    bool pointerPressed = false;  // the primary pointer went down
    bool fireKeyPressed = false;  // P went down
};

class PlayChecker {
  public:
    // Per-second digests kept as a list, for telling where two sessions part; the session's
    // digest takes in every one of them however long it runs.
    static constexpr std::size_t kKeptDigests = 600;
    PlayChecker(std::string player, std::uint64_t seed, std::size_t keptDigests = kKeptDigests);

    // A fresh program start, and each scene load after it.
    void launched(int launch);
    void sceneLoaded() { sceneDirty_ = true; }

    // A click resolved at canvas point (x, y), before its handlers run: `target` is the button
    // under the pointer (null when none) and `reacts` whether it will take the click.
    void clicked(const Scene& scene, float x, float y, const Button* target, bool reacts);
    // After every engine step, with what was logged during it.
    void afterFrame(Engine& engine, const PlayState& now, const FrameInput& input,
                    const std::vector<LogEntry>& logged);

    const std::vector<Violation>& violations() const { return violations_; }
    // The violations kept from index `from` on are in the replay `file`.
    void nameReplay(std::size_t from, const std::string& file);
    int violationCount() const { return count_; }
    // One digest per second of the session (the state at each 60th frame), the first
    // keptDigests of them.
    const std::vector<std::uint64_t>& digests() const { return digests_; }
    // Every per-second digest so far folded into one (FNV-1a over their bytes, in order), and
    // how many there were.
    std::uint64_t sessionDigest() const { return sessionDigest_; }
    std::int64_t digestCount() const { return digestCount_; }

    // Warnings the game may log in a sound play-through.
    static const std::vector<std::string>& allowedWarnings();

  private:
    // Records a violation when `id` was not already failing in the previous frame, so a fault
    // that lasts is reported once, where it began.
    void fail(const std::string& check, const std::string& id, const std::string& text);
    void record(const std::string& check, const std::string& kind, const std::string& text);

    void checkFlight(Engine& engine, const PlayState& s);
    void checkWarning(const PlayState& s);
    void checkRunOver(const PlayState& s);
    void checkModals(const PlayState& s, const FrameInput& input);
    void checkAd(const Scene& scene, const PlayState& s);
    void checkStore(const PlayState& s);
    void checkLog(const std::vector<LogEntry>& logged);
    void refreshScene(const Scene& scene);

    std::string player_;
    std::uint64_t seed_;
    int launch_ = 1;
    std::int64_t frame_ = 0;
    double gameSeconds_ = 0;
    PlayState prev_;
    bool havePrev_ = false;
    std::vector<ModalPanel> modalsAtClick_;  // the panels up when the last frame ended
    std::set<std::string> failing_, failingBefore_;
    std::set<std::string> loggedBefore_;
    std::vector<Violation> violations_;
    int count_ = 0;
    std::vector<std::uint64_t> digests_;
    std::size_t keptDigests_;
    std::uint64_t sessionDigest_ = 1469598103934665603ull;
    std::int64_t digestCount_ = 0;
    double flewOnAt_ = 0;  // game time the flying plane last moved on
    float best_ = -1;      // the highest "BestScore" seen
    int overBase_ = 0;     // run-over sound plays when the panel came up
    bool overSound_ = false;

    // What the scene is made of, read once a load, with each box as it was last worked out:
    // again only once its object's world pose has changed (most of the track stands still).
    struct KeptBox {
        std::uint64_t pose = 0;  // the transform's world revision it was worked out at
        Vec3 offset, size;
        WorldBox box;
    };
    template <class T>
    struct Boxed {
        Ref<T> part;
        KeptBox kept;
        const WorldBox& box();
    };
    bool sceneDirty_ = true;
    std::vector<Boxed<MeshRenderer>> ground_;
    std::vector<Boxed<BoxCollider>> wideZones_;
    std::size_t lastGround_ = 0;  // the ground the plane was last over: asked first

    RulesReferee referee_;
};

}  // namespace contrail
