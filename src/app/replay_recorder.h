// Recording a launch for replays. A run's replay holds the whole launch up to the run's end:
// the state a launch starts from is all on disk (the store, the save file) and in the seed,
// while the state a run starts from (the ad stand-in's loaded ads, the physics world, the random
// source, the shared flags) is not, so a replay starts where the program did.
#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/play_state.h"
#include "platform/engine/beside.h"
#include "platform/engine/engine.h"
#include "platform/services/input_tape.h"
#include "platform/services/replay_file.h"

namespace contrail {

class InputSystem;
class PreferenceStore;

// What a replay names as its recorder: "contrail 1.0.0+g1a2b3c4d5e".
std::string programName();

// The kept replays in a data folder, and their names.
std::filesystem::path replayFolder(const std::filesystem::path& dataFolder);
inline constexpr const char* kLastRunReplay = "last.replay";
inline constexpr const char* kBestRunReplay = "best.replay";
// The save file Tavo_SaveLoad keeps in the data folder.
inline constexpr const char* kSaveFileName = "SavedGame.json";

// The stored keys the game reads (the fixed ones, and each plane's and upgrade's of the
// catalog) that are in the store, with their values as stored.
StoredValues snapshotStore();
void restoreStore(PreferenceStore& store, const StoredValues& values);

// What happened at a frame's start besides the input: a pause for the background, a best run
// now kept. The recording and the replay both make it happen at the same point of the frame.
void applyTapeEvents(std::uint8_t events);

// What a launch's recording and its replay take alike: the state digest of every 60th frame
// and the buttons clicked. Start it once the platform is installed, before the first scene.
class LaunchProbe {
  public:
    explicit LaunchProbe(Engine& engine) : engine_(engine) {}
    void start();
    void frameEnd();  // after the frame: the digest, on every 60th
    const std::vector<std::uint64_t>& digests() const { return digests_; }
    const std::vector<ReplayClick>& clicks() const { return clicks_; }
    int loads() const { return loads_; }
    std::int64_t lastLoadFrame() const { return lastLoadFrame_; }

  private:
    Engine& engine_;
    PlayReader reader_;
    std::vector<std::uint64_t> digests_;
    std::vector<ReplayClick> clicks_;
    int loads_ = 0;
    std::int64_t lastLoadFrame_ = 0;
    std::int64_t frames_ = 0;  // frames ended so far
};

// Installed right after the input system: it samples every frame's input onto the tape, takes
// the digests, and (given a folder) keeps the last run and the best run by distance there.
class ReplayRecorder : public EngineSystem {
  public:
    explicit ReplayRecorder(Engine& engine, std::string program);
    ~ReplayRecorder() override;
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // Keep runs in `folder` (the data folder's replays/): read the best run kept so far.
    void keepRunsIn(const std::filesystem::path& folder);
    // After the platform is installed and before the first scene loads: what the launch
    // starts from.
    void launch(const std::string& firstScene);
    // The window lost focus: the run pauses at the start of the next frame, as its replay does.
    void background() { background_ = true; }

    void frameBegin() override;
    void frameEnd() override;
    void shutdown() override;

    // The launch so far as a replay; watching it starts after frame `watchFrom`.
    Replay replay(std::int64_t watchFrom, std::string note = {}) const;
    std::int64_t frames() const { return tape_.frames(); }
    const LaunchProbe& probe() const { return probe_; }
    // The best distance kept (below 0 when none is).
    float bestDistance() const { return bestDistance_; }
    // Waits until the run being kept is on disk, and tells of how it went (the log, and a best
    // run now kept at the next frame's start).
    void finishWriting();

  private:
    enum class Run { None, Flying, Ending, Over };
    struct Written {
        std::vector<std::string> errors;
        bool best = false;  // the best run's file was written
    };
    void trackRun(std::int64_t frame);
    void keepRun(std::int64_t frame);

    Engine& engine_;
    Replay launch_;  // the header, filled at the launch
    InputTape tape_;
    LaunchProbe probe_;
    InputSystem* input_ = nullptr;
    bool background_ = false;
    bool bestKeptPending_ = false;

    std::filesystem::path folder_;  // empty: runs are not kept
    float bestDistance_ = -1;
    Run run_ = Run::None;
    int runLoads_ = 0;
    bool startedBefore_ = false;  // the last frame's run had started
    std::int64_t keepAt_ = 0;
    ReplayRun current_;
    std::int64_t watchFrom_ = 0;
    double runStartSeconds_ = 0;  // game time at the run's START
    std::future<Written> writing_;
};

}  // namespace contrail
