// The players' hands and eyes, and the idle, random and menu players.
#include "app/players.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/autopilot.h"
#include "app/play_state.h"
#include "platform/engine/scene.h"
#include "platform/ui/image.h"

namespace contrail {

namespace {
constexpr float kCanvasWidth = 1280;
constexpr float kCanvasHeight = 720;

Vec3 middle(const Rect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2, 0};
}
}  // namespace

// --- Hands -----------------------------------------------------------------------------------

void Hands::click(float x, float y) {
    if (touching_) steps_.push_back({Step::Kind::Up});
    touching_ = false;
    steps_.push_back({Step::Kind::Down, x, y});
    steps_.push_back({Step::Kind::Up});
}

void Hands::tap(KeyCode key) {
    if (held_.count(key)) return;
    input_.press(key);
    steps_.push_back({Step::Kind::KeyUp, 0, 0, key});
}

void Hands::hold(KeyCode key) {
    if (held_.insert(key).second) input_.press(key);
}

void Hands::release(KeyCode key) {
    if (held_.erase(key)) input_.release(key);
}

void Hands::touch(float x, float y) {
    if (touching_) return;
    input_.pointerDown(x, y);
    touching_ = true;
}

void Hands::drag(float dxPixels) {
    input_.drag(dxPixels);
}

void Hands::lift() {
    if (!touching_) return;
    input_.pointerUp();
    touching_ = false;
}

void Hands::letGo() {
    lift();
    for (KeyCode k : std::set<KeyCode>(held_)) release(k);
}

void Hands::beforeFrame() {
    if (steps_.empty()) return;
    Step s = steps_.front();
    steps_.pop_front();
    switch (s.kind) {
        case Step::Kind::Down:
            input_.pointerDown(s.x, s.y);
            break;
        case Step::Kind::Up:
            input_.pointerUp();
            break;
        case Step::Kind::KeyDown:
            input_.press(s.key);
            break;
        case Step::Kind::KeyUp:
            input_.release(s.key);
            // A key tapped with a click under way must not hold the click up.
            beforeFrame();
            break;
    }
}

// --- Screen ----------------------------------------------------------------------------------

const std::string& Screen::sceneName() const {
    return engine_.scene().name();
}

void Screen::look() {
    buttons_.clear();
    panels_.clear();
    const Scene& scene = engine_.scene();
    // What is drawn, in drawing order, so that a button under a later picture (a panel, a
    // full-screen ad) counts as hidden, as it is to a person.
    struct Drawn {
        const SceneObject* object;
        Rect rect;
    };
    std::vector<Drawn> cover;
    std::vector<std::pair<VisibleButton, std::size_t>> candidates;
    scene.forEachObject([&](SceneObject& o) {
        if (!o.activeInHierarchy() || o.destroyRequested()) return;
        for (Button* b : o.getComponents<Button>()) {
            if (!b->isActiveAndEnabled()) continue;
            if (b->interactable)
                candidates.push_back(
                    {{*b, o.name(), scene.name() + ":" + objectPath(o), b->rect}, cover.size()});
            cover.push_back({&o, b->rect});
        }
        if (auto image = o.getComponent<Image>()) {
            const Rect& r = image->rect;
            if (!image->isActiveAndEnabled()) return;
            if (image->color.a >= 0.5f) cover.push_back({&o, r});
            if (r.width * r.height >= 2000) panels_.push_back(r);
        }
    });
    for (auto& [button, drawnAt] : candidates) {
        const SceneObject& own = button.button->object();
        Vec3 m = middle(button.rect);
        bool hidden = false;
        for (std::size_t j = drawnAt + 1; j < cover.size() && !hidden; ++j)
            hidden = cover[j].object != &own && !cover[j].object->isDescendantOf(own) &&
                     cover[j].rect.contains(m.x, m.y);
        if (!hidden) buttons_.push_back(std::move(button));
    }
    fresh_ = true;
}

const std::vector<VisibleButton>& Screen::buttons() {
    if (!fresh_) look();
    return buttons_;
}

const std::vector<Rect>& Screen::panels() {
    if (!fresh_) look();
    return panels_;
}

const VisibleButton* Screen::find(std::string_view name) {
    for (const VisibleButton& b : buttons())
        if (b.name == name) return &b;
    return nullptr;
}

// --- Player ----------------------------------------------------------------------------------

namespace {
std::uint64_t mix(std::uint64_t seed, std::string_view name) {
    // FNV-1a over the name, so each player draws its own numbers from the same seed.
    std::uint64_t h = 1469598103934665603ull;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return seed ^ h;
}
}  // namespace

Player::Player(std::uint64_t seed, std::string_view name) : rng_(mix(seed, name)), name_(name) {}

void Player::launched(Engine& engine, ScriptedInput& input) {
    hands_ = std::make_unique<Hands>(input);
    screen_ = std::make_unique<Screen>(engine);
}

void Player::beforeFrame() {
    ++frame_;
    screen_->refresh();
    play();
    hands_->beforeFrame();
}

void Player::clickAt(const VisibleButton& b) {
    Vec3 m = middle(b.rect);
    hands_->click(m.x, m.y);
}

bool Player::clickButton(std::string_view name) {
    if (hands_->busy()) return false;
    const VisibleButton* b = screen_->find(name);
    if (!b) return false;
    clickAt(*b);
    return true;
}

int Player::uniform(int lo, int hiInclusive) {
    return std::uniform_int_distribution<int>(lo, hiInclusive)(rng_);
}

float Player::uniform(float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng_);
}

bool Player::chance(float p) {
    return uniform(0.0f, 1.0f) < p;
}

namespace {

// What the screen is about, for players that take a moment to read each new one.
std::string screenKey(Screen& screen) {
    RunSnapshot r = screen.run();
    std::string k = screen.sceneName();
    if (r.present)
        k += std::string(r.started ? "S" : "s") + (r.over ? "O" : "o") +
             (r.reviveOffer ? "R" : "r") + (r.paused ? "P" : "p");
    for (const VisibleButton& b : screen.buttons()) k += "|" + b.key;
    return k;
}

// --- The idle player -------------------------------------------------------------------------

class IdlePlayer : public Player {
  public:
    explicit IdlePlayer(std::uint64_t seed) : Player(seed, "idle") {}
    bool finished() const override { return !keepPlaying && runEnded_ && frame_ >= doneAt_; }

  protected:
    void play() override {
        if (hands_->busy()) return;
        RunSnapshot run = screen_->run();
        if (run.present && run.started && !run.over && !run.reviveOffer && !run.paused)
            return;  // flying on
        if (!run.present && !screen_->find("ConsentAgree") && !screen_->find("YesButton") &&
            !screen_->find("PlayButton"))
            return;  // nothing to press (splash, loading)
        // A moment to read a new screen, as a person would.
        std::string key = screenKey(*screen_);
        if (key != key_) {
            key_ = key;
            readUntil_ = frame_ + uniform(20, 70);
        }
        if (frame_ < readUntil_) return;
        readUntil_ = frame_ + uniform(40, 90);  // and a while before pressing again
        if (!run.present) {
            for (const char* step : {"ConsentAgree", "YesButton", "PlayButton"})
                if (clickButton(step)) return;
            return;
        }
        if (!run.started) {
            clickButton("StartButton");
            return;
        }
        if (run.paused) {
            clickButton("ResumeButton");
            return;
        }
        if (run.over && !runEnded_) {
            runEnded_ = true;
            doneAt_ = frame_ + 60;
        }
        // The revive offer first; once it is gone, the run-over panel's restart.
        if (clickButton("VideoButton")) return;
        if (run.over && keepPlaying) clickButton("RestartButton");
    }

  private:
    std::string key_;
    std::int64_t readUntil_ = 0;
    std::int64_t doneAt_ = 0;
};

// --- The random player -----------------------------------------------------------------------

class RandomPlayer : public Player {
  public:
    explicit RandomPlayer(std::uint64_t seed) : Player(seed, "random") {}
    bool finished() const override { return !keepPlaying && runEnded_ && frame_ >= doneAt_; }

  protected:
    void play() override {
        RunSnapshot run = screen_->run();
        if (run.over && !runEnded_) {
            runEnded_ = true;
            doneAt_ = frame_ + 120;
        }
        if (hands_->busy()) return;
        if (dragFrames_ > 0) {
            --dragFrames_;
            hands_->drag(dragSpeed_ + uniform(-6.0f, 6.0f));
            if (dragFrames_ == 0) hands_->lift();
            return;
        }
        bool inFlight = run.present && run.started && !run.over && !run.paused;
        if (inFlight && chance(0.03f)) {
            // A finger anywhere, dragged left or right for a moment.
            hands_->touch(uniform(0.0f, kCanvasWidth), uniform(0.0f, kCanvasHeight));
            dragFrames_ = uniform(5, 90);
            dragSpeed_ = uniform(-30.0f, 30.0f);
            return;
        }
        if (chance(0.008f)) {
            if (hands_->holding(KeyCode::P))
                hands_->release(KeyCode::P);
            else
                hands_->hold(KeyCode::P);
        }
        if (chance(0.004f)) hands_->tap(KeyCode::B);
        if (chance(run.paused ? 0.02f : 0.003f)) hands_->tap(KeyCode::Escape);
        if (chance(0.002f)) hands_->tap(KeyCode::Space);
        // Clicks: more of them where there is something to press than in flight.
        if (chance(inFlight ? 0.01f : 0.04f)) randomClick();
    }

  private:
    void randomClick() {
        const auto& buttons = screen_->buttons();
        const auto& panels = screen_->panels();
        float roll = uniform(0.0f, 1.0f);
        if (roll < 0.45f && !buttons.empty()) {
            // On a button, anywhere on it.
            const Rect& r =
                buttons[static_cast<std::size_t>(uniform(0, static_cast<int>(buttons.size()) - 1))]
                    .rect;
            hands_->click(uniform(r.x, r.x + r.width - 1), uniform(r.y, r.y + r.height - 1));
        } else if (roll < 0.75f && (!buttons.empty() || !panels.empty())) {
            // Just around a button or a panel: on its edge or a little outside.
            std::vector<Rect> all;
            for (const auto& b : buttons) all.push_back(b.rect);
            all.insert(all.end(), panels.begin(), panels.end());
            const Rect& r =
                all[static_cast<std::size_t>(uniform(0, static_cast<int>(all.size()) - 1))];
            float x = uniform(r.x - 30, r.x + r.width + 30);
            float y = uniform(0, 1) ? r.y + uniform(-30.0f, 8.0f)
                                    : r.y + r.height + uniform(-8.0f, 30.0f);
            hands_->click(std::clamp(x, 0.0f, kCanvasWidth - 1),
                          std::clamp(y, 0.0f, kCanvasHeight - 1));
        } else {
            hands_->click(uniform(0.0f, kCanvasWidth - 1), uniform(0.0f, kCanvasHeight - 1));
        }
    }

    int dragFrames_ = 0;
    float dragSpeed_ = 0;
    std::int64_t doneAt_ = 0;
};

// --- The menu player -------------------------------------------------------------------------

// Presses every button it meets, each once (the switches twice, so they end as they began),
// reading each screen for a moment first. It lets the first run end by itself, to meet the
// run-over and revive panels, and comes back to the pause panel until all of it is pressed.
// Quitting is kept for last; the consent panel's NO quits too, but the question comes back at
// the next launch, so that one is pressed when it is met.
class MenuPlayer : public Player {
  public:
    explicit MenuPlayer(std::uint64_t seed) : Player(seed, "menu") {}

    bool finished() const override { return !keepPlaying && allDone_; }
    std::vector<std::string> missed() const override {
        std::vector<std::string> out;
        for (const auto& key : seen_)
            if (!presses_.count(key) && !coveredByAlternative(key)) out.push_back(key);
        return out;
    }

  protected:
    void play() override {
        if (hands_->busy()) return;
        RunSnapshot run = screen_->run();
        if (run.over) sawRunOver_ = true;
        // In flight, with only the run's end to wait for, a look twice a second will do.
        bool waiting = run.present && run.started && !run.over && !run.reviveOffer && !run.paused &&
                       (!sawRunOver_ || !pausePanelLeft());
        if (waiting && frame_ % 30 != 0) return;
        std::string key = screenKey(*screen_);
        if (key != key_) {
            key_ = key;
            readUntil_ = frame_ + uniform(15, 45);
        }
        if (frame_ < readUntil_) return;
        // What a person would press: the panel on top when one is up, else the screen.
        std::vector<const VisibleButton*> buttons;
        const char* only = nullptr;
        for (const auto& b : screen_->buttons())
            if (b.key.find("SdkConsent/") != std::string::npos) only = "SdkConsent/";
        if (!only)
            for (const auto& b : screen_->buttons())
                if (b.key.find("SettingsPanel/") != std::string::npos) only = "SettingsPanel/";
        if (!only)
            for (const auto& b : screen_->buttons())
                if (b.key.find("StatsPanel/") != std::string::npos) only = "StatsPanel/";
        if (!only && run.paused) only = "PausePanel/";
        if (!only && run.reviveOffer) only = "RevivePanel/";
        if (!only && run.over) only = "RunOverPanel/";
        for (const auto& b : screen_->buttons())
            if (!only || b.key.find(only) != std::string::npos) buttons.push_back(&b);
        for (const auto* b : buttons) seen_.insert(b->key);
        bool inFlight = run.present && run.started && !run.over && !run.reviveOffer && !run.paused;

        // Something not yet pressed (or a switch pressed once): what stays on this screen
        // first, then the consent panel's NO, then the ways on; quitting waits.
        const VisibleButton* pick = nullptr;
        int rank = 3;
        for (const auto* b : buttons) {
            int n = presses_.count(b->key) ? presses_[b->key] : 0;
            if (b->name == "QuitButton" || coveredByAlternative(b->key)) continue;
            if (n == 0 || (isSwitch(b->name) && n == 1)) {
                int r = b->name == "NoButton" ? 1 : leavesTheScreen(b->name) ? 2 : 0;
                if (r < rank) {
                    rank = r;
                    pick = b;
                }
            }
        }
        if (!pick && inFlight) {
            // Let the first run end; after that, back to the pause panel while some of it is
            // still to press.
            if (!sawRunOver_ || !pausePanelLeft()) return;
            pick = screen_->find("PauseButton");
        }
        if (!pick) {
            // Everything here is pressed: quit once everything met is, else move on by the
            // button pressed least.
            std::vector<std::string> left = missed();
            allDone_ = left.empty() ||
                       (left.size() == 1 && left[0].find("QuitButton") != std::string::npos);
            if (allDone_ && !keepPlaying) return;
            int least = INT32_MAX;
            for (const auto* b : buttons) {
                if (b->name == "QuitButton" && (!allDone_ || presses_.count(b->key))) continue;
                int n = presses_.count(b->key) ? presses_[b->key] : 0;
                if (n < least) {
                    least = n;
                    pick = b;
                }
            }
        }
        if (!pick) return;
        ++presses_[pick->key];
        clickAt(*pick);
        readUntil_ = frame_ + uniform(15, 45);
    }

  private:
    static bool leavesTheScreen(const std::string& name) {
        for (const char* n :
             {"YesButton", "PlayButton", "StartButton", "PlanesButton", "RestartButton",
              "MenuButton", "BackButton", "ResumeButton", "VideoButton", "ConsentAgree",
              "ConsentDecline", "PauseButton", "SettingsButton", "StatsButton"})
            if (name == n) return true;
        return false;
    }
    static bool isSwitch(const std::string& name) {
        // Pressed twice, to leave them as they were.
        return name == "Music" || name == "Sound" || name == "Vibration" || name == "FullScreen" ||
               name == "ReducedMotion" || name == "Ghost" || name == "ColourSafe" ||
               name == "HighContrastHud";
    }
    // The consent dialog asks once: either answer covers both.
    bool coveredByAlternative(const std::string& key) const {
        for (const char* a : {"SdkConsent/ConsentAgree", "SdkConsent/ConsentDecline"}) {
            if (key.find(a) == std::string::npos) continue;
            for (const auto& [k, n] : presses_)
                if (k != key && (k.find("SdkConsent/ConsentAgree") != std::string::npos ||
                                 k.find("SdkConsent/ConsentDecline") != std::string::npos))
                    return true;
        }
        return false;
    }
    bool pausePanelLeft() const {
        for (const char* b :
             {"GamePlay:PausePanel/ResumeButton", "GamePlay:PausePanel/RestartButton",
              "GamePlay:PausePanel/MenuButton", "GamePlay:PausePanel/SettingsButton",
              "GamePlay:SettingsPanel/BackButton"})
            if (!presses_.count(b)) return true;
        return false;
    }

    std::string key_;
    std::int64_t readUntil_ = 0;
    std::set<std::string> seen_;
    std::map<std::string, int> presses_;
    bool sawRunOver_ = false;
    bool allDone_ = false;
};

}  // namespace

const std::vector<std::string>& playerNames() {
    static const std::vector<std::string> names{"autopilot", "idle", "random", "menu"};
    return names;
}

std::unique_ptr<Player> makePlayer(std::string_view name, std::uint64_t seed) {
    if (name == "autopilot") return std::make_unique<Autopilot>(seed);
    if (name == "idle") return std::make_unique<IdlePlayer>(seed);
    if (name == "random") return std::make_unique<RandomPlayer>(seed);
    if (name == "menu") return std::make_unique<MenuPlayer>(seed);
    return nullptr;
}

}  // namespace contrail
