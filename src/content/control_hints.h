// The on-screen hints name the controls of the device the player last used: keys and mouse,
// or a gamepad.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/services/input.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace contrail {

class ControlHints : public ComponentOf<ControlHints> {
  public:
    struct Hint {
        Ref<Text> label;
        std::string keyboard;  // for keys and mouse (or a finger)
        std::string gamepad;
    };
    std::vector<Hint> hints;

    // Kept on an object of its own that stays active, so that a panel shows the right words
    // from the frame it opens.
    void update() override;

  private:
    std::optional<InputDevice> shown_;
};

// A hint object in `s`, whose labels are added with add().
ControlHints& buildControlHints(Scene& s, const char* name);
void add(ControlHints& hints, Text& label, std::string keyboard, std::string gamepad);
// A button whose label, as it was made, is its words for keys and mouse.
void addForGamepad(ControlHints& hints, Button& button, std::string gamepad);

}  // namespace contrail
