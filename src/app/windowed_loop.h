// The loops that drive the engine: in a window at up to 60 frames a second, with as many fixed
// steps of game time a frame as real time asks for (StepBudget), or headless as fast as the machine
// goes; both can write a screenshot of one frame.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace contrail {

class Engine;
class GameWindow;

struct LoopOptions {
    double seconds = 0;          // frames to run, as seconds of 60 frames; 0: until quit
    std::string screenshotFile;  // empty: none
    double screenshotAt = -1;    // game time of the frame to write; below 0: the first frame
    bool headless = false;
    std::function<void()> onFocusLost;   // the window lost focus or the app went to the background
    std::function<void()> beforeFrame;   // called before each engine step (a player's input)
    std::function<void()> afterFrame;    // called after each engine step (the frame checks)
    std::function<void()> afterPresent;  // called after each present of the window (pacing)
};

// Opens a window and runs until `seconds` have been stepped or the game quits. A screenshot
// is written once, of the first frame drawn at or after game time `screenshotAt`; the game
// keeps running. Returns the exit code (1 when no window opens or the screenshot fails).
int runWindowed(Engine& engine, const LoopOptions& options);

// Steps without a window, as fast as it can, until `seconds` have been stepped or the game
// quits; with a screenshot and no `seconds`, it stops once the screenshot is written. Only the
// screenshot frame is drawn (offscreen video driver, software renderer).
int runHeadless(Engine& engine, const LoopOptions& options);

// The window for a headless run: never on a screen (the offscreen driver, whatever the
// environment says), drawn in software.
std::unique_ptr<GameWindow> openOffscreen(bool vsync);

}  // namespace contrail
