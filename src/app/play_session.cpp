// The play-through: launches, the loop's hooks, clicks, the run's figures and the summary.
#include "app/play_session.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/app.h"
#include "app/players.h"
#include "app/replay_recorder.h"
#include "app/rules_referee.h"
#include "app/windowed_loop.h"
#include "content/run_report.h"
#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/shared_state.h"
#include "platform/services/data_folder.h"
#include "platform/services/input.h"
#include "platform/services/preferences.h"
#include "platform/services/replay_file.h"
#include "platform/ui/button.h"
#include "platform/ui/click_system.h"

namespace contrail {

namespace {

// Rounds to two decimals, halves away from zero: 1234.567 becomes 123456.7, then 123457, then
// 1234.57.
double cents(double v) {
    return std::round(v * 100) / 100;
}

// The width is fixed: sixteen lower-case digits padded with zeros, plus the closing null, fill the
// 17 bytes exactly. 255 gives 00000000000000ff.
std::string hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

}  // namespace

std::string RunSummary::toJson() const {
    nlohmann::ordered_json j;
    j["player"] = player;
    j["runs"] = runs;
    j["distance"] = cents(distance);
    j["bestDistance"] = cents(bestDistance);
    j["runCoins"] = runCoins;
    j["totalCoins"] = totalCoins;
    j["crashes"] = crashes;
    j["livesLost"] = livesLost;
    j["livesLeft"] = livesLeft;
    j["fuelPickups"] = fuelPickups;
    j["revives"] = revives;
    j["giantShips"] = {{"met", giantShipsMet}, {"sunk", giantShipsSunk}};
    j["cruiseSpeed"] = cents(cruiseSpeed);
    j["launches"] = launches;
    j["frames"] = frames;
    j["gameSeconds"] = std::round(gameSeconds * 1000) / 1000;
    j["wallSeconds"] = std::round(wallSeconds * 1000) / 1000;
    j["ended"] = ended;
    j["seed"] = seed;
    j["violations"] = violations;
    j["firstViolation"] = firstViolation;
    j["digest"] = digest;
    // Names come from the player's files and folders: bytes that are no UTF-8 are replaced,
    // never a reason to lose the summary.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// --- The run's figures -----------------------------------------------------------------------

namespace {
constexpr int kWreckingHits = 200;  // enemy shots that bring the plane down

// True only while the plane is in play: the run has started and no countdown, death, pending end
// or panel holds it up. The fuel pickup test needs this on both of its frames, so that a refill
// made during one of those pauses is not taken for a pickup.
bool flyingNow(const PlayState& s) {
    return s.started && !s.countdownShown && !s.died && !s.endPending && !s.overUp && !s.reviveUp;
}
}  // namespace

// Entering every cause at zero makes the summary list them all, even those that never happened.
// The summary is held by reference and must outlive this object.
RunFigures::RunFigures(RunSummary& summary) : s_(summary) {
    for (const char* cause : kLossCauses) s_.crashes[cause] = 0;
}

// Forgetting the previous state keeps the first frame of the new launch from being compared with
// the last frame of the old one, which could look like lost lives.
void RunFigures::launched() {
    havePrev_ = false;
    leave();
}

// Only a run still under way becomes "left". One that already ended keeps its cause when the
// player later goes to the menu or restarts.
void RunFigures::leave() {
    if (runUnderWay_) s_.ended = "left";
    runUnderWay_ = false;
}

void RunFigures::afterFrame(const PlayState& now) {
    bool same = havePrev_ && prev_.loads == now.loads && prev_.run && now.run;
    if (!same) leave();  // a new scene (a restart, the menu) ends a run under way
    if (now.run && now.started && !(same && prev_.started)) {
        ++s_.runs;
        runUnderWay_ = true;
        s_.ended = "time";
        cruiseDistance_ = cruiseSeconds_ = 0;
        s_.cruiseSpeed = 0;
    }
    if (now.run && now.started) {
        s_.distance = now.distance;
        s_.bestDistance = std::max(s_.bestDistance, now.distance);
        s_.runCoins = now.runCoins;
        // A crash while the plane is down takes a life even with none left; none left is 0.
        s_.livesLeft = std::max(0, now.lives);
    }
    if (same) {
        losses(now);
        if (flyingNow(prev_) && flyingNow(now) && now.fuel > prev_.fuel + 0.5f) ++s_.fuelPickups;
        if (now.inShipZone && !prev_.inShipZone) ++s_.giantShipsMet;
        s_.giantShipsSunk += shipsSunk(prev_, now);
        // Cruising: flying on, with no booster, no ship's zone and nothing holding the plane.
        double dt = now.gameSeconds - prev_.gameSeconds;
        if (dt > 0 && planeFlies(prev_) && planeFlies(now) && !prev_.booster && !now.booster &&
            !prev_.stopped && !now.stopped && shipZoneSide(prev_) == ZoneSide::Out &&
            shipZoneSide(now) == ZoneSide::Out) {
            cruiseDistance_ += forwardStep(prev_, now);
            cruiseSeconds_ += dt;
            s_.cruiseSpeed = static_cast<float>(cruiseDistance_ / cruiseSeconds_);
        }
        if ((prev_.overUp || prev_.reviveUp) && !now.overUp && !now.reviveUp && !now.died) {
            ++s_.revives;
            runUnderWay_ = true;
            s_.ended = "time";
        }
    }
    s_.totalCoins = now.coins;
    prev_ = now;
    havePrev_ = true;
}

void RunFigures::losses(const PlayState& now) {
    int lost = std::max(0, prev_.lives - now.lives);
    bool runEnd = now.endPending && !prev_.endPending;
    if (!lost && !runEnd) return;
    const bool hurdle = now.hurdleCrash && !prev_.hurdleCrash;
    const bool enemy = now.enemyCrash && !prev_.enemyCrash;
    const bool fire = now.hits >= kWreckingHits && prev_.hits < kWreckingHits;
    // The giant ship at its zone's end holds the plane; and only it both ends the run and takes
    // a life, so sunk in the same step (it has let go of the plane by the frame's end) it is
    // known by that.
    const bool ship =
        (now.stopped && !prev_.stopped) || (runEnd && lost && !hurdle && !enemy && !fire);
    std::string cause = "other";
    if (ship)
        cause = "giantShip";
    else if (runEnd && !lost && now.fuel <= 0.001f)
        cause = "fuel";
    else if (hurdle)
        cause = "hurdle";
    else if (enemy)
        cause = "collision";
    else if (fire)
        cause = "enemyFire";
    // The last life ends the run without counting down; the giant ship does both at once.
    if (cause != "fuel") {
        int n = std::max(lost, 1);
        s_.crashes[cause] += n;
        s_.livesLost += n;
    }
    if (runEnd) {
        s_.ended = cause;
        runUnderWay_ = false;
    }
}

namespace {

// A launch that broke a check is kept as a replay, from a little before its first violation,
// and each of its violations names the file.
void keepViolations(const PlayOptions& options, int launch, const ReplayRecorder& recorder,
                    PlayChecker& checker, std::size_t keptBefore, long launchStart) {
    const std::vector<Violation>& all = checker.violations();
    if (all.size() <= keptBefore || recorder.frames() == 0) return;
    const Violation& first = all[keptBefore];
    // The data folder's replays are written only by the copy that holds the folder.
    const FolderLock* lock = DataFolder::lock();
    if (options.replayDir.empty() && (!lock || lock->state() != FolderLock::State::Held)) {
        std::cerr << "contrail: the replay of launch " << launch
                  << " is not kept: this copy does not hold the data folder\n";
        return;
    }
    std::filesystem::path folder = options.replayDir.empty()
                                       ? replayFolder(DataFolder::path())
                                       : std::filesystem::path(options.replayDir);
    std::filesystem::path file = folder / (options.player + "-seed" + std::to_string(options.seed) +
                                           "-launch" + std::to_string(launch) + ".replay");
    std::int64_t from = first.frame - launchStart - 5 * kFramesPerSecond;
    std::string why;
    if (!writeReplayFile(file, recorder.replay(from, "violations from: " + first.describe()),
                         &why)) {
        std::cerr << "contrail: the replay of launch " << launch << " is not kept: " << why << "\n";
        return;
    }
    checker.nameReplay(keptBefore, file.string());
}

}  // namespace

PlayResult playSession(const PlayOptions& options) {
    PlayResult result;
    RunSummary& summary = result.summary;
    summary.player = options.player;
    summary.seed = options.seed;
    std::unique_ptr<Player> player = makePlayer(options.player, options.seed);
    if (!player) {
        result.exitCode = 2;
        return result;
    }
    player->keepPlaying = options.seconds > 0;
    PlayChecker checker(options.player, options.seed);
    RunFigures observer(summary);
    LogCapture log;

    const long total =
        std::lround((options.seconds > 0 ? options.seconds : 600.0) * kFramesPerSecond);
    long stepped = 0;
    auto started = std::chrono::steady_clock::now();
    while (stepped < total) {
        ++summary.launches;
        // A program start: nothing is left of the last one but what it saved.
        SharedState::resetAll();
        EngineOptions engineOptions;
        engineOptions.seed = options.seed + static_cast<std::uint64_t>(summary.launches - 1);
        Engine engine(engineOptions);
        auto recording =
            options.bare ? nullptr : std::make_unique<ReplayRecorder>(engine, programName());
        ReplayRecorder* recorder = recording.get();
        bool ok = installPlatform(engine, options.dataDir, options.headless, /*adsOnScreen=*/true,
                                  std::move(recording), /*storeOnDisk=*/!options.bare);
        if (!ok) {
            result.exitCode = 1;
            break;
        }
        engine.system<PointerClickSystem>()->addWatcher(
            [&checker](const Scene& scene, float x, float y, const Button* target, bool reacts) {
                checker.clicked(scene, x, y, target, reacts);
            });
        registerScenes(engine.registry());
        int loads = 0;
        PlayReader reader;
        engine.addSceneLoadedHandler([&](const Scene&) {
            ++loads;
            checker.sceneLoaded();
            reader.sceneLoaded();
        });
        checker.launched(summary.launches);
        observer.launched();
        if (recorder) recorder->launch(firstSceneName());
        engine.loadSceneNow(firstSceneName());
        const std::size_t keptBefore = checker.violations().size();
        const long launchStart = stepped;

        auto* input = engine.system<InputSystem>();
        std::shared_ptr<InputSource> script = input->source();
        player->launched(engine, *input->scripted());
        bool finished = false;

        LoopOptions loop;
        loop.headless = options.headless;
        loop.seconds = static_cast<double>(total - stepped) / kFramesPerSecond;
        if (summary.launches == 1 && !options.screenshot.empty()) {
            loop.screenshotFile = options.screenshot;
            loop.screenshotAt = options.screenshotAt;
            // A screenshot without a time limit is all that is asked for.
            if (options.seconds <= 0) loop.seconds = 0;
        }
        loop.onFocusLost = [recorder] {
            if (recorder) recorder->background();
        };
        loop.beforeFrame = [&] {
            // The window hands its own input to the game; the player's hands take it back.
            if (input->source() != script) input->setSource(script);
            player->beforeFrame();
        };
        PlayState now;
        loop.afterFrame = [&] {
            ++stepped;
            if (options.bare) {
                summary.gameSeconds += engine.clock().frameTime;
                if (player->finished()) {
                    finished = true;
                    engine.requestQuit();
                }
                return;
            }
            reader.read(engine, now);
            now.loads = loads;
            const InputState& in = input->state();
            FrameInput frame;
            frame.pointerPressed = in.buttonDown[0];
            frame.fireKeyPressed = in.wentDown[static_cast<std::size_t>(KeyCode::P)];
            checker.afterFrame(engine, now, frame, log.entries());
            log.clear();
            observer.afterFrame(now);
            summary.gameSeconds += engine.clock().frameTime;
            if (player->finished()) {
                finished = true;
                engine.requestQuit();
            }
        };
        int rc = options.headless ? runHeadless(engine, loop) : runWindowed(engine, loop);
        if (rc != 0) result.exitCode = rc;
        bool gameQuit = engine.quitRequested() && !finished;
        engine.shutdown();
        if (recorder)
            keepViolations(options, summary.launches, *recorder, checker, keptBefore, launchStart);
        // Only a game that quit by itself is started again; a window closed by hand is not.
        if (!gameQuit || !options.headless || rc != 0) break;
    }
    summary.frames = stepped;
    summary.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    summary.violations = checker.violationCount();
    if (!checker.violations().empty())
        summary.firstViolation = checker.violations()[0].describe(/*withReplay=*/false);
    summary.digest = hex(checker.sessionDigest());
    result.violations = checker.violations();
    result.digests = checker.digests();
    result.missed = player->missed();
    SharedState::resetAll();
    return result;
}

}  // namespace contrail
