// `Button`: a clickable rectangle on the canvas with click handlers.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace contrail {

class Scene;

class Button : public ComponentOf<Button> {
  public:
    Rect rect;  // on the 1280x720 reference canvas, x right, y down
    bool interactable = true;
    Color color = Color::white();
    // How it looks under the pointer, while pressed and while not interactable; content sets
    // them from its style. Unset, they are `color` lightened, darkened and dimmed.
    std::optional<Color> hoverColor;
    std::optional<Color> pressedColor;
    std::optional<Color> disabledColor;
    Color focusColor = Color::yellow();  // the ring round the button the keys act on
    float cornerRadius = 0;              // canvas pixels

    // Set every frame the pointer moves or presses (PointerClickSystem): the pointer is over
    // it; a press that began on it is still held over it.
    bool hovered = false;
    bool held = false;
    // Set by whatever moves a focus with keys: Enter would press this one.
    bool focused = false;
    bool takesFocus = true;  // false: the keys pass it by (buttons held in flight)

    enum class Look { Normal, Hovered, Pressed, Disabled };
    Look look() const;
    Color lookColor() const;

    void addHandler(std::function<void()> handler);
    void removeAllHandlers();
    int handlerCount() const { return handlers_ ? static_cast<int>(handlers_->size()) : 0; }

    // Runs the handlers in the order they were added, each under the engine's guard, when the
    // button is interactable, enabled and on an active object. Returns whether it ran them.
    // A handler may add or remove listeners; that takes effect from the next click.
    bool click();

    // The button a press at canvas point (x, y) lands on: the one drawn last (UiLayer) of those
    // active, enabled and interactable whose rectangle holds the point, unless an active image
    // that blocks presses is drawn over it there. Null when none.
    static Button* at(const Scene& scene, float x, float y);
    // The buttons a press at their middle lands on: those on screen and not covered there.
    static std::vector<Button*> pressable(const Scene& scene);

  private:
    // Never changed in place, only replaced: a click holds on to the list it began with without
    // copying it (a handler may change the list, or reload the scene and destroy the button).
    using Handlers = std::vector<std::function<void()>>;
    std::shared_ptr<const Handlers> handlers_;
};

// A click as a person makes one with the pointer: pressed on a button and released on the same
// one (sliding off cancels). The window feeds it its mouse and finger events; headless players
// feed it the input system's pointer.
class PointerClicks {
  public:
    // The pointer went down at canvas point (x, y).
    void down(const Scene& scene, float x, float y);
    // The pointer went up at (x, y): the button clicked (its handlers have run), or null.
    Button* up(const Scene& scene, float x, float y);
    // The button the press under way began on, or null.
    Button* pressed() const { return pressed_.get(); }

  private:
    Ref<Button> pressed_;  // the button the current press began on
};

}  // namespace contrail
