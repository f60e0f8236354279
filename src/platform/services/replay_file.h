// A replay: one launch of the program as a file. What the launch started from (seed, first
// scene, the stored preferences and save file, the ad stand-in's settings, the display), the
// input tape of every frame, a digest of the game's state once a second, and the buttons the
// pointer clicked. A replay of the same build reproduces the launch frame for frame.
//
// The file: the magic line "CONTRAIL-REPLAY\n", the format version (varint), the header (varint
// length, JSON text: the plain facts), then in binary what must come back exactly: the store,
// the save file, the store at the run's START, the tape, the digests (8 bytes each, little-
// endian), the clicks and the run's path: a count, then five floats a point (time, x, y, z,
// distance; 4 bytes each, little-endian). Lengths and counts are varints. Last comes the
// checksum: the SHA-256 of every byte before it, as 64 hex digits; nothing may follow.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/shared_state.h"

namespace contrail {

using StoredValue = std::variant<int, float, std::string>;
using StoredValues = std::map<std::string, StoredValue>;

struct ReplayClick {
    std::int64_t frame = 0;
    std::string button;  // scene and object path: "MainMenu:Menu/PlayButton"
    bool operator==(const ReplayClick&) const = default;
};

// Where the run's plane was, every tenth of a second of game time from START: what a ghost of
// the run flies along without playing the launch again.
struct ReplayPoint {
    float time = 0;  // game seconds since START
    float x = 0, y = 0, z = 0;
    float distance = 0;  // the run's, as stored
    bool operator==(const ReplayPoint&) const = default;
};

// The run a replay was kept for, when it was.
struct ReplayRun {
    std::int64_t startFrame = 0;  // START was pressed
    std::int64_t endFrame = 0;    // it ended, or its scene was left
    float distance = 0;
    int coins = 0;
    StoredValues startedFrom;       // the stored progress at its START
    std::vector<ReplayPoint> path;  // empty in files of format 1
    bool operator==(const ReplayRun&) const = default;
};

struct Replay {
    // Format 2 adds the local day to the header, the run's path after the clicks and the
    // checksum at the end. Files of format 1 (no checksum) are refused: nothing in them could
    // tell an edited byte.
    static constexpr int kVersion = 2;
    static constexpr int kOldestVersion = 2;
    static constexpr std::size_t kChecksumBytes = 64;
    static constexpr float kPathStep = 0.1f;  // game seconds between the path's points
    static constexpr int kDigestFrames = 60;  // a digest at every 60th frame
    static constexpr std::int64_t kMaxFrames = 24LL * 3600 * 60;  // a day of play
    static constexpr std::size_t kMaxFileBytes = 64u << 20;

    std::string program;  // "contrail 1.0.0+g1a2b3c4d5e"
    std::uint64_t seed = 0;
    std::string firstScene;
    bool adsFill = false, adsVisible = false;
    int displayWidth = 1280, displayHeight = 720;
    bool bestRunKept = false;             // a best run's replay existed at the launch
    int day = 0;                          // the local date of the launch, yyyymmdd (0: unknown)
    StoredValues store;                   // the preference store as the launch found it
    std::optional<std::string> saveFile;  // the save file's text, when there was one
    std::int64_t frames = 0;
    std::int64_t watchFrom = 0;  // watching starts after this frame
    std::optional<ReplayRun> run;
    std::string note;  // what it was kept for, in words
    std::string tape;
    std::vector<std::uint64_t> digests;  // of frames 60, 120, ...
    std::vector<ReplayClick> clicks;

    bool operator==(const Replay&) const = default;
};

std::string encodeReplay(const Replay& replay);
// The replay, or nothing with what is wrong with the bytes in `error` (one line).
std::optional<Replay> decodeReplay(std::string_view bytes, std::string* error);
// Reads and decodes a file: anything but a regular file of at most kMaxFileBytes is refused
// before it is read.
std::optional<Replay> readReplayFile(const std::filesystem::path& file, std::string* error);
// Writes it whole under a temporary name, then renames it over `file`.
bool writeReplayFile(const std::filesystem::path& file, const Replay& replay, std::string* error);

// What the menus know of the kept replays, and how they ask to watch the best run.
class Replays {
  public:
    static bool bestRunKept() { return bestRunKept_; }
    static void setBestRunKept(bool kept) { bestRunKept_ = kept; }
    // Who watches the best run when asked; none in tests, the play harness and a replay.
    static void setWatcher(std::function<void()> watcher) { watcher_ = std::move(watcher); }
    // Asks the watcher, if there is one (false when there is none).
    static bool watchBestRun();
    // The path of the best run kept, for its ghost (empty: no ghost to fly).
    static const std::vector<ReplayPoint>& bestPath() { return bestPath_; }
    static void setBestPath(std::vector<ReplayPoint> path) { bestPath_ = std::move(path); }

  private:
    static inline bool bestRunKept_ = false;
    static inline std::function<void()> watcher_;
    static inline std::vector<ReplayPoint> bestPath_;
    static inline SharedState::Reset resetShared{[] {
        bestRunKept_ = false;
        watcher_ = nullptr;
        bestPath_.clear();
    }};
};

}  // namespace contrail
