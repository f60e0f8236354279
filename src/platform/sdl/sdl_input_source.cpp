// SdlInputSource: SDL events queued by the window loop, turned into the frame's input.
#include "platform/sdl/sdl_input_source.h"

#include <algorithm>
#include <cmath>

#include "platform/sdl/canvas_mapping.h"

namespace contrail {

// Collects SDL events as they arrive and replays them onto an InputState once a frame. handleEvent
// queues keys, mouse, touch and pad input but opens or closes gamepads at once; poll then walks
// the queue in arrival order, so a press and release between two frames both get through. What
// must outlast one poll is held in members: the stick's position, the fingers on keys, the pointer
// finger and where it is pinned. Mouse and finger positions pass through the window size set here
// before they reach the state.
void SdlInputSource::setWindowSize(int width, int height) {
    width_ = width;
    height_ = height;
}

void SdlInputSource::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
        case SDL_CONTROLLERAXISMOTION:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            queued_.push_back(event);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // For an added pad, which is a device index, the form SDL_GameControllerOpen takes;
            // for a removed one it is an instance id, hence the different lookup below.
            if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which))
                pads_.push_back(pad);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (auto it = pads_.begin(); it != pads_.end(); ++it) {
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) ==
                    event.cdevice.which) {
                    SDL_GameControllerClose(*it);
                    // Erasing invalidates the iterator, so the loop has to be left right after
                    // this.
                    pads_.erase(it);
                    // An unplugged pad sends no event to centre its stick; without this reset poll
                    // would go on steering every frame.
                    stickX_ = 0;
                    break;
                }
            }
            break;
        default:
            break;
    }
}

SdlInputSource::~SdlInputSource() {
    releasePads();
}

// GameWindow calls this before it shuts the gamepad subsystem, and the destructor calls it again.
// Clearing the list makes the second call close nothing twice.
void SdlInputSource::releasePads() {
    for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
    pads_.clear();
    stickX_ = 0;
    stickY_ = 0;
}

KeyCode SdlInputSource::keyFor(SDL_GameControllerButton button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return KeyCode::P;
        case SDL_CONTROLLER_BUTTON_X:
        case SDL_CONTROLLER_BUTTON_B:
            return KeyCode::B;
        case SDL_CONTROLLER_BUTTON_START:
            return KeyCode::Escape;
        case SDL_CONTROLLER_BUTTON_Y:
        case SDL_CONTROLLER_BUTTON_BACK:
            return KeyCode::Space;
        default:
            return KeyCode::Count;
    }
}

// Works beside keyFor, not instead of it: poll sends the keys of both. A and B appear in both
// tables, the d-pad only in this one.
KeyCode SdlInputSource::menuKeyFor(SDL_GameControllerButton button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return KeyCode::Return;
        case SDL_CONTROLLER_BUTTON_B:
            return KeyCode::Backspace;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return KeyCode::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return KeyCode::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return KeyCode::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return KeyCode::Right;
        default:
            return KeyCode::Count;
    }
}

Vec3 SdlInputSource::toCanvas(std::uint32_t windowId, int x, int y) const {
    int w = width_, h = height_;
    if (w <= 0 || h <= 0) {
        if (SDL_Window* win = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(win, &w, &h);
    }
    // With no size from either source the position goes through unscaled.
    if (w <= 0 || h <= 0) return {static_cast<float>(x), static_cast<float>(y), 0};
    // The canvas is letterboxed into the window, as the renderer draws it.
    CanvasMapping m = CanvasMapping::fit(static_cast<float>(w), static_cast<float>(h));
    return {m.toCanvasX(static_cast<float>(x)), m.toCanvasY(static_cast<float>(y)), 0};
}

// SDL gives finger positions as fractions of the window, so they are turned into window pixels
// before the letterbox mapping. z counts the bars too: at a scale of 0.5, a window 800 wide
// measures 1600 canvas pixels.
Vec3 SdlInputSource::fingerToCanvas(std::uint32_t windowId, float x, float y) const {
    int w = width_, h = height_;
    if (w <= 0 || h <= 0) {
        if (SDL_Window* win = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(win, &w, &h);
    }
    // Treats the window as if it were the canvas: a finger at 0.5, 0.5 lands on 640, 360.
    if (w <= 0 || h <= 0) return {x * kCanvasWidth, y * kCanvasHeight, 0};
    CanvasMapping m = CanvasMapping::fit(static_cast<float>(w), static_cast<float>(h));
    return {m.toCanvasX(x * static_cast<float>(w)), m.toCanvasY(y * static_cast<float>(h)),
            m.scale > 0 ? static_cast<float>(w) / m.scale : kCanvasWidth};
}

void SdlInputSource::poll(InputState& state) {
    for (const SDL_Event& e : queued_) {
        // The device in hand: a stick resting in its dead zone does not count as a hand on it.
        if (e.type == SDL_CONTROLLERBUTTONDOWN ||
            (e.type == SDL_CONTROLLERAXISMOTION && std::abs(e.caxis.value) > 8000))
            lastDevice_ = InputDevice::Gamepad;
        else if (e.type == SDL_FINGERDOWN)
            lastDevice_ = InputDevice::Touch;
        else if (e.type == SDL_KEYDOWN ||
                 (e.type == SDL_MOUSEBUTTONDOWN && e.button.which != SDL_TOUCH_MOUSEID) ||
                 (e.type == SDL_MOUSEMOTION && e.motion.which != SDL_TOUCH_MOUSEID))
            lastDevice_ = InputDevice::KeyboardMouse;
        // The device was chosen above, before the skips below, so a repeating key still counts as
        // the keyboard in use.
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // A held key keeps sending key-down events; only the first is a press.
                if (e.key.repeat) break;
                KeyCode k = keyFor(e.key.keysym.sym);
                if (k != KeyCode::Count) state.key(k, e.type == SDL_KEYDOWN);
                break;
            }
            case SDL_MOUSEMOTION: {
                // Touches also arrive as mouse events; the finger events already count them.
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                // moveTo changes state.pointer, so the old position is kept to measure the drag
                // from.
                Vec3 before = state.pointer;
                Vec3 at = toCanvas(e.motion.windowID, e.motion.x, e.motion.y);
                state.moveTo(at.x, at.y);
                // Both on the grid, so a frame's drag is exactly how far the pointer went.
                if (e.motion.state != 0) state.drag(state.pointer.x - before.x);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                        : e.button.button == SDL_BUTTON_RIGHT  ? 1
                        : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                               : -1;
                if (b < 0) break;
                // The pointer moves before the press is recorded, so the click lands where it was
                // made. Right and middle clicks leave the pointer where it was.
                if (b == 0) {
                    Vec3 at = toCanvas(e.button.windowID, e.button.x, e.button.y);
                    state.moveTo(at.x, at.y);
                }
                state.button(b, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_FINGERDOWN:
                fingerDown(e.tfinger, state);
                break;
            case SDL_FINGERMOTION: {
                // Fingers holding a key never become the primary one, so they are ignored here
                // however far they slide.
                if (!fingerDown_ || e.tfinger.fingerId != primaryFinger_) break;
                if (pinned_) break;  // pressing a small button from its margin
                // z: the window's width in canvas pixels, for the normalised drag.
                Vec3 at = fingerToCanvas(e.tfinger.windowID, e.tfinger.x, e.tfinger.y);
                state.moveTo(at.x, at.y);
                // dx is a fraction of the window's width: 0.1 of a window 1600 canvas pixels wide
                // drags by 160.
                if (!onButton_) state.drag(e.tfinger.dx * at.z);
                break;
            }
            case SDL_FINGERUP:
                fingerUp(e.tfinger, state);
                break;
            case SDL_CONTROLLERAXISMOTION: {
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                    // Pushed well up or down, the stick steps the menus' focus once.
                    float v = static_cast<float>(e.caxis.value) / 32767.0f;
                    int dir = v < -0.6f ? -1 : v > 0.6f ? 1 : 0;
                    // Only a change of direction sends keys. A value of -20000 gives about -0.61
                    // and presses Up, -25000 adds nothing, and -10000, about -0.31, releases it.
                    // On a jump from up to down the old key is released before the new one is
                    // pressed.
                    if (dir != stickY_) {
                        if (stickY_ != 0)
                            state.key(stickY_ < 0 ? KeyCode::Up : KeyCode::Down, false);
                        if (dir != 0) state.key(dir < 0 ? KeyCode::Up : KeyCode::Down, true);
                        stickY_ = dir;
                    }
                    break;
                }
                if (e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX) break;
                float v = static_cast<float>(e.caxis.value) / 32767.0f;
                // The clamp matters at the far left, where -32768 / 32767 falls just below -1. The
                // dead zone ends near 4915, under the 8000 asked for above, so a slight tilt
                // steers without making the gamepad the last device.
                stickX_ = std::fabs(v) < 0.15f ? 0 : std::clamp(v, -1.0f, 1.0f);  // dead zone
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                auto button = static_cast<SDL_GameControllerButton>(e.cbutton.button);
                bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
                // One button may send two keys: A gives P here and Return below.
                KeyCode k = keyFor(button);
                if (k != KeyCode::Count) state.key(k, down);
                // The menus' keys as well: A presses, B goes back, the d-pad moves the focus.
                KeyCode menu = menuKeyFor(button);
                if (menu != KeyCode::Count) state.key(menu, down);
                break;
            }
            default:
                break;
        }
    }
    // stickX_ outlives the queue because SDL reports an axis only when it changes; a stick held
    // still sends nothing more.
    queued_.clear();
    // A stick held over steers every frame, as a drag would.
    if (stickX_ != 0) state.drag(stickX_ * kStickPixelsPerFrame);
}

// Widens each side on its own about the same middle, and never shrinks a place. With no window
// size or no scale the rectangle comes back as drawn, which also keeps the division below from
// zero.
Rect SdlInputSource::touchRect(const Rect& drawn, int windowWidth, int windowHeight) {
    if (windowWidth <= 0 || windowHeight <= 0) return drawn;
    CanvasMapping m =
        CanvasMapping::fit(static_cast<float>(windowWidth), static_cast<float>(windowHeight));
    if (m.scale <= 0) return drawn;
    const float least = kTouchTarget / m.scale;  // canvas pixels
    Rect r = drawn;
    // At a scale of 0.5 the least is 88 canvas pixels: a place at x 100, 40 wide, moves to x 76
    // and becomes 88 wide.
    if (r.width < least) {
        r.x -= (least - r.width) / 2;
        r.width = least;
    }
    if (r.height < least) {
        r.y -= (least - r.height) / 2;
        r.height = least;
    }
    return r;
}

// Keys are tried before buttons, margins included, so a finger in a key's margin holds the key
// even where a button is drawn.
void SdlInputSource::fingerDown(const SDL_TouchFingerEvent& f, InputState& state) {
    Vec3 at = fingerToCanvas(f.windowID, f.x, f.y);
    // Kept for the whole call, since landsOn returns pointers into it. With no callback set the
    // list is empty and a finger can only be the pointer.
    std::vector<TouchPlace> places;
    if (touchPlaces_) places = touchPlaces_();
    // Where a finger lands: on a place as drawn, else the nearest whose margin holds it.
    auto landsOn = [&](bool keys) -> const TouchPlace* {
        const TouchPlace* best = nullptr;
        float bestDistance = 0;
        for (const TouchPlace& p : places) {
            if ((p.key != KeyCode::Count) != keys) continue;
            // A place hit as drawn wins at once, even over a margin match found earlier in the
            // list.
            if (p.rect.contains(at.x, at.y)) return &p;
            if (!touchRect(p.rect, width_, height_).contains(at.x, at.y)) continue;
            float dx = at.x - (p.rect.x + p.rect.width / 2);
            float dy = at.y - (p.rect.y + p.rect.height / 2);
            // The squared distance is enough to compare; on a tie the earlier place stays.
            float d = dx * dx + dy * dy;
            if (!best || d < bestDistance) {
                best = &p;
                bestDistance = d;
            }
        }
        return best;
    };
    if (const TouchPlace* key = landsOn(true)) {
        // The key is remembered by finger, so lifting releases the same key wherever the finger
        // has slid or whatever the screen now shows.
        keyFingers_[f.fingerId] = key->key;
        state.key(key->key, true);
        return;
    }
    if (fingerDown_) return;  // only the first finger elsewhere is the pointer
    fingerDown_ = true;
    primaryFinger_ = f.fingerId;
    // fingerUp leaves these two as they were, so each new pointer finger clears them.
    onButton_ = false;
    pinned_.reset();
    if (const TouchPlace* button = landsOn(false)) {
        onButton_ = true;
        if (!button->rect.contains(at.x, at.y))
            pinned_ = Vec3{button->rect.x + button->rect.width / 2,
                           button->rect.y + button->rect.height / 2, 0};
    }
    if (pinned_) at = *pinned_;
    state.moveTo(at.x, at.y);
    state.button(0, true);
}

void SdlInputSource::fingerUp(const SDL_TouchFingerEvent& f, InputState& state) {
    if (auto it = keyFingers_.find(f.fingerId); it != keyFingers_.end()) {
        KeyCode key = it->second;
        // Erased before the scan below, or this finger would count as still holding the key.
        keyFingers_.erase(it);
        // Two fingers on one button: the key is up when the last of them lifts.
        bool stillHeld = false;
        for (const auto& [finger, k] : keyFingers_) stillHeld = stillHeld || k == key;
        if (!stillHeld) state.key(key, false);
        return;
    }
    // When the pointer finger lifts, another already down does not take over; the next one to land
    // does.
    if (!fingerDown_ || f.fingerId != primaryFinger_) return;
    fingerDown_ = false;
    // A pinned press is released at the same middle, so both halves of the click fall on the
    // button.
    Vec3 at = pinned_ ? *pinned_ : fingerToCanvas(f.windowID, f.x, f.y);
    state.moveTo(at.x, at.y);
    state.button(0, false);
}

// Letters and digits are found by offset, so KeyCode must keep A to Z and Alpha0 to Alpha9 in
// unbroken order: SDLK_c is 2 past SDLK_a and gives A + 2.
KeyCode SdlInputSource::keyFor(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
    switch (key) {
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_ESCAPE:
            return KeyCode::Escape;
        case SDLK_RETURN:
            return KeyCode::Return;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_LEFT:
            return KeyCode::Left;
        case SDLK_RIGHT:
            return KeyCode::Right;
        case SDLK_UP:
            return KeyCode::Up;
        case SDLK_DOWN:
            return KeyCode::Down;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        // GameWindow also toggles fullscreen on this key, after queuing the event here.
        case SDLK_F11:
            return KeyCode::F11;
        default:
            // poll drops keys that map to Count, the right shift among them.
            return KeyCode::Count;
    }
}

}  // namespace contrail
