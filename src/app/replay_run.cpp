// Replays played again: the launch set up from the file, verification, the viewer.
#include "app/replay_run.h"

#include <SDL.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <system_error>

#include "app/app.h"
#include "app/platform_systems.h"
#include "app/windowed_loop.h"
#include "content/scenes.h"
#include "platform/engine/log.h"
#include "platform/engine/shared_state.h"
#include "platform/sdl/canvas_mapping.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/window.h"
#include "platform/services/audio_system.h"
#include "platform/services/data_folder.h"
#include "platform/services/device.h"
#include "platform/services/files.h"
#include "platform/services/input.h"
#include "platform/services/input_tape.h"
#include "platform/services/preferences.h"
#include "progress/goals.h"

namespace contrail {

namespace {

// Sixteen digits and the closing zero fill the 17 bytes. Leading zeros are kept, so two digests in
// a message have the same length.
std::string hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", s);
    return buf;
}

// mkdtemp fills in the six X's in place and makes the folder, so the pattern has to be a writable
// string. An empty path tells the caller that it failed.
std::filesystem::path makeScratch() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "contrail-replay-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

// The device's sound, held back while a replay catches up to where watching starts (hundreds
// of frames a second would all be heard at once).
class GatedAudio : public AudioBackend {
  public:
    explicit GatedAudio(std::unique_ptr<AudioBackend> inner) : inner_(std::move(inner)) {}
    void open() { open_ = true; }
    // Loading passes even while the gate is closed, so a clip the game loads during the catch-up
    // is there to be played after it.
    bool load(const std::string& clip) override { return inner_->load(clip); }
    // While the gate is closed the game gets voice 0, which stop, isPlaying and setVolume take as
    // no voice and keep from the device. Opening the gate does not bring back a sound asked for
    // earlier; it lets later calls through.
    Voice play(const std::string& clip, bool loop, float volume) override {
        return open_ ? inner_->play(clip, loop, volume) : 0;
    }
    void stop(Voice v) override {
        if (v) inner_->stop(v);
    }
    bool isPlaying(Voice v) const override { return v && inner_->isPlaying(v); }
    void setVolume(Voice v, float volume) override {
        if (v) inner_->setVolume(v, volume);
    }
    void pause(bool paused) override { inner_->pause(paused); }
    void advance(float s) override { inner_->advance(s); }

  private:
    std::unique_ptr<AudioBackend> inner_;
    bool open_ = false;
};

}  // namespace

// --- The launch

// Stands where the recorder stood: right after the input, it makes the recorded events happen
// at the same point of the frame, and takes the same digests.
class ReplayLaunch::Playback : public EngineSystem {
  public:
    Playback(Engine& engine, std::shared_ptr<TapeInput> tape)
        : probe(engine), tape_(std::move(tape)) {}
    // The tape is shared with the input system, so the input and the events of a frame come from
    // the same entry of the recording.
    void frameBegin() override { applyTapeEvents(tape_->events()); }
    void frameEnd() override { probe.frameEnd(); }
    LaunchProbe probe;

  private:
    std::shared_ptr<TapeInput> tape_;
};

// The probe starts before the first scene loads, so that it counts that load as the recorder's
// probe did. A failure sets error_ and returns early; without a scratch folder the engine, the
// tape and the playback stay null, so callers look at error() before they use the probe.
ReplayLaunch::ReplayLaunch(const Replay& replay, std::unique_ptr<AudioBackend> audio)
    : replay_(replay) {
    // A program start: nothing is left of whatever ran before.
    SharedState::resetAll();
    scratch_ = makeScratch();
    if (scratch_.empty()) {
        error_ = "no scratch folder for the replay's saved game";
        return;
    }
    // From here on the saved game is looked for in the scratch folder, so playing a replay leaves
    // the player's own save alone.
    DataFolder::set(scratch_);
    // The goals of the day the launch was recorded on, not of today.
    if (replay.day != 0) Goals::setToday(replay.day);
    if (replay.saveFile) files::writeTextAtomic(scratch_ / kSaveFileName, *replay.saveFile);

    EngineOptions options;
    options.seed = replay.seed;
    engine_ = std::make_unique<Engine>(options);
    tape_ = std::make_shared<TapeInput>(replay.tape, replay.frames);
    auto playback = std::make_unique<Playback>(*engine_, tape_);
    // Taken before the pointer is moved away: the systems own the playback from installSystems on,
    // and playback_ is a plain view of it.
    playback_ = playback.get();
    PlatformSystems parts;
    parts.afterInput = std::move(playback);
    parts.audio = audio ? std::move(audio) : std::make_unique<SilentAudio>();
    // The recorded values go into a store in memory, so the game starts from what was stored at
    // the launch and its changes do not reach the player's preferences.
    parts.store = PreferenceStore::inMemory();
    restoreStore(*parts.store, replay.store);
    parts.ads.fill = replay.adsFill;
    parts.ads.visible = replay.adsVisible;
    installSystems(*engine_, std::move(parts));
    // Addresses are logged, never opened; the display is the recording's.
    Device::setHeadless(true);
    Device::setResolution({replay.displayWidth, replay.displayHeight});
    Replays::setBestRunKept(replay.bestRunKept);
    engine_->system<InputSystem>()->setSource(tape_);
    playback_->probe.start();
    registerScenes(engine_->registry());
    if (!engine_->registry().find(replay.firstScene)) {
        error_ = "it starts in a scene this program does not have ('" + replay.firstScene + "')";
        return;
    }
    engine_->loadSceneNow(replay.firstScene);
}

// The engine goes first, while the scratch folder is still the data folder, so a save made during
// its shutdown lands there. The shared state is reset after that, since systems shutting down may
// still use it. engine_ is null when no scratch folder could be made.
ReplayLaunch::~ReplayLaunch() {
    if (engine_) engine_->shutdown();
    engine_.reset();
    SharedState::resetAll();
    Device::useDisplayResolution();
    DataFolder::clear();
    if (!scratch_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratch_, ec);
    }
}

bool ReplayLaunch::over() const {
    // error_ is tested first because tape_ and engine_ can be null when it is set. A game that
    // asks to quit ends the launch too, so frame() may stay below the recording's length.
    return !error_.empty() || tape_->frame() >= replay_.frames || engine_->quitRequested();
}

// False means that no frame was run, so a loop on step() leaves the state as the last taped frame
// made it.
bool ReplayLaunch::step() {
    if (over()) return false;
    engine_->step();
    return true;
}

std::int64_t ReplayLaunch::frame() const {
    return tape_ ? tape_->frame() : 0;
}

const LaunchProbe& ReplayLaunch::probe() const {
    return playback_->probe;
}

// --- Loading

std::optional<Replay> loadReplay(const std::string& file, std::string& error) {
    std::optional<Replay> r = readReplayFile(file, &error);
    if (!r) return r;
    // A replay from another build is still returned; the difference is only a warning.
    // verifyReplay calls this before it turns the log's echo off, so the warning is not held back
    // with the game's own lines.
    if (r->program != programName())
        Log::warning(file + " was recorded by " + r->program + " and this is " + programName() +
                     ": it may not play the same");
    return r;
}

// --- Verifying

int verifyReplay(const std::string& file, std::ostream& out, std::ostream& err) {
    std::string error;
    std::optional<Replay> r = loadReplay(file, error);
    if (!r) {
        err << "contrail: " << file << " is not a replay that can be played: " << error << "\n";
        return 2;
    }
    // The game's own log is not the verdict: one line is.
    bool echo = Log::echo();
    Log::setEcho(false);
    // Declared before the launch and so destroyed after it: what is logged while the launch shuts
    // down is not echoed either, and the old setting returns on each way out.
    struct Restore {
        bool echo;
        ~Restore() { Log::setEcho(echo); }
    } restore{echo};
    ReplayLaunch launch(*r);
    if (!launch.error().empty()) {
        err << "contrail: " << file << " cannot be played here: " << launch.error() << "\n";
        return 2;
    }
    while (launch.step()) {
    }
    const std::vector<std::uint64_t>& got = launch.probe().digests();
    const std::vector<ReplayClick>& clicked = launch.probe().clicks();

    // The first second that differs: by its digest, or by a click that went elsewhere.
    std::optional<std::size_t> second;
    std::string why;
    // Stops at the first digest that is missing or different. Index 2 is second 3, the state after
    // frame 180; a digest missing here means the game quit before reaching its frame.
    for (std::size_t i = 0; i < r->digests.size() && !second; ++i) {
        if (i >= got.size()) {
            second = i + 1;
            why = "the game quit at frame " + std::to_string(launch.frame()) +
                  " and the recording goes on to frame " + std::to_string(r->frames);
        } else if (got[i] != r->digests[i]) {
            second = i + 1;
            why = "its state digest is " + hex(got[i]) + ", the recording's " + hex(r->digests[i]);
        }
    }
    // Looks for the first pair of clicks that is not equal. When one list is shorter its side is
    // null, and the recording's last frame stands in for the missing click, so the other click's
    // frame is the one reported.
    for (std::size_t i = 0; i < std::max(clicked.size(), r->clicks.size()); ++i) {
        const ReplayClick* a = i < clicked.size() ? &clicked[i] : nullptr;
        const ReplayClick* b = i < r->clicks.size() ? &r->clicks[i] : nullptr;
        if (a && b && *a == *b) continue;
        std::int64_t frame = std::min(a ? a->frame : r->frames, b ? b->frame : r->frames);
        // Rounds up to the second whose digest covers the frame: frame 60 gives (60 + 59) / 60 = 1
        // and frame 61 gives 120 / 60 = 2.
        auto at =
            static_cast<std::size_t>((frame + Replay::kDigestFrames - 1) / Replay::kDigestFrames);
        // A click replaces the digest's reason only when it lies in an earlier second. In the same
        // second the digest's reason stays.
        if (!second || at < *second) {
            second = at;
            why = "at frame " + std::to_string(frame) + " the click " +
                  (a ? "hit " + a->button : std::string("missed")) + ", in the recording " +
                  (b && b->frame == frame ? "it hit " + b->button : std::string("none"));
        }
        // After one odd click the later entries may be paired with the wrong partners, so the
        // first one alone is reported.
        break;
    }
    if (second) {
        out << file << ": differs from its recording at second " << *second << " (frame "
            << *second * Replay::kDigestFrames << "): " << why << "\n";
        return 1;
    }
    out << file << ": verified: " << r->digests.size() << " digests and " << r->clicks.size()
        << " clicks match over " << r->frames << " frames";
    if (r->run)
        out << "; its run from frame " << r->run->startFrame << " to " << r->run->endFrame
            << " flew " << seconds(r->run->distance);
    out << "\n";
    return 0;
}

// --- Watching

namespace {

// Plays up to one frame and draws it once. The launch gets no audio and so plays silent. Returns 2
// when the replay cannot be played here, and 1 when the frame cannot be reached or the picture
// cannot be made.
int screenshotOf(const Replay& r, const std::string& name, const WatchOptions& o,
                 std::ostream& err) {
    ReplayLaunch launch(r);
    if (!launch.error().empty()) {
        err << "contrail: " << name << " cannot be played here: " << launch.error() << "\n";
        return 2;
    }
    // The time counts from where watching starts: at 60 frames a second, 2.5 s into a replay
    // watched from frame 420 is frame 420 + 150 = 570.
    std::int64_t target = r.watchFrom + std::llround(o.at * kFramesPerSecond);
    if (target > r.frames) {
        err << "contrail: " << name << " shows "
            << seconds(static_cast<double>(r.frames - r.watchFrom) / kFramesPerSecond)
            << " s; --at " << seconds(o.at) << " is past its end\n";
        return 1;
    }
    // The frame is tested before the step, so the game stops exactly on the target and does not
    // run one frame too many.
    while (launch.frame() < target && launch.step()) {
    }
    // The recording is long enough, as checked above, so falling short here means that the game
    // quit.
    if (launch.frame() < target) {
        err << "contrail: " << name << ": the game quit at frame " << launch.frame()
            << ", before the frame asked for\n";
        return 1;
    }
    std::unique_ptr<GameWindow> window = openOffscreen(false);
    if (!window) return 1;
    window->draw(launch.engine().scene());
    return saveScreenshot(window->sdlRenderer(), o.screenshot) ? 0 : 1;
}

// What the viewer shows of itself over the game, in the canvas's place in the window.
void drawOverlay(SDL_Renderer* target, bool paused, int speed) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(target, &w, &h);
    const CanvasMapping m = CanvasMapping::fit(static_cast<float>(w), static_cast<float>(h));
    const Rect area = speedMarkerArea(paused, speed);
    // Positions below are canvas units from the marker's corner. These two add the corner and map
    // to output pixels, and fill scales sizes alike, so the marker keeps its place over the game
    // at any window size.
    auto x = [&](float cx) { return m.toOutputX(area.x + cx); };
    auto y = [&](float cy) { return m.toOutputY(area.y + cy); };
    auto fill = [&](float cx, float cy, float cw, float ch) {
        SDL_FRect r{x(cx), y(cy), cw * m.scale, ch * m.scale};
        SDL_RenderFillRectF(target, &r);
    };
    SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(target, 0, 0, 0, 110);
    fill(0, 0, area.width, area.height);
    SDL_SetRenderDrawColor(target, 255, 255, 255, 230);
    if (paused) {
        // Two bars, from 12 to 20 and from 26 to 34, which leave 12 units free on both sides of
        // the 46 wide area.
        fill(12, 8, 8, 24);
        fill(26, 8, 8, 24);
        return;
    }
    for (int i = 0; i < speed; ++i) {
        // One triangle for each step of speed, 22 units apart and 18 wide. At 4x the last spans 78
        // to 96, inside an area of 24 + 4 * 22 = 112.
        float left = 12.0f + 22.0f * static_cast<float>(i);
        SDL_Vertex v[3] = {{{x(left), y(8)}, {255, 255, 255, 230}, {0, 0}},
                           {{x(left), y(32)}, {255, 255, 255, 230}, {0, 0}},
                           {{x(left + 18), y(20)}, {255, 255, 255, 230}, {0, 0}}};
        SDL_RenderGeometry(target, nullptr, v, 3, nullptr, 0);
    }
}

}  // namespace

Rect speedMarkerArea(bool paused, int speed) {
    // The pause sign takes the width of one triangle, 24 + 22 = 46. drawOverlay places its shapes
    // by these numbers, so a change here has to be matched there.
    return {12, 92, 24 + 22 * static_cast<float>(paused ? 1 : speed), 40};
}

int watchReplay(const Replay& r, const std::string& name, const WatchOptions& o,
                std::ostream& err) {
    if (o.headless) return screenshotOf(r, name, o, err);
    auto gate = std::make_unique<GatedAudio>(chooseAudio(false));
    // Kept before the gate is moved into the launch, as it has to be opened later, once the
    // catch-up is done.
    GatedAudio* sound = gate.get();
    ReplayLaunch launch(r, std::move(gate));
    if (!launch.error().empty()) {
        err << "contrail: " << name << " cannot be played here: " << launch.error() << "\n";
        return 2;
    }
    WindowOptions wo;
    wo.title = "Contrail replay";
    std::unique_ptr<GameWindow> window = GameWindow::open(wo);
    if (!window) return 1;

    bool quit = false, paused = false;
    int speed = 1;
    window->setEventListener([&](const SDL_Event& e) {
        if (e.type == SDL_QUIT) quit = true;
        // Key repeats are dropped, so holding Space pauses once instead of flickering between the
        // two states.
        if (e.type != SDL_KEYDOWN || e.key.repeat) return;
        switch (e.key.keysym.sym) {
            case SDLK_ESCAPE:
            case SDLK_q:
                quit = true;
                break;
            case SDLK_SPACE:
            case SDLK_p:
                paused = !paused;
                break;
            case SDLK_1:
                speed = 1;
                break;
            case SDLK_2:
                speed = 2;
                break;
            case SDLK_4:
                speed = 4;
                break;
            case SDLK_RIGHT:
            case SDLK_EQUALS:
            case SDLK_PLUS:
                // Doubling and halving between 1 and 4 keeps the speed at 1, 2 or 4, the same
                // values the number keys give.
                speed = std::min(4, speed * 2);
                break;
            case SDLK_LEFT:
            case SDLK_MINUS:
                speed = std::max(1, speed / 2);
                break;
            default:
                break;
        }
    });
    // The window's own input goes nowhere: the tape plays the game.
    InputState ignored;
    // Events still have to be pumped for the viewer's keys and for closing the window. The polled
    // state is thrown away, and its edges are cleared so that none carry over.
    auto pump = [&] {
        window->pumpEvents(launch.engine());
        window->input()->poll(ignored);
        ignored.clearEdges();
    };
    const Uint64 freq = SDL_GetPerformanceFrequency();
    std::string title;
    auto retitle = [&](const std::string& t) {
        if (t == title) return;
        title = t;
        SDL_SetWindowTitle(window->window(), t.c_str());
    };

    // Up to where watching starts, as fast as it goes, with a look now and then.
    Uint64 lastLook = 0;
    while (!quit && launch.frame() < r.watchFrom && launch.step()) {
        Uint64 now = SDL_GetPerformanceCounter();
        // Events and drawing get a turn at most every tenth of a second, as drawing each frame
        // would slow the catch-up down.
        if (now - lastLook < freq / 10) continue;
        lastLook = now;
        pump();
        retitle("Contrail replay: catching up " +
                std::to_string(launch.frame() * 100 / std::max<std::int64_t>(1, r.watchFrom)) +
                "%");
        if (window->seen()) window->draw(launch.engine().scene());
        window->present();
    }
    // `launch` owns the gate from its start (it gives it to the engine), and outlives this.
    sound->open();  // NOLINT(clang-analyzer-cplusplus.NewDelete)

    // Playing is paced by a backlog of game seconds still owed. At 60 frames a second and 2x, a
    // pass that took 1/60 s adds 1/30 s, which pays for two steps.
    const double step = 1.0 / kFramesPerSecond;
    double backlog = 0;
    // Read after the catch-up, so the time that took is not counted as time to play.
    Uint64 last = SDL_GetPerformanceCounter(), endedAt = 0;
    while (!quit) {
        pump();
        Uint64 now = SDL_GetPerformanceCounter();
        double elapsed = static_cast<double>(now - last) / static_cast<double>(freq);
        last = now;
        bool ended = launch.over();
        // While paused nothing is added, yet `last` has moved on above, so the pause is not made
        // up for afterwards.
        if (!paused && !ended) backlog += elapsed * speed;
        int steps = 0;
        // At most four steps per unit of speed in one pass, so a slow machine still gets to handle
        // events and draw.
        while (backlog >= step && steps < 4 * speed && launch.step()) {
            backlog -= step;
            ++steps;
        }
        // When the limit is hit the time owed beyond one step is dropped: the replay then runs
        // slower instead of falling further and further behind.
        if (steps == 4 * speed) backlog = std::min(backlog, step);
        // Zero stands for not ended yet, so the moment is noted once; the viewer closes three
        // seconds after it.
        if (launch.over() && !endedAt) endedAt = now;
        // The last frame stays a moment, then the viewer closes.
        if (endedAt && now - endedAt > 3 * freq) break;
        retitle(endedAt  ? std::string("Contrail replay: the end")
                : paused ? std::string("Contrail replay: paused (Space plays on)")
                         : "Contrail replay: " + std::to_string(speed) + "x");
        // Under a driver that shows nothing there is nothing to watch: the tape plays on.
        if (window->seen()) {
            window->draw(launch.engine().scene());
            // At the end the pause sign is shown too, as nothing moves any more.
            drawOverlay(window->sdlRenderer(), paused || endedAt, speed);
        }
        window->present();
    }
    return 0;
}

// Reads the file and hands over to the overload above, whose return codes it passes on; an
// unreadable file gives 2.
int watchReplay(const std::string& file, const WatchOptions& o, std::ostream& err) {
    std::string error;
    std::optional<Replay> r = loadReplay(file, error);
    if (!r) {
        err << "contrail: " << file << " is not a replay that can be played: " << error << "\n";
        return 2;
    }
    return watchReplay(*r, file, o, err);
}

}  // namespace contrail
