// The input system samples its source at the start of every frame; `Input` reads that sample.
#include "platform/services/input.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/shared_state.h"

namespace contrail {

namespace {
// Sensitivity is static, not part of an engine's input system, so a new engine alone would not
// bring it back to 1, the factor that leaves the drag axes unscaled.
SharedState::Reset resetSensitivity{[] { Input::setSensitivity(1); }};

// Drag axes read like a mouse axis: a tenth of the pixels moved, times the sensitivity.
constexpr float kAxisPerPixel = 0.1f;

// Gives -1 for a code outside the key arrays, so callers must test the result before they index
// with it.
int keyIndex(KeyCode k) {
    int i = static_cast<int>(k);
    return i >= 0 && i < kKeyCount ? i : -1;
}
bool validButton(int b) {
    return b >= 0 && b < kPointerButtons;
}
// Points at the live state, not a copy; null when no engine runs or it has no input system, which
// the readers below answer with zero, false or a default.
const InputState* sample() {
    InputSystem* s = InputSystem::current();
    return s ? &s->state() : nullptr;
}
}  // namespace

// --- InputState

void InputState::key(KeyCode k, bool down) {
    int i = keyIndex(k);
    if (i < 0) return;
    auto u = static_cast<std::size_t>(i);
    // Edges come from comparing with the old held value, so a repeated down adds none, and held
    // must be updated last. A press and release within one frame leave both edges set and held
    // false, so a quick tap still shows.
    if (down && !held[u]) wentDown[u] = true;
    if (!down && held[u]) wentUp[u] = true;
    held[u] = down;
}

void InputState::button(int b, bool down) {
    if (!validButton(b)) return;
    auto u = static_cast<std::size_t>(b);
    // Only button 0 keeps an ordered list of its changes, each with the pointer position at that
    // moment; a move must therefore arrive before the press it belongs to.
    if (down != buttonHeld[u] && b == 0) pointerEdges.push_back({down, pointer});
    if (down && !buttonHeld[u]) buttonDown[u] = true;
    if (!down && buttonHeld[u]) buttonUp[u] = true;
    buttonHeld[u] = down;
}

float InputState::onGrid(float pixels) {
    // Clamping lets a NaN through, so non-finite values are turned to 0 first. The rest lands on
    // the nearest multiple of 1/kGrid.
    if (!std::isfinite(pixels)) return 0;
    return std::round(std::clamp(pixels, -kMaxPixels, kMaxPixels) * kGrid) / kGrid;
}

void InputState::drag(float dxPixels) {
    // Drags within a frame add up; the sum is clamped again because several in-range moves can
    // together pass the limit.
    dragPixels = std::clamp(dragPixels + onGrid(dxPixels), -kMaxPixels, kMaxPixels);
}

void InputState::moveTo(float x, float y) {
    pointer = {onGrid(x), onGrid(y), 0};
}

// Held keys, held buttons and the pointer position stay, since they last across frames.
void InputState::clearEdges() {
    wentDown.fill(false);
    wentUp.fill(false);
    buttonDown.fill(false);
    buttonUp.fill(false);
    pointerEdges.clear();
    dragPixels = 0;
}

// --- ScriptedInput

void ScriptedInput::press(KeyCode k) {
    events_.push_back({Event::Kind::Key, static_cast<int>(k), true});
}
void ScriptedInput::release(KeyCode k) {
    events_.push_back({Event::Kind::Key, static_cast<int>(k), false});
}
void ScriptedInput::drag(float dxPixels) {
    events_.push_back({Event::Kind::Drag, 0, false, dxPixels});
}
void ScriptedInput::pointerDown(float x, float y) {
    // The move is queued first so that the press edge records the new position.
    moveTo(x, y);
    buttonDown(0);
}
void ScriptedInput::pointerUp() {
    buttonUp(0);
}
void ScriptedInput::moveTo(float x, float y) {
    events_.push_back({Event::Kind::Move, 0, false, x, y});
}
void ScriptedInput::buttonDown(int b) {
    events_.push_back({Event::Kind::Button, b, true});
}
void ScriptedInput::buttonUp(int b) {
    events_.push_back({Event::Kind::Button, b, false});
}

// Replays the queue in the order it was scripted, then empties it, so each event reaches one frame
// only.
void ScriptedInput::poll(InputState& state) {
    for (const Event& e : events_) {
        switch (e.kind) {
            case Event::Kind::Key:
                state.key(static_cast<KeyCode>(e.code), e.down);
                break;
            case Event::Kind::Button:
                state.button(e.code, e.down);
                break;
            case Event::Kind::Drag:
                state.drag(e.x);
                break;
            case Event::Kind::Move:
                state.moveTo(e.x, e.y);
                break;
        }
    }
    events_.clear();
}

// --- InputSystem

InputSystem::InputSystem() : InputSystem(std::make_shared<ScriptedInput>()) {}

InputSystem::InputSystem(std::shared_ptr<InputSource> source) : source_(std::move(source)) {
    state_.pointerEdges.reserve(8);  // a frame's first press allocates nothing
}

InputSystem* InputSystem::current() {
    Engine* e = Engine::currentOrNull();
    return e ? e->system<InputSystem>() : nullptr;
}

void InputSystem::setSource(std::shared_ptr<InputSource> source) {
    // Takes effect at the next frameBegin(); what is held in the state carries over. A null source
    // is allowed: nothing is polled.
    source_ = std::move(source);
}

void InputSystem::frameBegin() {
    // Clearing must come before polling, or the edges the source just reported would be lost.
    state_.clearEdges();
    if (source_) source_->poll(state_);
}

// --- Input

float Input::axis(std::string_view name) {
    const InputState* s = sample();
    if (!s) return 0;
    // With sensitivity 2, a drag of 30 pixels gives 30 * 0.1 * 2 = 6.
    if (name == "Mouse X") return s->dragPixels * kAxisPerPixel * sensitivity_;
    if (name != "Horizontal") return 0;
    auto held = [s](KeyCode k) { return s->held[static_cast<std::size_t>(keyIndex(k))]; };
    float right = held(KeyCode::Right) || held(KeyCode::D) ? 1.0f : 0.0f;
    float left = held(KeyCode::Left) || held(KeyCode::A) ? 1.0f : 0.0f;
    // Opposite keys held together cancel to 0.
    return right - left;
}

float Input::steerAxis() {
    // Equals what "Mouse X" reads for a drag of kSteerPixelsPerFrame pixels, so both follow the
    // sensitivity alike.
    return kSteerPixelsPerFrame * kAxisPerPixel * sensitivity_;
}

bool Input::keyHeld(KeyCode k) {
    const InputState* s = sample();
    int i = keyIndex(k);
    return s && i >= 0 && s->held[static_cast<std::size_t>(i)];
}
bool Input::keyPressed(KeyCode k) {
    const InputState* s = sample();
    int i = keyIndex(k);
    // Stays true for the whole frame, however often it is asked, until the next frameBegin().
    return s && i >= 0 && s->wentDown[static_cast<std::size_t>(i)];
}
bool Input::keyReleased(KeyCode k) {
    const InputState* s = sample();
    int i = keyIndex(k);
    return s && i >= 0 && s->wentUp[static_cast<std::size_t>(i)];
}
bool Input::pointerHeld(int b) {
    const InputState* s = sample();
    return s && validButton(b) && s->buttonHeld[static_cast<std::size_t>(b)];
}
bool Input::pointerPressed(int b) {
    const InputState* s = sample();
    return s && validButton(b) && s->buttonDown[static_cast<std::size_t>(b)];
}
bool Input::pointerReleased(int b) {
    const InputState* s = sample();
    return s && validButton(b) && s->buttonUp[static_cast<std::size_t>(b)];
}
Vec3 Input::pointerPosition() {
    const InputState* s = sample();
    return s ? s->pointer : Vec3{};
}
InputDevice Input::lastDevice() {
    InputSystem* system = InputSystem::current();
    return system && system->source() ? system->source()->lastDevice() : InputDevice::KeyboardMouse;
}

void Input::setSensitivity(float s) {
    // A NaN or infinity leaves the previous value in place; zero and negative values are accepted,
    // and a negative one reverses the drag axis.
    if (std::isfinite(s)) sensitivity_ = s;
}

}  // namespace contrail
