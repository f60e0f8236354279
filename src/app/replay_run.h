// Playing replays: verifying one headless against its digests, watching one in the window at
// 1x, 2x or 4x, and a screenshot of one of its frames. A replay plays on a store in memory and a
// scratch data folder, so the player's own progress is never read or written.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/replay_recorder.h"
#include "platform/engine/math.h"
#include "platform/services/audio_system.h"
#include "platform/services/replay_file.h"

namespace contrail {

class TapeInput;

// A recorded launch played again, as the recording's launch was set up: its seed, its first
// scene, its store, its save file, the ad stand-in's settings and the display it had.
class ReplayLaunch {
  public:
    // `audio`: none for silence. Check error() before stepping.
    ReplayLaunch(const Replay& replay, std::unique_ptr<AudioBackend> audio = nullptr);
    ~ReplayLaunch();
    ReplayLaunch(const ReplayLaunch&) = delete;
    ReplayLaunch& operator=(const ReplayLaunch&) = delete;

    // Why the replay cannot be played here (its first scene is not in this program); empty
    // when it can.
    const std::string& error() const { return error_; }
    Engine& engine() { return *engine_; }
    // One frame; false (and nothing stepped) once the tape is over or the game has quit.
    bool step();
    bool over() const;
    std::int64_t frame() const;
    const LaunchProbe& probe() const;

  private:
    class Playback;
    const Replay& replay_;
    std::filesystem::path scratch_;
    std::unique_ptr<Engine> engine_;
    std::shared_ptr<TapeInput> tape_;
    Playback* playback_ = nullptr;  // owned by the engine
    std::string error_;
};

// Where the viewer draws its own marker over the game (two bars when paused, else a triangle
// for each step of speed), on the 1280x720 canvas: below the HUD's top left group, clear of
// every widget of the run.
Rect speedMarkerArea(bool paused, int speed);

// Reads a replay file; a bad one gives nothing and a line for the player in `error`.
std::optional<Replay> loadReplay(const std::string& file, std::string& error);

// --verify-replay: plays it headless and compares every digest. Prints one line; 0 when all
// match, 1 naming the first second that differs, 2 for a file that is no replay.
int verifyReplay(const std::string& file, std::ostream& out, std::ostream& err);

struct WatchOptions {
    std::string screenshot;  // headless: the PNG of the frame at `at`
    double at = 0;           // seconds into what is watched
    bool headless = false;
};
// --replay: watches it in the window (Space pauses, 1, 2, 4 or the arrow keys set the speed,
// Esc or Q quits), or writes one frame headless. 0, 1 when no window opens or no frame is
// written, 2 for a file that is no replay.
int watchReplay(const std::string& file, const WatchOptions& options, std::ostream& err);
int watchReplay(const Replay& replay, const std::string& name, const WatchOptions& options,
                std::ostream& err);

}  // namespace contrail
