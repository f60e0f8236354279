// Replays of the real program: a run played in the window (its events arriving whenever they
// do, as a person's) verifies headless; an edited input byte fails at its second; bad files
// exit 2 with one line; watching leaves the stored progress alone; the last and the best run
// are kept, and the menu offers the best; a play-through's violation names its replay.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "app/app.h"
#include "app/play_session.h"
#include "app/replay_recorder.h"
#include "app/replay_run.h"
#include "content/best_run_ghost.h"
#include "content/gameplay_scene.h"
#include "content/menu_scenes.h"
#include "content/run_report.h"
#include "content/scenes.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/shared_state.h"
#include "platform/sdk/simulated_sdk.h"
#include "platform/services/data_folder.h"
#include "platform/services/files.h"
#include "platform/services/input.h"
#include "platform/services/input_tape.h"
#include "platform/services/sha256.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "progress/goals.h"
#include "progress/stored_keys.h"
#include "run/plane_controller.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

namespace contrail {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using namespace std::chrono_literals;

// --- A person at the window: SDL events pushed from another thread while the loop runs.

void push(SDL_Event e) {
    SDL_PushEvent(&e);
}
void key(SDL_Keycode k) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        push(e);
        std::this_thread::sleep_for(30ms);
    }
}
void mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    push(e);
}
void click(int x, int y) {
    mouse(SDL_MOUSEBUTTONDOWN, x, y);
    std::this_thread::sleep_for(40ms);
    mouse(SDL_MOUSEBUTTONUP, x, y);
}
// Held down at (x, y), then moved `dx` pixels at a time, every 7 ms (never in step with frames).
void drag(int x, int y, int dx, int moves) {
    mouse(SDL_MOUSEBUTTONDOWN, x, y);
    for (int i = 0; i < moves; ++i) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = x += dx;
        e.motion.y = y;
        push(e);
        std::this_thread::sleep_for(7ms);
    }
    mouse(SDL_MOUSEBUTTONUP, x, y);
}

int verify(const fs::path& file, std::string* out = nullptr, std::string* err = nullptr) {
    std::ostringstream o, e;
    int rc = verifyReplay(file.string(), o, e);
    SharedState::resetAll();
    if (out) *out = o.str();
    if (err) *err = e.str();
    return rc;
}

// --- A person's launch, headless, with a script for hands: the program's own setup.

class Launch {
  public:
    Launch(const fs::path& dataDir, const char* firstScene, std::uint64_t seed) {
        SharedState::resetAll();
        EngineOptions eo;
        eo.seed = seed;
        engine_ = std::make_unique<Engine>(eo);
        auto recorder = std::make_unique<ReplayRecorder>(*engine_, programName());
        recorder_ = recorder.get();
        EXPECT_TRUE(installPlatform(*engine_, dataDir.string(), true, false, std::move(recorder)));
        registerScenes(engine_->registry());
        recorder_->keepRunsIn(replayFolder(DataFolder::path()));
        recorder_->launch(firstScene);
        engine_->loadSceneNow(firstScene);
        input = engine_->system<InputSystem>()->scripted();
    }
    ~Launch() {
        engine_->shutdown();
        engine_.reset();
        SharedState::resetAll();
        DataFolder::clear();
    }
    void seconds(double s) {
        for (long i = 0; i < std::lround(s * 60); ++i) engine_->step();
    }
    void click(float x, float y) {
        input->pointerDown(x, y);
        engine_->step();
        input->pointerUp();
        engine_->step();
    }
    void tap(KeyCode k) {
        input->press(k);
        engine_->step();
        input->release(k);
        engine_->step();
    }
    // START, a flight of `s` seconds with a drag now and then, then RESTART (or MAIN MENU)
    // from the pause.
    void run(double s, bool toTheMenu = false) {
        tap(KeyCode::Space);
        seconds(4.5);
        for (int i = 0; i < s; ++i) {
            input->pointerDown(640, 400);
            for (int f = 0; f < 30; ++f) {
                input->drag(i % 2 ? -2.5f : 2.5f);
                engine_->step();
            }
            input->pointerUp();
            seconds(0.5);
        }
        tap(KeyCode::Escape);
        click(640, toTheMenu ? 465 : 395);  // MAIN MENU, RESTART
        seconds(0.5);
    }
    bool shows(const std::string& name) { return static_cast<bool>(engine_->scene().find(name)); }
    Engine& engine() { return *engine_; }
    ReplayRecorder& recorder() { return *recorder_; }
    ScriptedInput* input = nullptr;

  private:
    std::unique_ptr<Engine> engine_;
    ReplayRecorder* recorder_ = nullptr;
};

// A run in the window under the offscreen driver, from the start screen, by a person whose
// events arrive whenever they do: START clicked, the countdown and the runway, drags both ways,
// a pause by losing focus and RESUME clicked, fire, more drags; then the window is closed.
TEST(Replays, ARunPlayedInTheWindowIsKeptAndVerifiesHeadless) {
    TempDir dir{"contrail-replay"};
    std::atomic<bool> done{false};
    std::thread person([&] {
        while (!SDL_WasInit(SDL_INIT_VIDEO) && !done) std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(1500ms);
        click(640, 448);  // START
        // The countdown, and the runway: steering starts once the plane is off it.
        std::this_thread::sleep_for(10500ms);
        for (int i = 0; i < 3; ++i) {
            drag(640, 400, 3, 60);
            drag(820, 400, -3, 60);
        }
        SDL_Event lost{};
        lost.type = SDL_WINDOWEVENT;
        lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        push(lost);
        std::this_thread::sleep_for(600ms);
        SDL_Event back = lost;
        back.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        push(back);
        click(640, 325);  // RESUME
        std::this_thread::sleep_for(300ms);
        key(SDLK_p);
        drag(640, 400, -2, 80);
        drag(480, 400, 2, 80);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        push(quit);
    });
    SharedState::resetAll();
    AppOptions o;
    o.scene = kGamePlayScene;
    o.dataDir = dir.path().string();
    // The window as the game opens it, drawn in software (no GL under the offscreen driver).
    setenv("SDL_RENDER_DRIVER", "software", 1);
    int rc = runApp(o);
    unsetenv("SDL_RENDER_DRIVER");
    done = true;
    person.join();
    SharedState::resetAll();
    DataFolder::clear();
    ASSERT_EQ(rc, 0);

    fs::path last = replayFolder(dir.path()) / kLastRunReplay;
    std::string why;
    std::optional<Replay> r = readReplayFile(last, &why);
    ASSERT_TRUE(r) << why;
    ASSERT_TRUE(r->run);
    EXPECT_EQ(r->firstScene, kGamePlayScene);
    EXPECT_TRUE(r->adsVisible) << "the window's ad stand-in, recorded as it was";
    EXPECT_GT(r->run->distance, 2);
    EXPECT_EQ(r->run->endFrame, r->frames) << "kept when the window closed, mid-run";
    bool start = false, resume = false;
    for (const ReplayClick& c : r->clicks) {
        start = start || c.button == "GamePlay:StartPanel/StartButton";
        resume = resume || c.button == "GamePlay:PausePanel/ResumeButton";
    }
    EXPECT_TRUE(start && resume) << r->clicks.size() << " clicks";

    std::string out;
    EXPECT_EQ(verify(last, &out), 0) << out;
    EXPECT_NE(out.find(": verified: " + std::to_string(r->digests.size()) + " digests"),
              std::string::npos)
        << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

// One run recorded headless by a script: START, a flight off the runway with drags both ways,
// RESTART from the pause.
class KeptRun : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir{"contrail-replay"};
        Launch launch(dir_->path(), kGamePlayScene, 7);
        launch.seconds(1);
        launch.run(14);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static fs::path last() { return replayFolder(dir_->path()) / kLastRunReplay; }
    static inline TempDir* dir_ = nullptr;
};

// The frames at which the plane flies well inside its limits, by playing the replay.
std::vector<bool> flyingFrames(const Replay& r) {
    std::vector<bool> flying(static_cast<std::size_t>(r.frames) + 1);
    ReplayLaunch launch(r);
    while (launch.step()) {
        RunSnapshot s = snapshotRun();
        PlaneController* pc = PlaneController::Instance.get();
        float x = pc ? pc->transform().position().x : 0;
        // Off the runway (where steering starts), and not near a limit that would stop it.
        flying[static_cast<std::size_t>(launch.frame())] =
            s.flying && !s.down && !s.paused && pc && pc->touchControl &&
            x > pc->minPositionLimit + 3 && x < pc->maxpositionLimit - 3;
    }
    SharedState::resetAll();
    return flying;
}

TEST_F(KeptRun, AnInputByteEditedFailsVerificationAtItsSecond) {
    ASSERT_TRUE(fs::exists(last()));
    std::string why;
    std::optional<Replay> r = readReplayFile(last(), &why);
    ASSERT_TRUE(r) << why;
    std::vector<bool> flying = flyingFrames(*r);
    // A frame of dragging, with the plane flying from it to the next digest.
    std::optional<TapeRecord> pick;
    TapeReader reader(r->tape, r->frames);
    InputState s;
    std::uint8_t events = 0;
    while (!pick && reader.next(s, events)) {
        const auto& rec = reader.record();
        if (!rec || !rec->dragAt) continue;
        std::int64_t digestAt = (rec->frame + 59) / 60 * 60;
        bool ok = digestAt <= r->frames;
        for (std::int64_t f = rec->frame - 1; ok && f <= digestAt; ++f)
            ok = flying[static_cast<std::size_t>(f)];
        if (ok) pick = rec;
    }
    ASSERT_TRUE(pick) << "no frame of dragging in flight";

    std::string bytes = *files::readText(last());
    std::size_t tapeAt = bytes.find(r->tape);
    ASSERT_EQ(tapeAt, bytes.rfind(r->tape));
    char& b = bytes[tapeAt + *pick->dragAt];
    // Another value of the same length and kind, a pixel or so of drag further or less far (a
    // change of 0, or 32 in a short record, would be none).
    char edited = static_cast<char>(b ^ 0x10);
    if ((edited & 0x7f) == 0 || (edited & 0x7f) == 32) edited = static_cast<char>(b ^ 0x08);
    b = edited;
    // Sealed again: an edit its checksum does not give away, for the digests to find.
    bytes.resize(bytes.size() - Replay::kChecksumBytes);
    bytes += sha256::hex(bytes);
    fs::path file = dir_->path() / "edited.replay";
    ASSERT_TRUE(files::writeTextAtomic(file, bytes));

    std::string out;
    EXPECT_EQ(verify(file, &out), 1) << out;
    std::int64_t second = (pick->frame + 59) / 60;
    EXPECT_NE(out.find("at second " + std::to_string(second) + " "), std::string::npos)
        << "the drag of frame " << pick->frame << ": " << out;
}

TEST_F(KeptRun, BadFilesExitTwoWithOneLine) {
    ASSERT_TRUE(fs::exists(last()));
    std::string good = *files::readText(last());
    std::mt19937 rng(3);
    std::string random(10000, '\0');
    for (char& c : random) c = static_cast<char>(rng());
    std::string version = good;
    version[16] = 9;
    std::string edited = good;
    edited[good.size() / 3] ^= 0x04;
    const std::pair<const char*, std::string> files_[] = {
        {"empty.replay", ""},
        {"random.replay", random},
        {"cut.replay", good.substr(0, good.size() / 2)},
        {"version.replay", version},
        {"edited.replay", edited},
    };
    for (const auto& [name, bytes] : files_) {
        fs::path f = dir_->path() / name;
        ASSERT_TRUE(files::writeTextAtomic(f, bytes));
        for (bool watch : {false, true}) {
            std::ostringstream out, err;
            WatchOptions o;
            o.headless = true;
            o.screenshot = (dir_->path() / "never.png").string();
            int rc = watch ? watchReplay(f.string(), o, err) : verifyReplay(f.string(), out, err);
            EXPECT_EQ(rc, 2) << name;
            std::string said = err.str();
            EXPECT_EQ(out.str(), "");
            EXPECT_EQ(said.rfind("contrail: ", 0), 0u) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            if (name == std::string("edited.replay") || name == std::string("cut.replay")) {
                EXPECT_NE(said.find("damaged"), std::string::npos) << said;
            }
        }
    }
    EXPECT_FALSE(fs::exists(dir_->path() / "never.png"));
}

TEST_F(KeptRun, WatchingItHeadlessGivesAFrameAndLeavesTheProgressAlone) {
    ASSERT_TRUE(fs::exists(last()));
    auto listing = [&] {
        std::string all;
        for (const auto& e : fs::recursive_directory_iterator(dir_->path()))
            if (e.is_regular_file() && e.path().extension() != ".png")
                all += e.path().string() + ":" + *files::readText(e.path()) + "\n";
        return all;
    };
    std::string before = listing();
    AppOptions o;
    o.headless = true;
    o.replay = last().string();
    o.screenshot = (dir_->path() / "frame.png").string();
    o.screenshotAt = 6;
    o.dataDir = dir_->path().string();
    EXPECT_EQ(runApp(o), 0);
    SharedState::resetAll();
    DataFolder::clear();
    EXPECT_TRUE(fs::exists(o.screenshot));
    EXPECT_EQ(listing(), before) << "no stored progress read into, or written";
    o.screenshotAt = 3600;
    EXPECT_EQ(runApp(o), 1) << "past its end";
    SharedState::resetAll();
}

TEST(KeptRuns, TheLastAndTheBestRunAreKeptAndTheMenuOffersTheBest) {
    TempDir dir{"contrail-replay"};
    fs::path folder = replayFolder(dir.path());
    {
        Launch launch(dir.path(), kGamePlayScene, 4);
        launch.seconds(1);
        // The first run ends by going to the menu, which is built before the run is kept.
        launch.run(12, /*toTheMenu=*/true);
        launch.recorder().finishWriting();
        ASSERT_TRUE(fs::exists(folder / kBestRunReplay));
        launch.seconds(0.1);
        EXPECT_TRUE(Replays::bestRunKept());
        EXPECT_TRUE(launch.shows("WatchBestButton")) << "kept while the menu is up";
        launch.click(640, 305);  // PLAY
        launch.seconds(1);
        launch.run(3, /*toTheMenu=*/true);  // a shorter one: the last, not the best
        ASSERT_TRUE(launch.shows("WatchBestButton"));
        int asked = 0;
        Replays::setWatcher([&] { ++asked; });
        launch.click(640, 538);  // WATCH BEST RUN
        EXPECT_EQ(asked, 1);
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"best.replay", "last.replay"}))
        << "two files, no temporaries left";
    std::string why;
    auto best = readReplayFile(folder / kBestRunReplay, &why);
    auto last = readReplayFile(folder / kLastRunReplay, &why);
    ASSERT_TRUE(best && best->run && last && last->run) << why;
    EXPECT_GT(best->run->distance, last->run->distance);
    EXPECT_GT(last->run->startFrame, best->run->endFrame) << "the second run of the launch";
    EXPECT_LT(last->watchFrom, last->run->startFrame);
    // What each run started from: the second, from what the first stored.
    EXPECT_EQ(best->run->startedFrom.count("SparrowSpeedValue"), 1u);
    EXPECT_EQ(best->run->startedFrom.count("KilometersRecord"), 0u);
    ASSERT_EQ(last->run->startedFrom.count("KilometersRecord"), 1u);
    EXPECT_EQ(std::get<float>(last->run->startedFrom.at("KilometersRecord")), best->run->distance);
    EXPECT_EQ(verify(folder / kBestRunReplay), 0);
    EXPECT_EQ(verify(folder / kLastRunReplay), 0) << "the best run kept mid-launch, replayed";

    {
        Launch again(dir.path(), kMainMenuScene, 5);
        again.seconds(0.2);
        EXPECT_TRUE(again.shows("WatchBestButton")) << "a best run kept before";
    }
    ASSERT_TRUE(files::writeTextAtomic(folder / kBestRunReplay, "garbage"));
    LogCapture log;
    Launch broken(dir.path(), kMainMenuScene, 6);
    broken.seconds(0.2);
    EXPECT_FALSE(broken.shows("WatchBestButton"));
    EXPECT_EQ(log.count(LogLevel::Warning, "cannot be read"), 1);
}

BestRunGhost* ghostOf(Launch& launch) {
    BestRunGhost* ghost = nullptr;
    launch.engine().scene().forEachObject([&](SceneObject& o) {
        if (auto g = o.getComponent<BestRunGhost>()) ghost = g.get();
    });
    return ghost;
}

// The best run's path is kept with it, and the next run's ghost flies along it in step with
// the run's own clock, its distance on the HUD.
TEST(KeptRuns, TheBestRunsPathFliesAsAGhostInTheNextRun) {
    TempDir dir{"contrail-replay"};
    fs::path folder = replayFolder(dir.path());
    Launch launch(dir.path(), kGamePlayScene, 4);
    launch.seconds(1);
    ASSERT_NE(ghostOf(launch), nullptr);
    EXPECT_FALSE(ghostOf(launch)->model->activeSelf()) << "no best run yet, no ghost";
    launch.run(12);
    launch.recorder().finishWriting();
    std::string why;
    auto best = readReplayFile(folder / kBestRunReplay, &why);
    ASSERT_TRUE(best && best->run) << why;
    const std::vector<ReplayPoint>& path = best->run->path;
    ASSERT_GT(path.size(), 100u);
    EXPECT_EQ(path.front().time, 0.0f);
    for (std::size_t i = 1; i < path.size(); ++i) {
        EXPECT_NEAR(path[i].time - path[i - 1].time, Replay::kPathStep, 0.02f) << i;
        EXPECT_GE(path[i].distance, path[i - 1].distance) << i;
    }
    EXPECT_NEAR(path.back().distance, best->run->distance, 0.2f);
    EXPECT_EQ(Replays::bestPath(), path) << "the next run flies the run just kept";

    launch.tap(KeyCode::Space);
    launch.seconds(7);
    BestRunGhost& ghost = *ghostOf(launch);
    ASSERT_TRUE(ghost.model->activeSelf());
    std::size_t from = 0;
    ReplayPoint p = BestRunGhost::at(path, ghost.seconds(), from);
    Vec3 at = ghost.model->transform().position();
    EXPECT_NEAR(at.x, p.x, 1e-3f);
    EXPECT_NEAR(at.z, p.z, 1e-3f);
    EXPECT_GT(at.z, path.front().z + 10) << "it has flown off the runway";
    EXPECT_NEAR(ghost.seconds(), 7.0f, 0.1f);
    EXPECT_EQ(ghost.distanceText->text.rfind("GHOST  ", 0), 0u) << ghost.distanceText->text;
    EXPECT_TRUE(ghost.readout->activeSelf());
}

// A best run kept by an older build (format 1: no path, no checksum, refused) or by another
// build flies no ghost, and says so once.
TEST(KeptRuns, ABestRunWithoutAPathOrFromAnotherBuildFliesNoGhost) {
    TempDir dir{"contrail-replay"};
    fs::path folder = replayFolder(dir.path());
    {
        Launch launch(dir.path(), kGamePlayScene, 4);
        launch.seconds(1);
        launch.run(6);
        launch.recorder().finishWriting();
    }
    std::string why;
    auto best = readReplayFile(folder / kBestRunReplay, &why);
    ASSERT_TRUE(best && best->run) << why;
    Replay old = *best;
    old.run->path.clear();
    std::string formatOne = encodeReplay(old);
    formatOne[16] = 1;     // the format version, just after the magic line
    formatOne.pop_back();  // the path's count (0), which format 1 does not have
    Replay other = *best;
    other.program = "contrail 0.9.0+gdeadbeef";
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
        bool watchable;
    };
    const Case cases[] = {{"format 1", formatOne, "format version 1 is not known", false},
                          {"another build", encodeReplay(other), "from another build", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(files::writeTextAtomic(folder / kBestRunReplay, c.bytes));
        LogCapture log;
        Launch launch(dir.path(), kGamePlayScene, 5);
        launch.seconds(0.5);
        launch.tap(KeyCode::Space);
        launch.seconds(6);
        EXPECT_EQ(Replays::bestRunKept(), c.watchable) << "still the best run, to be watched";
        EXPECT_FALSE(ghostOf(launch)->model->activeSelf());
        EXPECT_FALSE(ghostOf(launch)->readout->activeSelf());
        EXPECT_EQ(log.count(LogLevel::Warning, c.says), 1);
        EXPECT_EQ(log.count(LogLevel::Warning), 1);
    }
}

// A goal met in a run is part of its replay: the goals stored at the launch come back with it,
// the coins it paid are in the digests, and the replay verifies.
TEST(KeptRuns, AGoalMetInARunReplaysAsItWasMet) {
    TempDir dir{"contrail-replay"};
    fs::path folder = replayFolder(dir.path());
    int coins = -1;
    for (std::size_t i = 0; i < goalTable().size(); ++i)
        if (goalTable()[i].measure == GoalMeasure::RunCoins) coins = static_cast<int>(i);
    {
        Launch before(dir.path(), kMainMenuScene, 3);
        stored::GoalKind0.set(coins);
        stored::GoalReward0.set(Goals::rewardFor(coins, 0));
        before.seconds(0.1);
    }
    {
        Launch launch(dir.path(), kGamePlayScene, 4);
        launch.seconds(1);
        launch.run(32);  // past the first stretch's bonus, which pays more than the goal asks
        launch.recorder().finishWriting();
        EXPECT_EQ(stored::GoalsMet.get(), 1);
    }
    std::string why;
    auto best = readReplayFile(folder / kBestRunReplay, &why);
    ASSERT_TRUE(best && best->run) << why;
    EXPECT_GE(best->run->coins, 100) << best->run->distance << " km";
    ASSERT_EQ(best->store.count("GoalKind0"), 1u);
    EXPECT_EQ(std::get<int>(best->store.at("GoalKind0")), coins);
    EXPECT_EQ(best->day, Goals::today());
    EXPECT_EQ(verify(folder / kBestRunReplay), 0);
    // Played again on any day, it meets the goals of the day it was recorded on.
    Replay onAnotherDay = *best;
    onAnotherDay.day = 20200229;
    {
        ReplayLaunch again(onAnotherDay);
        ASSERT_TRUE(again.error().empty()) << again.error();
        EXPECT_EQ(Goals::today(), 20200229);
        EXPECT_EQ(Goals::current()[2].kind, Goals::dailyKind(20200229));
    }
    SharedState::resetAll();
}

// SETTINGS turns the ghost off; it stays off across launches.
TEST(KeptRuns, TheGhostSwitchedOffStaysAway) {
    TempDir dir{"contrail-replay"};
    {
        Launch launch(dir.path(), kGamePlayScene, 4);
        launch.seconds(1);
        launch.run(6, /*toTheMenu=*/true);
        launch.recorder().finishWriting();
        setGhostOn(false);
        launch.seconds(0.2);
    }
    Launch launch(dir.path(), kGamePlayScene, 5);
    ASSERT_FALSE(Replays::bestPath().empty());
    launch.seconds(0.5);
    launch.tap(KeyCode::Space);
    launch.seconds(6);
    EXPECT_FALSE(ghostOf(launch)->model->activeSelf());
    EXPECT_FALSE(ghostOf(launch)->readout->activeSelf());
}

TEST(PlayHarness, AViolationNamesTheReplayOfItsLaunchWhichVerifies) {
    TempDir dir{"contrail-replay"};
    // A damaged store is set aside with a warning: a violation of the log check at frame 1.
    ASSERT_TRUE(files::writeTextAtomic(dir / "preferences.db", std::string(4096, 'x')));
    bool echo = Log::echo();
    Log::setEcho(false);
    PlayOptions o;
    o.player = "idle";
    o.seed = 2;
    o.seconds = 20;
    o.dataDir = dir.path().string();
    PlayResult r = playSession(o);
    Log::setEcho(echo);
    DataFolder::clear();
    ASSERT_FALSE(r.violations.empty());
    const Violation& v = r.violations.front();
    EXPECT_EQ(v.check, "log");
    fs::path file = replayFolder(dir.path()) / "idle-seed2-launch1.replay";
    EXPECT_EQ(v.replay, file.string());
    EXPECT_NE(v.describe().find("(replay: " + file.string() + ")"), std::string::npos);
    EXPECT_EQ(verify(file), 0);
}

// The viewer's marker, at every speed and paused, stands clear of every widget of the HUD it is
// drawn over.
TEST(ReplayViewer, TheSpeedMarkerCoversNothingOfTheHud) {
    test::TestWorld world;
    world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>());
    registerScenes(world.engine().registry());
    world.engine().loadSceneNow(kGamePlayScene);
    world.step();
    Ref<SceneObject> hud = world.scene().find("HUD");
    ASSERT_TRUE(hud);
    std::vector<std::pair<std::string, Rect>> widgets;
    world.scene().forEachObject([&](SceneObject& o) {
        if (!o.isDescendantOf(*hud)) return;
        if (auto t = o.getComponent<Text>()) widgets.emplace_back(o.name(), t->rect);
        if (auto i = o.getComponent<Image>()) widgets.emplace_back(o.name(), i->rect);
        if (auto sl = o.getComponent<Slider>()) widgets.emplace_back(o.name(), sl->rect);
        if (auto b = o.getComponent<Button>()) widgets.emplace_back(o.name(), b->rect);
    });
    ASSERT_GE(widgets.size(), 10u);
    for (auto [paused, speed] : {std::pair{true, 1}, {false, 1}, {false, 2}, {false, 4}}) {
        Rect m = speedMarkerArea(paused, speed);
        for (const auto& [name, r] : widgets)
            EXPECT_FALSE(m.x < r.x + r.width && r.x < m.x + m.width && m.y < r.y + r.height &&
                         r.y < m.y + m.height)
                << (paused ? "paused" : std::to_string(speed) + "x") << ": the marker covers "
                << name;
    }
}

}  // namespace
}  // namespace contrail
