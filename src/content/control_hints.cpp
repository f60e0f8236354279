// Control hints: the words for the device in hand.
#include "content/control_hints.h"

namespace contrail {

// The labels are rewritten only when the device differs from the one last shown. shown_ starts
// empty, so the first update writes them whatever the device is. A hint added after that keeps its
// first words until the device next changes.
void ControlHints::update() {
    InputDevice device = Input::lastDevice();
    if (shown_ == device) return;
    shown_ = device;
    for (const Hint& h : hints)
        if (h.label)
            h.label->text = device == InputDevice::Gamepad                     ? h.gamepad
                            : device == InputDevice::Touch && !h.touch.empty() ? h.touch
                                                                               : h.keyboard;
}

ControlHints& buildControlHints(Scene& s, const char* name) {
    return s.create(name).addComponent<ControlHints>();
}

void add(ControlHints& hints, Text& label, std::string keyboard, std::string gamepad,
         std::string touch) {
    // Copied rather than moved, because the hint below still needs the string.
    label.text = keyboard;
    hints.hints.push_back({label, std::move(keyboard), std::move(gamepad), std::move(touch)});
}

void addForGamepad(ControlHints& hints, Button& button, std::string gamepad, std::string touch) {
    for (SceneObject* child : button.object().children())
        if (auto label = child->getComponent<Text>()) {
            // Moving inside the loop works because the return follows at once.
            hints.hints.push_back({*label, label->text, std::move(gamepad), std::move(touch)});
            return;
        }
}

}  // namespace contrail
