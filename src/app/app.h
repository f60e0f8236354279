// The program: command line, and the loops that run the game.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace contrail {

class AudioBackend;
class Engine;
class EngineSystem;

struct AppOptions {
    bool headless = false;
    std::string player;  // a scripted player plays (--player, or --autopilot); empty: a person
    double seconds = 0;  // 0: until the game quits (with a player: until its first run is over)
    std::optional<std::uint64_t> seed;
    std::string scene;
    std::string dataDir;
    std::string screenshot;  // PNG of the frame at `screenshotAt`
    double screenshotAt = 0;
    std::string replay;        // a replay to watch (--replay)
    std::string verifyReplay;  // a replay to verify (--verify-replay)
    bool verbose = false;      // the terminal shows the information lines too
    std::string plot;          // PNG of the STATS chart once the session is over (--plot)
};

// The log's file in the data folder, and its bound (a second, older file of that size is kept).
inline constexpr const char* kLogFileName = "contrail.log";
inline constexpr std::uintmax_t kLogFileBytes = 512 * 1024;

// Parses the command line. Returns the exit code when the program should stop here (--help
// gives 0, a bad flag or value prints the usage and gives 2).
std::optional<int> parseCommandLine(int argc, const char* const* argv, AppOptions& out);

int runApp(const AppOptions& options);

// Headless runs are silent; the window plays through the audio device (silently, after a
// warning, when none opens).
std::unique_ptr<AudioBackend> chooseAudio(bool headless);

// The platform's systems, in the order they take part in a frame. Headless, the stand-in ad
// network has no ads, unless `adsOnScreen` asks for them as the window shows them (players
// meet the ads a person meets). `afterInput`, when given, is installed right after the input
// system. False, with a message, when the data folder cannot be used. `storeOnDisk` false keeps
// the preference store in memory (benchmarks only).
bool installPlatform(Engine& engine, const std::string& dataDir, bool headless, bool adsOnScreen,
                     std::unique_ptr<EngineSystem> afterInput = nullptr, bool storeOnDisk = true);

}  // namespace contrail
