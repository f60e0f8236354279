// `SdlInputSource`: the window's SDL events as the game's input: keys, the left mouse button or
// first finger as the primary pointer, and movement while pressed as the drag axis. Positions
// map onto the 1280x720 canvas letterboxed into the window, as the renderer draws it.
#pragma once

#include <SDL.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/services/input.h"

namespace contrail {

class SdlInputSource : public InputSource {
  public:
    // The window's size in pixels, to map mouse positions onto the 1280x720 canvas. Without it
    // the window of each event is asked.
    void setWindowSize(int width, int height);

    // What a finger can press, asked for each finger that goes down: the buttons on screen,
    // some of them holding a key instead (the fire and boost buttons in flight).
    //  - A finger that lands on a key's place holds the key until it lifts, and never points
    //    or steers; the pointer is the first finger elsewhere. So one finger steers while
    //    another fires.
    //  - A pointer finger that lands on a button does not steer.
    //  - Each place reaches at least kTouchTarget CSS pixels each way about its middle (the
    //    window's size is in CSS pixels in a browser): a finger that lands in that margin of a
    //    small button presses it, as if at its middle, and stays there until it lifts.
    struct TouchPlace {
        Rect rect;                     // canvas pixels, as drawn
        KeyCode key = KeyCode::Count;  // Count: a button the pointer presses
    };
    static constexpr float kTouchTarget = 44;
    void setTouchPlaces(std::function<std::vector<TouchPlace>()> places) {
        touchPlaces_ = std::move(places);
    }
    // A place's rectangle as a finger reaches it in a window of that many pixels.
    static Rect touchRect(const Rect& drawn, int windowWidth, int windowHeight);

    // The window loop hands every event it polls here; they are applied at the next sampling.
    void handleEvent(const SDL_Event& event);
    void poll(InputState& state) override;
    InputDevice lastDevice() const override { return lastDevice_; }

    // The key an SDL key stands for, or Count when the game has none for it.
    static KeyCode keyFor(SDL_Keycode key);
    // The key a gamepad button stands for: A or the right shoulder fires (P), X or B boosts
    // (B), Start pauses (Escape), Y or Back starts (Space); Count for the rest.
    static KeyCode keyFor(SDL_GameControllerButton button);
    // A pad's button as a key of the menus as well (A is Enter, B Backspace, the d-pad the
    // arrows); Count when it has none.
    static KeyCode menuKeyFor(SDL_GameControllerButton button);

    SdlInputSource() = default;
    ~SdlInputSource() override;
    SdlInputSource(const SdlInputSource&) = delete;
    SdlInputSource& operator=(const SdlInputSource&) = delete;

    // Closes the gamepads opened so far (before the gamepad subsystem goes).
    void releasePads();

    // Drag pixels a frame at full deflection of a gamepad's left stick.
    static constexpr float kStickPixelsPerFrame = Input::kSteerPixelsPerFrame;

  private:
    Vec3 toCanvas(std::uint32_t windowId, int x, int y) const;
    // A finger's normalised window position on the canvas; z is the window's width in canvas
    // pixels (what a drag across the whole window measures).
    Vec3 fingerToCanvas(std::uint32_t windowId, float x, float y) const;

    void fingerDown(const SDL_TouchFingerEvent& f, InputState& state);
    void fingerUp(const SDL_TouchFingerEvent& f, InputState& state);

    std::vector<SDL_Event> queued_;
    std::function<std::vector<TouchPlace>()> touchPlaces_;
    std::map<SDL_FingerID, KeyCode> keyFingers_;  // fingers down on a touch key
    bool onButton_ = false;       // the pointer finger went down on a button: no steering
    std::optional<Vec3> pinned_;  // where it pressed, when that was a button's margin
    int width_ = 0, height_ = 0;
    SDL_FingerID primaryFinger_ = 0;
    bool fingerDown_ = false;
    float stickX_ = 0;  // -1..1, the left stick of the last gamepad that moved
    InputDevice lastDevice_ = InputDevice::KeyboardMouse;
    int stickY_ = 0;  // -1 up, 1 down, 0 near the middle: the menus' step
    std::vector<SDL_GameController*> pads_;
};

}  // namespace contrail
