// The STATS chart of a data folder, drawn offscreen by the game's renderer.
#include "app/stats_plot.h"

#include "app/app.h"
#include "app/windowed_loop.h"
#include "content/stats_panel.h"
#include "platform/engine/engine.h"
#include "platform/engine/shared_state.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/window.h"

namespace contrail {

namespace {
constexpr int kStatsBuildIndex = 90;
}

bool writeStatsPlot(const std::string& dataDir, const std::string& file, std::ostream& err) {
    // A launch of its own, after the session's: it reads only what the session stored.
    SharedState::resetAll();
    bool ok = false;
    {
        Engine engine(EngineOptions{});
        if (!installPlatform(engine, dataDir, /*headless=*/true, /*adsOnScreen=*/false))
            return false;
        engine.registry().add(kStatsScene, kStatsBuildIndex, buildStatsScene);
        engine.loadSceneNow(kStatsScene);
        engine.stepFrames(1);
        std::unique_ptr<GameWindow> window = openOffscreen(false);
        if (window) {
            window->draw(engine.scene());
            ok = saveScreenshot(window->sdlRenderer(), file);
        }
        if (!ok) err << "contrail: the chart could not be written to " << file << "\n";
        engine.shutdown();
    }
    SharedState::resetAll();
    return ok;
}

}  // namespace contrail
