// The launch's recording, its digests and clicks, and the runs it keeps.
#include "app/replay_recorder.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <system_error>

#include "content/plane_catalog.h"
#include "content/run_report.h"
#include "contrail_version.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/sdk/simulated_sdk.h"
#include "platform/services/data_folder.h"
#include "platform/services/device.h"
#include "platform/services/files.h"
#include "platform/services/input.h"
#include "platform/services/preferences.h"
#include "platform/ui/click_system.h"
#include "progress/goals.h"
#include "progress/stored_keys.h"

namespace contrail {

namespace {
// Watching a run starts this long before its START, if its scene was up that long.
constexpr std::int64_t kLeadIn = 3 * kFramesPerSecond;
// A run that is over is kept a little later, so that its replay shows how it ended.
constexpr std::int64_t kAfterTheEnd = 2 * kFramesPerSecond;

// One name key for a plane and three keys for an upgrade track, so a plane with two tracks adds 1
// + 2 * 3 = 7. A key the game reads but this list lacks would be missing from a replay's starting
// store.
std::vector<std::string> gameKeys() {
    std::vector<std::string> keys(stored::fixedKeys().begin(), stored::fixedKeys().end());
    for (const auto& plane : planeCatalog()) {
        keys.push_back(stored::planeNameKey(plane.PlaneName));
        for (const auto& track : plane.specs) {
            keys.push_back(stored::upgradeLevelKey(plane.PlaneName, track.upgradeName));
            keys.push_back(stored::upgradeValueKey(plane.PlaneName, track.upgradeName));
            keys.push_back(stored::upgradeDefaultKey(plane.PlaneName, track.upgradeName));
        }
    }
    return keys;
}
}  // namespace

std::string programName() {
    return std::string("contrail ") + CONTRAIL_VERSION;
}

std::filesystem::path replayFolder(const std::filesystem::path& dataFolder) {
    return dataFolder / "replays";
}

// The key list is built on the first call and reused by the snapshots taken at later STARTs. A key
// that is not stored is left out rather than given a default, so a store restored from this lacks
// it too.
StoredValues snapshotStore() {
    static const std::vector<std::string> keys = gameKeys();
    StoredValues out;
    for (const std::string& k : keys) {
        if (std::optional<StoredValue> v = Preferences::stored(k)) out.emplace(k, *std::move(v));
    }
    return out;
}

// A value holds one type, so one of the three branches stores it and the key keeps its type. Keys
// in the store that the values lack stay as they are, so an exact copy needs an empty store.
void restoreStore(PreferenceStore& store, const StoredValues& values) {
    for (const auto& [key, value] : values) {
        if (auto* i = std::get_if<int>(&value)) store.setInt(key, *i);
        if (auto* f = std::get_if<float>(&value)) store.setFloat(key, *f);
        if (auto* t = std::get_if<std::string>(&value)) store.setString(key, *t);
    }
}

void applyTapeEvents(std::uint8_t events) {
    if (events & tape_event::kBackground) pauseForBackground();
    if (events & tape_event::kBestRunKept) Replays::setBestRunKept(true);
}

// --- LaunchProbe

void LaunchProbe::start() {
    // frames_ counts ended frames, so what happens during a frame is numbered frames_ + 1, and a
    // scene loaded before the first frame gets 1. Both handlers hold `this`: the probe must stay
    // in place while the engine can call them.
    engine_.addSceneLoadedHandler([this](const Scene&) {
        ++loads_;
        lastLoadFrame_ = frames_ + 1;
        reader_.sceneLoaded();
    });
    if (auto* clicks = engine_.system<PointerClickSystem>()) {
        clicks->addWatcher([this](const Scene& scene, float, float, const Button* target,
                                  bool reacts) {
            if (target && reacts)
                clicks_.push_back({frames_ + 1, scene.name() + ":" + objectPath(target->object())});
        });
    }
}

void LaunchProbe::frameEnd() {
    // Frames are counted here, not by the game clock: a frame under a full-screen ad is on the
    // tape but passes no game time.
    if (++frames_ % Replay::kDigestFrames != 0) return;
    // At one digest every 60 frames, digests_[i] is the state after frame (i + 1) * 60.
    // verifyReplay relies on this to turn an index into a second.
    digests_.push_back(stateDigest(reader_.read(engine_)));
}

// --- ReplayRecorder

ReplayRecorder::ReplayRecorder(Engine& engine, std::string program)
    : engine_(engine), probe_(engine) {
    launch_.program = std::move(program);
}

// Has to run before launch(), which copies the best-run flag set here into the header. Without a
// readable best run bestDistance_ stays at -1, so the first run kept becomes the best even at
// distance 0.
void ReplayRecorder::keepRunsIn(const std::filesystem::path& folder) {
    folder_ = folder;
    std::filesystem::path best = folder / kBestRunReplay;
    if (!files::exists(best)) return;
    std::string why;
    std::optional<Replay> kept = readReplayFile(best, &why);
    if (kept && kept->run) {
        bestDistance_ = kept->run->distance;
        Replays::setBestRunKept(true);
        // Its ghost flies only a path this build recorded; anything else is said once.
        if (kept->program != launch_.program)
            Log::warning("The best run's replay is from another build (" + kept->program +
                         "); no ghost flies it");
        else if (kept->run->path.empty())
            Log::warning("The best run's replay holds no path (an older file); no ghost flies it");
        else
            Replays::setBestPath(std::move(kept->run->path));
    } else {
        Log::warning("The best run's replay " + best.string() + " cannot be read (" +
                     (kept ? std::string("it holds no run") : why) +
                     "); the next run takes its place");
    }
}

void ReplayRecorder::launch(const std::string& firstScene) {
    input_ = engine_.system<InputSystem>();
    probe_.start();
    launch_.seed = engine_.seed();
    launch_.firstScene = firstScene;
    if (auto* sdks = engine_.system<sdk::SimulatedSdks>()) {
        launch_.adsFill = sdks->options.fill;
        launch_.adsVisible = sdks->options.visible;
    }
    launch_.bestRunKept = Replays::bestRunKept();
    launch_.store = snapshotStore();
    launch_.day = Goals::today();
    // The save file is a few lines; one grown past reason stays out of the replay.
    std::filesystem::path save = DataFolder::path() / kSaveFileName;
    std::error_code ec;
    // A file whose size cannot be read sets ec and is left out, like one above 1 MiB (1 << 20
    // bytes).
    if (files::exists(save) && std::filesystem::file_size(save, ec) <= (1u << 20) && !ec)
        launch_.saveFile = files::readText(save);
}

void ReplayRecorder::frameBegin() {
    if (tape_.frames() == 0) {
        // The display as the game sees it once the window is up.
        Device::Resolution d = Device::resolution();
        launch_.displayWidth = std::clamp(d.width, 1, 1 << 16);
        launch_.displayHeight = std::clamp(d.height, 1, 1 << 16);
    }
    // The flags are cleared as they are taken, so an event is taped once, on the frame where it is
    // applied. The tape's entry then raises tape_.frames(), which frameEnd uses as this frame's
    // number.
    std::uint8_t events = 0;
    if (background_) events |= tape_event::kBackground;
    if (bestKeptPending_) events |= tape_event::kBestRunKept;
    background_ = bestKeptPending_ = false;
    applyTapeEvents(events);
    static const InputState nothing;
    tape_.add(input_ ? input_->state() : nothing, events);
}

void ReplayRecorder::frameEnd() {
    // The probe goes first: a run kept on this frame copies the digests, and one that falls due
    // now has to be among them.
    probe_.frameEnd();
    if (folder_.empty()) return;
    trackRun(tape_.frames());
    if (writing_.valid() && writing_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        finishWriting();
}

void ReplayRecorder::shutdown() {
    // At shutdown a run still flying or ending is kept as it stands, without waiting out
    // kAfterTheEnd. One that is Over has been handed to the writer already.
    if (run_ == Run::Flying || run_ == Run::Ending) keepRun(tape_.frames());
    run_ = Run::None;
    finishWriting();
}

ReplayRecorder::~ReplayRecorder() {
    if (writing_.valid()) writing_.wait();
}

void ReplayRecorder::trackRun(std::int64_t frame) {
    RunSnapshot r = snapshotRun();
    bool sameScene = probe_.loads() == runLoads_;
    runLoads_ = probe_.loads();
    bool started = r.present && r.started;
    if (!sameScene) {
        // Restarted, or gone to the menu: a run under way ends here.
        if (run_ == Run::Flying || run_ == Run::Ending) keepRun(frame);
        run_ = Run::None;
    }
    if (run_ == Run::None && started && !(sameScene && startedBefore_)) {
        run_ = Run::Flying;
        current_ = ReplayRun{};
        current_.startFrame = frame;
        current_.startedFrom = snapshotStore();
        // At 60 frames a second the lead-in is 180 frames: a START at frame 1000 is watched from
        // 820 if the scene loaded at 100, but from 900 if it loaded at 900.
        watchFrom_ = std::max(probe_.lastLoadFrame(), frame - kLeadIn);
        runStartSeconds_ = Time::time();
    }
    startedBefore_ = started;
    if (run_ == Run::None) return;
    current_.distance = r.distance;
    current_.coins = r.runCoins;
    // The path, a point every step of game time (none while paused), until the run is over.
    const auto since = static_cast<float>(Time::time() - runStartSeconds_);
    // The factor 0.999 lets through a point that rounding puts a hair short of the step; otherwise
    // it would wait for another frame. An empty path takes its first point at once, at time 0.
    if (run_ != Run::Over &&
        (current_.path.empty() || since >= current_.path.back().time + Replay::kPathStep * 0.999f))
        current_.path.push_back({since, r.planeX, r.planeY, r.planeZ, r.distance});
    // A revival while Ending cancels the keeping. One after it puts the same run back to Flying,
    // with its start frame and path, and it is kept again when it next ends.
    switch (run_) {
        case Run::Flying:
            if (r.over) {
                run_ = Run::Ending;
                keepAt_ = frame + kAfterTheEnd;
            }
            break;
        case Run::Ending:
            if (!r.over) {
                run_ = Run::Flying;  // revived
            } else if (frame >= keepAt_) {
                keepRun(frame);
                run_ = Run::Over;
            }
            break;
        case Run::Over:
            if (!r.over) run_ = Run::Flying;
            break;
        case Run::None:
            break;
    }
}

void ReplayRecorder::keepRun(std::int64_t frame) {
    current_.endFrame = std::max(frame, current_.startFrame);
    Replay r = replay(watchFrom_, "the run from frame " + std::to_string(current_.startFrame) +
                                      " to frame " + std::to_string(current_.endFrame));
    // A copy, not a move: a revived run goes on adding to current_ after this.
    r.run = current_;
    // Strictly farther, so a tie leaves the older best run in place.
    bool best = current_.distance > bestDistance_;
    if (best) {
        bestDistance_ = current_.distance;
        // The next run's ghost flies this one, whether or not its file is written.
        Replays::setBestPath(current_.path);
    }
    // Writing and syncing a file takes milliseconds: a writer does it beside the frames.
    finishWriting();
    // The replay is encoded here, on the calling thread, and the writer gets its own folder, flag
    // and bytes, so it touches no member of the recorder. Finishing the previous write first keeps
    // two writers from working on the same files.
    writing_ = runBeside([folder = folder_, best, bytes = encodeReplay(r)] {
        Written out;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::string why;
        if (!files::writeTextAtomic(folder / kLastRunReplay, bytes, &why))
            out.errors.push_back("The last run's replay is not kept: " + why);
        if (best && !files::writeTextAtomic(folder / kBestRunReplay, bytes, &why))
            out.errors.push_back("The best run's replay is not kept: " + why);
        out.best = best && out.errors.empty();
        return out;
    });
}

void ReplayRecorder::finishWriting() {
    if (!writing_.valid()) return;
    // get() empties the future, so a second call returns at once. A new best run is left pending
    // for frameBegin, which tapes the change where it applies it; made here, it would come at a
    // moment the replay could not repeat.
    Written done = writing_.get();
    for (const std::string& e : done.errors) Log::warning(e);
    if (done.best && !Replays::bestRunKept()) bestKeptPending_ = true;
}

Replay ReplayRecorder::replay(std::int64_t watchFrom, std::string note) const {
    Replay r = launch_;
    r.frames = tape_.frames();
    r.watchFrom = std::clamp<std::int64_t>(watchFrom, 0, r.frames);
    r.note = std::move(note);
    r.tape = tape_.bytes();
    r.digests = probe_.digests();
    r.clicks = probe_.clicks();
    return r;
}

}  // namespace contrail
