// `SdlInputSource`: the window's SDL events as the game's input: keys, the left mouse button or
// first finger as the primary pointer, and movement while pressed as the drag axis. Positions
// map onto the 1280x720 canvas letterboxed into the window, as the renderer draws it.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/services/input.h"

namespace contrail {

class SdlInputSource : public InputSource {
  public:
    // The window's size in pixels, to map mouse positions onto the 1280x720 canvas. Without it
    // the window of each event is asked.
    void setWindowSize(int width, int height);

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

    std::vector<SDL_Event> queued_;
    int width_ = 0, height_ = 0;
    SDL_FingerID primaryFinger_ = 0;
    bool fingerDown_ = false;
    float stickX_ = 0;  // -1..1, the left stick of the last gamepad that moved
    InputDevice lastDevice_ = InputDevice::KeyboardMouse;
    int stickY_ = 0;  // -1 up, 1 down, 0 near the middle: the menus' step
    std::vector<SDL_GameController*> pads_;
};

}  // namespace contrail
