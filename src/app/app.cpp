// Command line and the headless loop.
#include "app/app.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/physics.h"
#include "platform/services/audio_system.h"
#include "platform/services/data_folder.h"
#include "platform/services/input.h"
#include "platform/services/preferences.h"

namespace contrail {

std::optional<int> parseCommandLine(int argc, const char* const* argv, AppOptions& out) {
    CLI::App cli{"Contrail: fly, shoot, refuel, go further."};
    cli.add_flag("--headless", out.headless, "Run without a window");
    cli.add_option("--seconds", out.seconds, "Stop after this many seconds of game time")
        ->check(CLI::NonNegativeNumber);
    std::uint64_t seed = 0;
    auto* seedOpt = cli.add_option("--seed", seed, "Seed of the random source (default: clock)");
    cli.add_option("--scene", out.scene, "Start in this scene");
    cli.add_option("--data-dir", out.dataDir, "Folder for saved progress");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        std::cout << cli.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "contrail: " << e.what() << "\n\n" << cli.help();
        return 2;
    }
    if (*seedOpt) out.seed = seed;
    return std::nullopt;
}

// The platform's systems, in the order they take part in a frame.
bool installPlatform(Engine& engine, const AppOptions& options) {
    try {
        DataFolder::set(DataFolder::resolve(options.dataDir));
    } catch (const std::exception& e) {
        std::cerr << "contrail: cannot use the data folder: " << e.what() << "\n";
        return false;
    }
    engine.addSystem(std::make_unique<InputSystem>());
    engine.addSystem(std::make_unique<Physics>());
    engine.addSystem(makeAudioSystem(options.headless));
    engine.addSystem(PreferenceStore::open(DataFolder::path() / PreferenceStore::kFileName));
    return true;
}

int runApp(const AppOptions& options) {
    EngineOptions engineOptions;
    engineOptions.seed = options.seed;
    Engine engine(engineOptions);
    if (!installPlatform(engine, options)) return 1;
    registerScenes(engine.registry());
    std::string first = options.scene.empty() ? firstSceneName() : options.scene;
    if (!engine.loadSceneNow(first)) {
        std::cerr << "contrail: no scene named '" << first << "'\n";
        return 2;
    }
    if (!options.headless) Log::info("The window is not built yet; running headless");
    // Headless: as fast as the machine goes, in whole frames of game time.
    double frames =
        options.seconds > 0 ? options.seconds * kFramesPerSecond : 10 * kFramesPerSecond;
    for (long i = 0; i < static_cast<long>(frames) && !engine.quitRequested(); ++i) engine.step();
    std::cout << "{\"scene\":\"" << engine.scene().name()
              << "\",\"frames\":" << engine.clock().frameCount
              << ",\"gameSeconds\":" << engine.clock().seconds() << ",\"seed\":" << engine.seed()
              << "}\n";
    engine.shutdown();
    return 0;
}

}  // namespace contrail
