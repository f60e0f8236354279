// Menus by keyboard and gamepad: the arrow keys (a pad's d-pad) and Tab move a visible focus
// over the buttons a click could reach now (those of the modal panel on top, when one is up),
// Enter (a pad's A) presses the focused one, Esc or Backspace (a pad's B) goes back. The focus
// shows once a key is used and hides again when the pointer moves or presses.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/engine/shared_state.h"
#include "platform/ui/button.h"

namespace contrail {

class MenuKeys : public ComponentOf<MenuKeys> {
  public:
    std::function<bool()> active;        // when the keys work the menus; unset: always
    std::function<void()> back;          // Esc and Backspace; unset: nothing
    std::vector<std::string> preferred;  // where the focus lands first, by button name

    void update() override;
    Button* focus() const { return focus_.get(); }
    bool shown() const { return shown_; }

    // Every button of the game's style says so when it is pressed, however it was.
    static void pressed(Button& b) { lastPressed_ = b; }

    // The buttons the keys may reach now, in drawing order.
    static std::vector<Button*> reachable(const Scene& scene);
    // The nearest of `among` from `from` in a direction (dx, dy are -1, 0 or 1); `from` when
    // there is none that way.
    static Button* next(const std::vector<Button*>& among, Button* from, int dx, int dy);

  private:
    void setFocus(Button* b);
    // Where the focus was when a panel came up over it, newest last: it goes back there once
    // that button can be reached again.
    Button* returnTo(const std::vector<Button*>& among);
    std::vector<Ref<Button>> covered_;
    Ref<Button> focus_;
    bool shown_ = false;
    Vec3 lastPointer_{-1, -1, 0};
    static inline Ref<Button> lastPressed_;
    static inline SharedState::Reset resetShared{[] { lastPressed_ = {}; }};
};

}  // namespace contrail
