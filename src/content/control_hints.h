// The on-screen hints name the controls of the device the player last used: keys and mouse,
// a gamepad, or a touch screen.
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
        std::string keyboard;  // for keys and mouse
        std::string gamepad;
        std::string touch;  // for a finger; empty: the words for keys and mouse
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
void add(ControlHints& hints, Text& label, std::string keyboard, std::string gamepad,
         std::string touch = {});
// A button whose label, as it was made, is its words for keys and mouse.
void addForGamepad(ControlHints& hints, Button& button, std::string gamepad,
                   std::string touch = {});

}  // namespace contrail
