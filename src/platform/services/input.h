// The touch-input package: keys, the primary pointer and the horizontal drag axis "Mouse X",
// sampled once a frame from an input source (SDL events in the window, a script in tests).
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/math.h"

namespace contrail {

// clang-format off
enum class KeyCode {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Escape, Return, Tab, Backspace, Left, Right, Up, Down, LeftShift, F11,
    Count
};
// clang-format on
constexpr int kKeyCount = static_cast<int>(KeyCode::Count);
constexpr int kPointerButtons = 3;  // 0 primary (first touch or left mouse), 1 right, 2 middle

// The primary pointer going down or up, where it was then, in the order it happened.
struct PointerEdge {
    bool down = false;
    Vec3 at;
    bool operator==(const PointerEdge&) const = default;
};

// One frame's input. Held states carry over; edges and the drag last for the frame only.
// Positions and drags are kept on a grid of 1/8 canvas pixel (finer than any hand), so that a
// frame's input is a few small whole numbers: what a replay stores, exactly.
struct InputState {
    static constexpr float kGrid = 8;          // grid steps per canvas pixel
    static constexpr float kMaxPixels = 1e6f;  // positions and drags are clamped to +-this

    std::array<bool, kKeyCount> held{};
    std::array<bool, kKeyCount> wentDown{};
    std::array<bool, kKeyCount> wentUp{};
    std::array<bool, kPointerButtons> buttonHeld{};
    std::array<bool, kPointerButtons> buttonDown{};
    std::array<bool, kPointerButtons> buttonUp{};
    float dragPixels = 0;  // horizontal, canvas pixels, positive right
    Vec3 pointer;          // canvas pixels (x right, y down)
    // This frame's presses and releases of the primary pointer (button 0): where clicks land.
    std::vector<PointerEdge> pointerEdges;

    // What sources report. A press and a release in one frame give both edges.
    void key(KeyCode k, bool down);
    void button(int b, bool down);
    void drag(float dxPixels);
    void moveTo(float x, float y);
    void clearEdges();

    // A value on the grid (non-finite values read 0).
    static float onGrid(float pixels);
    bool operator==(const InputState&) const = default;
};

// What the player last played with: the on-screen hints name its controls.
enum class InputDevice { KeyboardMouse, Gamepad, Touch };

// Where input comes from. Polled once a frame, at the frame's start; it reports what happened
// since the last poll into `state`, whose edges and drag have just been cleared.
class InputSource {
  public:
    virtual ~InputSource() = default;
    virtual void poll(InputState& state) = 0;
    // The device of the last key, button, press or movement polled (keys and mouse for a
    // source that knows no other).
    virtual InputDevice lastDevice() const { return InputDevice::KeyboardMouse; }
};

// Tests and the autopilot: events queued now are applied, in order, at the next frame's sampling.
class ScriptedInput : public InputSource {
  public:
    void press(KeyCode k);
    void release(KeyCode k);
    void drag(float dxPixels);
    void pointerDown(float x, float y);  // moves the pointer there, then presses it
    void pointerUp();
    void moveTo(float x, float y);
    // Buttons other than the primary pointer.
    void buttonDown(int b);
    void buttonUp(int b);

    bool pending() const { return !events_.empty(); }
    void poll(InputState& state) override;

  private:
    struct Event {
        enum class Kind { Key, Button, Drag, Move } kind;
        int code = 0;
        bool down = false;
        float x = 0, y = 0;
    };
    std::deque<Event> events_;
};

class InputSystem : public EngineSystem {
  public:
    // With a script as the source, until another is set.
    InputSystem();
    explicit InputSystem(std::shared_ptr<InputSource> source);

    // The running engine's input system, or null.
    static InputSystem* current();

    void setSource(std::shared_ptr<InputSource> source);
    const std::shared_ptr<InputSource>& source() const { return source_; }
    // The source as a script (the default source is one), or null when it is something else.
    ScriptedInput* scripted() const { return dynamic_cast<ScriptedInput*>(source_.get()); }
    const InputState& state() const { return state_; }

    void frameBegin() override;

  private:
    std::shared_ptr<InputSource> source_;
    InputState state_;
};

// What behaviours read. With no input system installed nothing is pressed and axes read 0.
class Input {
  public:
    // The drag a held steering key or a gamepad's stick at full tilt stands for: a brisk one,
    // about a screen's width a second.
    static constexpr float kSteerPixelsPerFrame = 20;

    // "Mouse X": the pointer's or finger's horizontal movement this frame while pressed,
    // positive right, canvas pixels * 0.1 * sensitivity. "Horizontal": the steering keys held,
    // the right arrow or D 1, the left arrow or A -1, both or neither 0. Any other axis reads 0.
    static float axis(std::string_view name);
    // "Mouse X" of a drag of kSteerPixelsPerFrame.
    static float steerAxis();
    static bool keyHeld(KeyCode k);
    static bool keyPressed(KeyCode k);   // went down in this frame
    static bool keyReleased(KeyCode k);  // went up in this frame
    static bool pointerHeld(int b);
    static bool pointerPressed(int b);
    static bool pointerReleased(int b);
    static Vec3 pointerPosition();  // canvas pixels (x right, y down)
    static InputDevice lastDevice();
    static void setSensitivity(float s);
    static float sensitivity() { return sensitivity_; }

  private:
    static inline float sensitivity_ = 1;
};

}  // namespace contrail
