// Drawing with SDL's software renderer, headless: one 1280x720 frame of flight (a long track of
// boxes, about 2,000 triangles in view, a HUD), a frame of the game-play scene itself, reading
// the frame back, and the time from nothing to the first drawn frame (SDL, window, renderer,
// font, first draw).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "alloc_counter.h"
#include "app/autopilot.h"
#include "content/gameplay_scene.h"
#include "platform/engine/time.h"
#include "platform/sdk/simulated_sdk.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/window.h"
#include "platform/services/camera.h"
#include "platform/services/mesh_renderer.h"
#include "platform/services/particle_effect.h"
#include "platform/services/replay_file.h"
#include "platform/ui/button.h"
#include "platform/ui/click_system.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "run/game_manager.h"
#include "support/test_world.h"

namespace contrail {
namespace {

// A flight: the camera behind and above the plane; tiles every 20 units for 3 km (most behind
// or beyond the far clip), obstacles and enemies on them, a burst, and the HUD.
struct FlightScene {
    FlightScene() {
        SceneObject& cam = world.create("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0, 6, 1000 - 12});
        cam.transform().setEulerAngles({12, 0, 0});
        cam.addComponent<Camera>();
        for (int i = 0; i < 150; ++i) {
            float z = i * 20.0f;
            box({0, -0.25f, z}, {24, 0.5f, 20},
                i % 2 ? Color{0.35f, 0.6f, 0.3f} : Color{0.3f, 0.55f, 0.28f});
            box({-13, 1, z}, {2, 2.5f, 20}, Color{0.6f, 0.6f, 0.65f});
            box({13, 1, z}, {2, 2.5f, 20}, Color{0.6f, 0.6f, 0.65f});
            for (int k = 0; k < 6; ++k)
                box({-9.0f + 3.6f * k, 1.5f + (k % 3), z + (k * 7 % 20)}, {1.5f, 1.5f, 1.5f},
                    k % 2 ? Color{0.8f, 0.2f, 0.2f} : Color{0.9f, 0.8f, 0.2f});
        }
        SceneObject& plane = world.create("Plane");
        plane.transform().setPosition({0, 3, 1000});
        box({0, 0, 0}, {3, 0.4f, 1}, Color::white(), &plane);
        box({0, 0.2f, 0}, {0.6f, 0.6f, 2.5f}, Color{0.2f, 0.3f, 0.8f}, &plane);
        auto& burst = world.create("Burst").addComponent<ParticleEffect>();
        burst.transform().setPosition({2, 3, 1030});
        burst.color = {1, 0.6f, 0.1f, 1};
        burst.loop = true;
        burst.duration = 100;
        burst.burstCount = 40;

        auto bar = [&](const char* name, Rect r, float v, Color c) {
            auto& s = world.add<Slider>(name);
            s.rect = r;
            s.fillColor = c;
            s.backColor = {0, 0, 0, 0.5f};
            s.setValue(v);
        };
        bar("Fuel", {40, 30, 360, 28}, 0.7f, Color::green());
        bar("Booster", {40, 70, 360, 20}, 0.4f, {0.2f, 0.6f, 1, 1});
        bar("Distance", {440, 30, 400, 16}, 0.3f, Color::white());
        auto label = [&](const char* name, Rect r, std::string s, int size) -> Text& {
            auto& t = world.add<Text>(name);
            t.rect = r;
            t.text = std::move(s);
            t.fontSize = size;
            return t;
        };
        label("Coins", {1000, 20, 240, 40}, "120", 32).align = Text::Align::Right;
        label("Total", {1000, 60, 240, 30}, "4,512", 24).align = Text::Align::Right;
        speed = &label("Speed", {440, 50, 400, 40}, "0 km/h", 28);
        auto& pause = world.add<Button>("Pause");
        pause.rect = {1180, 640, 80, 60};
        pause.color = {1, 1, 1, 0.7f};
        label("PauseLabel", {1180, 640, 80, 60}, "II", 28).color = Color::black();
        auto& boost = world.add<Button>("BoostButton");
        boost.rect = {40, 620, 160, 80};
        boost.color = {0.2f, 0.6f, 1, 0.8f};
        label("BoostLabel", {40, 620, 160, 80}, "BOOST", 26);
        auto& fill = world.add<Image>("Shield");
        fill.rect = {240, 660, 200, 24};
        fill.color = {0.9f, 0.9f, 0.2f, 1};
        fill.setFillAmount(0.6f);
        world.step(2);
        burst.play();
        world.step();
    }

    void box(Vec3 at, Vec3 size, Color c, SceneObject* parent = nullptr) {
        SceneObject& o = world.create("Box", parent);
        o.transform().setLocalPosition(at);
        auto& m = o.addComponent<MeshRenderer>();
        m.size = size;
        m.color = c;
    }

    test::TestWorld world;
    Text* speed = nullptr;
};

std::unique_ptr<GameWindow> openHeadless(int width = 1280, int height = 720) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions o;
    o.width = width;
    o.height = height;
    o.hidden = true;
    o.software = true;
    o.vsync = false;
    return GameWindow::open(o);
}

// What the frame measured drew; CONTRAIL_RENDER_SHOT=file.png keeps a picture of it.
void reportFrame(benchmark::State& state, GameWindow& window) {
    if (const char* shot = std::getenv("CONTRAIL_RENDER_SHOT"); shot && *shot)
        saveScreenshot(window.sdlRenderer(), shot);
    const RenderStats& s = window.renderer().stats();
    state.counters["triangles"] = s.triangles;
    state.counters["boxes"] = s.boxesConsidered;
    state.counters["culled"] = s.boxesCulled;
    state.counters["particles"] = s.particles;
    state.counters["widgets"] = s.widgets;
}

void BM_DrawFlightFrame(benchmark::State& state) {
    FlightScene scene;
    auto window = openHeadless();
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    int frame = 0;
    // The speed text changes every frame, as the distance does in a run.
    auto drawOnce = [&] {
        scene.speed->text = std::to_string(frame++ % 400) + " km/h";
        window->draw(scene.world.scene());
        SDL_RenderFlush(window->sdlRenderer());  // the software renderer draws here
    };
    for (int i = 0; i < 10; ++i) drawOnce();
    std::uint64_t before = bench::allocationCount();
    for (auto _ : state) drawOnce();
    reportFrame(state, *window);
    state.counters["allocs/frame"] = static_cast<double>(bench::allocationCount() - before) /
                                     static_cast<double>(state.iterations());
}
BENCHMARK(BM_DrawFlightFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The path the autopilot flies in the first 25 game seconds after START, six units to its right:
// a best run's ghost that stays in view beside the plane.
std::vector<ReplayPoint> ghostBeside() {
    test::TestWorld world(5);
    world.loadScene(
        kGamePlayScene, [](Scene& s) { buildGamePlayScene(s); }, kGamePlayBuildIndex);
    world.engine().addSystem(std::make_unique<PointerClickSystem>(world.engine()));
    Autopilot pilot(5);
    pilot.launched(world.engine(), world.input());
    std::vector<ReplayPoint> path;
    double started = -1;
    for (int f = 0; f < 32 * 60; ++f) {
        pilot.beforeFrame();
        world.step();
        GameManager* gm = GameManager::Instance.get();
        if (!gm || !gm->isGameStarted) continue;
        if (started < 0) started = Time::time();
        auto t = static_cast<float>(Time::time() - started);
        if (!path.empty() && t < path.back().time + Replay::kPathStep) continue;
        Vec3 p = gm->currentPlayer->transform().position();
        path.push_back({t, p.x + 6, p.y, p.z, t});
    }
    return path;
}

// The game's own scene, 25 game seconds into a run flown by the autopilot: the track with its
// scenery, enemies, pickups and effects, and the full HUD; with argument 1 also the banner, in
// its own drawing layer as in the window; with argument 2 the best run's ghost beside the plane.
// The second argument is the window's height: 720 or 1080 (at 16:9).
void BM_DrawGamePlayFrame(benchmark::State& state) {
    std::vector<ReplayPoint> ghost;
    if (state.range(0) == 2) ghost = ghostBeside();
    test::TestWorld world(5);
    Replays::setBestPath(ghost);
    if (state.range(0) == 1) {
        sdk::SimulatedOptions o;
        o.visible = true;
        auto& sdks = world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>(o));
        sdks.ads().initialize("key", 647, true);
        sdks.ads().show(sdk::AdType::BannerBottom, "banner");
    }
    world.loadScene(
        kGamePlayScene, [](Scene& s) { buildGamePlayScene(s); }, kGamePlayBuildIndex);
    world.engine().addSystem(std::make_unique<PointerClickSystem>(world.engine()));
    Autopilot pilot(5);
    pilot.launched(world.engine(), world.input());
    for (int f = 0; f < 25 * 60; ++f) {
        pilot.beforeFrame();
        world.step();
    }
    const int height = static_cast<int>(state.range(1));
    auto window = openHeadless(height * 16 / 9, height);
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    for (int i = 0; i < 5; ++i) window->draw(world.scene());
    for (auto _ : state) {
        window->draw(world.scene());
        SDL_RenderFlush(window->sdlRenderer());
    }
    reportFrame(state, *window);
}
BENCHMARK(BM_DrawGamePlayFrame)
    ->Args({0, 720})
    ->Args({1, 720})
    ->Args({2, 720})
    ->Args({0, 1080})
    ->Args({1, 1080})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ReadBackFrame(benchmark::State& state) {
    FlightScene scene;
    auto window = openHeadless();
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    window->draw(scene.world.scene());
    SDL_RenderFlush(window->sdlRenderer());
    std::vector<Uint8> pixels(1280 * 720 * 4);
    for (auto _ : state)
        SDL_RenderReadPixels(window->sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(),
                             1280 * 4);
}
BENCHMARK(BM_ReadBackFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Start to first drawn frame: SDL's video, the window and renderer, the font, the first draw
// with every text new. The scene is built beforehand (building it is the game's part).
void BM_StartToFirstFrame(benchmark::State& state) {
    FlightScene scene;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto window = openHeadless();
        if (!window) {
            state.SkipWithError("no window");
            return;
        }
        window->draw(scene.world.scene());
        SDL_RenderPresent(window->sdlRenderer());
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        window.reset();
    }
}
BENCHMARK(BM_StartToFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace contrail

BENCHMARK_MAIN();
