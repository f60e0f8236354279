// Command line, the platform's systems, and the choice of loop.
#include "app/app.h"

#include <SDL.h>

#include <CLI/CLI.hpp>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "app/page_probe.h"
#include "app/platform_systems.h"
#include "app/play_session.h"
#include "app/players.h"
#include "app/replay_recorder.h"
#include "app/replay_run.h"
#include "app/stats_plot.h"
#include "app/windowed_loop.h"
#include "content/menu_scenes.h"
#include "content/run_report.h"
#include "content/scenes.h"
#include "contrail_version.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/shared_state.h"
#include "platform/physics/physics.h"
#include "platform/sdk/simulated_sdk.h"
#include "platform/sdl/mixer_audio.h"
#include "platform/sdl/window.h"
#include "platform/services/audio_system.h"
#include "platform/services/data_folder.h"
#include "platform/services/device.h"
#include "platform/services/input.h"
#include "platform/services/preferences.h"
#include "platform/services/replay_file.h"
#include "progress/stored_keys.h"

namespace contrail {

namespace {

// Game time a run may be asked for: about four months, so that its frame count stays far
// inside any integer and a typo such as 1e300 is refused rather than run for ever.
constexpr double kMaxSeconds = 1e7;

// The value as typed, cut short: the message stays one line whatever was typed.
std::string typed(const std::string& text) {
    return "'" + (text.size() > 24 ? text.substr(0, 21) + "..." : text) + "'";
}

// A number of seconds of game time, from 0 to kMaxSeconds; not a number, infinity or anything
// past it is refused.
CLI::Validator gameSeconds() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const char* begin = text.c_str();
            char* end = nullptr;
            errno = 0;
            const double v = std::strtod(begin, &end);
            if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(v) || v < 0 ||
                v > kMaxSeconds)
                return typed(text) + " is not a number of seconds from 0 to 10000000";
            return {};
        },
        "0 to 10000000");
}

// A whole number from 0 to 2^64 - 1, as typed: no sign, no wrapping round, no saturating.
CLI::Validator seedNumber() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            std::uint64_t v = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            if (text.empty() || ec != std::errc{} || end != text.data() + text.size())
                return typed(text) + " is not a whole number from 0 to 18446744073709551615";
            return {};
        },
        "0 to 2^64-1");
}

// Set while a person or a scripted player plays: their launches keep the log in the data folder.
// Watching or checking a replay touches nothing there, and tests that set a platform up alone
// keep theirs in the capture.
bool gLogToDataFolder = false;

CLI::Validator folderName() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            return text.empty() ? "an empty name is no folder" : std::string{};
        },
        "not empty");
}

}  // namespace

std::optional<int> parseCommandLine(int argc, const char* const* argv, AppOptions& out) {
    CLI::App cli{"Contrail: fly, shoot, refuel, go further."};
    cli.set_version_flag("--version", std::string("contrail ") + CONTRAIL_VERSION,
                         "Print the version and exit");
    cli.add_flag("--headless", out.headless, "Run without a window");
    cli.add_flag("--verbose", out.verbose,
                 "Show the log's information lines on the terminal too (it always shows warnings "
                 "and errors; the data folder's contrail.log holds everything)");
    auto* sceneOpt = cli.add_option("--scene", out.scene, "Start in this scene");
    bool autopilot = false;
    auto* autopilotFlag = cli.add_flag("--autopilot", autopilot, "Short for --player autopilot");
    cli.add_option("--player", out.player,
                   "A scripted player plays from launch while every frame is checked; a JSON "
                   "summary is printed at the end")
        ->check(CLI::IsMember(playerNames()))
        ->excludes(autopilotFlag)
        ->excludes(sceneOpt);  // players play from launch
    autopilotFlag->excludes(sceneOpt);
    auto* secondsOpt =
        cli.add_option("--seconds", out.seconds, "Stop after this many seconds of game time")
            ->check(gameSeconds());
    std::uint64_t seed = 0;
    auto* seedOpt = cli.add_option("--seed", seed, "Seed of the random source (default: clock)")
                        ->check(seedNumber());
    cli.add_option("--data-dir", out.dataDir,
                   "Folder for saved progress (default: $CONTRAIL_DATA_DIR, else the per-user "
                   "folder)")
        ->check(folderName());
    auto* shot = cli.add_option("--screenshot", out.screenshot,
                                "Write the frame at --at seconds of game time to this PNG");
    auto* atOpt = cli.add_option("--at", out.screenshotAt, "Game time of the screenshot, seconds")
                      ->check(gameSeconds())
                      ->needs(shot);
    auto* replayOpt =
        cli.add_option("--replay", out.replay,
                       "Watch a replay (Space pauses, 1/2/4 set the speed, Esc quits); with "
                       "--headless, --screenshot F --at T writes its frame T seconds in");
    auto* verifyOpt = cli.add_option("--verify-replay", out.verifyReplay,
                                     "Play a replay headless and check that every second of it "
                                     "comes out as recorded (exit 0; 1 when not; 2: no replay)");
    auto* plotOpt = cli.add_option("--plot", out.plot,
                                   "With --headless: once the session is over, draw the STATS "
                                   "chart of the runs kept to this PNG");
    for (auto* replaying : {replayOpt, verifyOpt})
        replaying->excludes(sceneOpt)->excludes(autopilotFlag)->excludes("--player");
    replayOpt->excludes(verifyOpt);
    verifyOpt->excludes(shot);
    // CLI11 throws for --help and bad input: the usage and an exit code, before any engine.
    try {
        cli.parse(argc, argv);
        // Past the end of the run the frame is never drawn: say so now, not after the run.
        if (*atOpt && *secondsOpt && out.seconds > 0 && out.screenshotAt > out.seconds)
            throw CLI::ValidationError("--at", atOpt->as<std::string>() +
                                                   " is past the end of the run (--seconds " +
                                                   secondsOpt->as<std::string>() + ")");
    } catch (const CLI::CallForHelp&) {
        std::cout << cli.help();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "contrail: " << e.what() << "\n\n" << cli.help();
        return 2;
    }
    if (*seedOpt) out.seed = seed;
    if (autopilot) out.player = "autopilot";
    // Headless, nobody can quit: a person's game would run unseen for ever.
    if (out.headless && out.player.empty() && out.replay.empty() && out.verifyReplay.empty() &&
        out.screenshot.empty() && !(out.seconds > 0)) {
        std::cerr << "contrail: --headless needs --autopilot, --player NAME, --seconds S or "
                     "--screenshot FILE (else it would run unseen for ever)\n\n"
                  << cli.help();
        return 2;
    }
    if (*plotOpt && (!out.headless || !out.replay.empty() || !out.verifyReplay.empty())) {
        std::cerr << "contrail: --plot draws the chart after a headless session (--headless with "
                     "--player, --autopilot or --seconds)\n\n"
                  << cli.help();
        return 2;
    }
    if (!out.replay.empty() && out.headless && out.screenshot.empty()) {
        std::cerr << "contrail: --headless --replay shows nothing without --screenshot (to "
                     "check a replay, use --verify-replay)\n\n"
                  << cli.help();
        return 2;
    }
    return std::nullopt;
}

std::unique_ptr<AudioBackend> chooseAudio(bool headless) {
    if (headless) return std::make_unique<SilentAudio>();
    return openDeviceAudio();
}

bool installPlatform(Engine& engine, const std::string& dataDir, bool headless, bool adsOnScreen,
                     std::unique_ptr<EngineSystem> afterInput, bool storeOnDisk) {
    // An unusable --data-dir is bad input: a message and exit code 1, before any hook runs.
    try {
        DataFolder::set(DataFolder::resolve(dataDir));
    } catch (const std::exception& e) {
        std::cerr << "contrail: cannot use the data folder: " << e.what() << "\n";
        return false;
    }
    PlatformSystems parts;
    parts.afterInput = std::move(afterInput);
    parts.audio = chooseAudio(headless);
    parts.store = storeOnDisk
                      ? PreferenceStore::open(DataFolder::path() / PreferenceStore::kFileName)
                      : PreferenceStore::inMemory();
    // The run's distance is stored every frame of flight; a browser copies those commits out
    // once a second rather than sixty times.
    parts.store->setRoutineKeys({std::string(stored::KilometersRecord.key)});
    // Headless, the ad network has nothing to offer; in the window the stand-in shows its ads.
    parts.ads.fill = !headless || adsOnScreen;
    parts.ads.visible = !headless || adsOnScreen;
    installSystems(engine, std::move(parts));
    // The whole log goes to the folder, only while this copy holds it.
    const FolderLock* lock = DataFolder::lock();
    if (gLogToDataFolder && lock && lock->state() == FolderLock::State::Held) {
        std::filesystem::path file = DataFolder::path() / kLogFileName;
        if (Log::filePath() != file && !Log::openFile(file, kLogFileBytes))
            Log::info("The log cannot be written to " + file.string());
    }
    Device::setHeadless(headless);
    return true;
}

int runApp(const AppOptions& options) {
    // The terminal has what needs a person's eye; the log file has the rest.
    struct LogSettings {
        LogLevel before = Log::echoLevel();
        ~LogSettings() {
            gLogToDataFolder = false;
            Log::closeFile();
            Log::setEchoLevel(before);
        }
    } restoreLog;
    Log::setEchoLevel(options.verbose ? LogLevel::Info : LogLevel::Warning);
    if (options.headless || !options.verifyReplay.empty()) {
        // Explicitly: a headless run never opens anything on a screen or a sound card.
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    if (!options.verifyReplay.empty())
        return verifyReplay(options.verifyReplay, std::cout, std::cerr);
    // A window nobody sees would play on unseen (SDL falls back to drawing offscreen).
    if (!options.headless && !GameWindow::displayAvailable()) {
        std::cerr << "contrail: there is no display to open the window on.\n"
                     "  To play without a window: contrail --headless --autopilot --seconds 60\n"
                     "  To play in a virtual display: xvfb-run -a contrail\n";
        return 1;
    }
    if (!options.replay.empty()) {
        WatchOptions watch;
        watch.headless = options.headless;
        watch.screenshot = options.screenshot;
        watch.at = options.screenshotAt;
        return watchReplay(options.replay, watch, std::cerr);
    }
    gLogToDataFolder = true;
    if (!options.player.empty()) {
        PlayOptions play;
        play.player = options.player;
        play.seed = options.seed ? *options.seed : Random::clockSeed();
        play.seconds = options.seconds;
        play.dataDir = options.dataDir;
        play.headless = options.headless;
        play.screenshot = options.screenshot;
        play.screenshotAt = options.screenshotAt;
        PlayResult result = playSession(play);
        // Each violation kept, where it began, for whoever reproduces one.
        for (const Violation& v : result.violations)
            std::cerr << "violation: " << v.describe() << "\n";
        std::cout << result.summary.toJson() << std::endl;
        if (!options.plot.empty() && !writeStatsPlot(options.dataDir, options.plot, std::cerr))
            return result.exitCode != 0 ? result.exitCode : 1;
        return result.exitCode;
    }

    // A person plays, and every run is recorded. WATCH BEST RUN ends the launch, shows the
    // replay, and starts the game again at the menu, where the person left it.
    std::string first = options.scene.empty() ? firstSceneName() : options.scene;
    for (;;) {
        bool watchBest = false;
        int rc = 0;
        {
            EngineOptions engineOptions;
            engineOptions.seed = options.seed;
            Engine engine(engineOptions);
            auto recorder = std::make_unique<ReplayRecorder>(engine, programName());
            ReplayRecorder& recording = *recorder;
            if (!installPlatform(engine, options.dataDir, options.headless, /*adsOnScreen=*/false,
                                 std::move(recorder)))
                return 1;
            registerScenes(engine.registry());
            if (!engine.registry().find(first)) {
                std::cerr << "contrail: no scene named '" << first << "'; scenes:";
                for (auto& e : engine.registry().entries()) std::cerr << " " << e.name;
                std::cerr << "\n";
                return 2;
            }
            // Runs are kept in the data folder only by the copy that holds it.
            if (const FolderLock* lock = DataFolder::lock();
                lock && lock->state() == FolderLock::State::Held)
                recording.keepRunsIn(replayFolder(DataFolder::path()));
            Replays::setWatcher([&] {
                watchBest = true;
                engine.requestQuit();
            });
            recording.launch(first);
            engine.loadSceneNow(first);

            LoopOptions loop;
            loop.seconds = options.seconds;
            loop.headless = options.headless;
            loop.screenshotFile = options.screenshot;
            loop.screenshotAt = options.screenshotAt;
            loop.onFocusLost = [&recording] {
                recording.background();
                if (PreferenceStore* store = PreferenceStore::current()) store->commit();
            };
            setProbedEngine(&engine);
            rc = options.headless ? runHeadless(engine, loop) : runWindowed(engine, loop);
            setProbedEngine(nullptr);
            engine.shutdown();
            Replays::setWatcher(nullptr);
        }
        if (!watchBest || rc != 0) {
            if (rc == 0 && !options.plot.empty() &&
                !writeStatsPlot(options.dataDir, options.plot, std::cerr))
                return 1;
            return rc;
        }
        std::filesystem::path data = DataFolder::path();
        Log::closeFile();  // the next launch opens it again
        WatchOptions watch;
        watch.headless = options.headless;
        watchReplay((replayFolder(data) / kBestRunReplay).string(), watch, std::cerr);
        DataFolder::set(data);
        SharedState::resetAll();
        first = kMainMenuScene;
    }
}

}  // namespace contrail
