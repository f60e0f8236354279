// Scripted players: they play the real scenes from launch as people would, through the input
// layer only: keys and drags go to the scripted input source, and buttons are pressed by
// clicking where they are drawn. Each has its own seeded generator, so a player and a seed
// always play the same game.
//   autopilot  steers clear of obstacles and towards fuel, holds fire, boosts now and then
//   idle       presses only what starts, restarts and revives; never steers or fires
//   random     random drags, fire, boost, pause and resume, and clicks anywhere
//   menu       visits every screen and presses every button at least once
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "content/run_report.h"
#include "platform/engine/engine.h"
#include "platform/services/input.h"
#include "platform/ui/button.h"

namespace contrail {

// A button as a player sees it: drawn, enabled and interactable.
struct VisibleButton {
    Ref<Button> button;
    std::string name;
    std::string key;  // scene and object path: "GamePlay:RunOverPanel/RestartButton"
    Rect rect;
};

// A player's hands on the scripted input: one step a frame, so a click is the pointer going
// down on one frame and up on the next, and a held pointer is lifted before a click.
class Hands {
  public:
    explicit Hands(ScriptedInput& input) : input_(input) {}

    void click(float x, float y);
    void tap(KeyCode key);  // down this frame, up the next
    void hold(KeyCode key);
    void release(KeyCode key);
    bool holding(KeyCode key) const { return held_.count(key) > 0; }
    // The pointer held down (a finger on the screen) and dragged.
    void touch(float x, float y);
    void drag(float dxPixels);
    void lift();
    bool touching() const { return touching_; }
    // Steps still queued: a click under way.
    bool busy() const { return !steps_.empty(); }
    // Lets go of everything held.
    void letGo();

    // Before each engine step: the next queued step goes to the input source.
    void beforeFrame();

  private:
    struct Step {
        enum class Kind { Down, Up, KeyDown, KeyUp } kind;
        float x = 0, y = 0;
        KeyCode key = KeyCode::Count;
    };
    ScriptedInput& input_;
    std::deque<Step> steps_;
    std::set<KeyCode> held_;
    bool touching_ = false;
};

// What a player may look at: the screen's buttons and panels, and the run as the HUD tells it.
class Screen {
  public:
    explicit Screen(Engine& engine) : engine_(engine) {}
    const std::vector<VisibleButton>& buttons();  // in drawing order
    const VisibleButton* find(std::string_view name);
    // Rectangles of the panels and pictures on show (for clicks around them).
    const std::vector<Rect>& panels();
    RunSnapshot run() const { return snapshotRun(); }
    Engine& engine() { return engine_; }
    const std::string& sceneName() const;
    // Forget what was seen (after a frame).
    void refresh() { fresh_ = false; }

  private:
    void look();
    Engine& engine_;
    bool fresh_ = false;
    std::vector<VisibleButton> buttons_;
    std::vector<Rect> panels_;
};

class Player {
  public:
    explicit Player(std::uint64_t seed, std::string_view name);
    virtual ~Player() = default;
    const std::string& name() const { return name_; }

    // A new launch of the program: whatever was held is gone with the old process.
    virtual void launched(Engine& engine, ScriptedInput& input);
    // Before each engine step: looks at the screen and moves its hands.
    void beforeFrame();
    // True when the player has played what it came for (one run, without --seconds).
    virtual bool finished() const { return false; }
    // Buttons seen but never pressed (the menu player's coverage); empty for the others.
    virtual std::vector<std::string> missed() const { return {}; }
    // With a time limit the players play run after run; without, they stop after the first.
    bool keepPlaying = true;

  protected:
    virtual void play() = 0;
    bool clickButton(std::string_view name);  // at the middle of the named visible button
    void clickAt(const VisibleButton& b);
    // The frames this player has spent on what it is looking at now.
    std::int64_t frame() const { return frame_; }
    int uniform(int lo, int hiInclusive);
    float uniform(float lo, float hi);
    bool chance(float p);

    std::unique_ptr<Hands> hands_;
    std::unique_ptr<Screen> screen_;
    std::mt19937_64 rng_;
    std::int64_t frame_ = 0;
    // Whether the first run's end has been seen (for players that stop after one run).
    bool runEnded_ = false;

  private:
    std::string name_;
};

// The names `--player` takes.
const std::vector<std::string>& playerNames();
// Null for an unknown name.
std::unique_ptr<Player> makePlayer(std::string_view name, std::uint64_t seed);

}  // namespace contrail
