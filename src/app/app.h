// The program: command line, and the loops that run the game.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace contrail {

class AudioBackend;

struct AppOptions {
    bool headless = false;
    bool autopilot = false;
    double seconds = 0;  // 0: until the game quits (with the autopilot: until the run is over)
    std::optional<std::uint64_t> seed;
    std::string scene;
    std::string dataDir;
    std::string screenshot;  // PNG of the frame at `screenshotAt`
    double screenshotAt = 0;
};

// Parses the command line. Returns the exit code when the program should stop here (--help
// gives 0, a bad flag or value prints the usage and gives 2).
std::optional<int> parseCommandLine(int argc, const char* const* argv, AppOptions& out);

int runApp(const AppOptions& options);

// Headless runs are silent; the window plays through the audio device (silently, after a
// warning, when none opens).
std::unique_ptr<AudioBackend> chooseAudio(bool headless);

}  // namespace contrail
