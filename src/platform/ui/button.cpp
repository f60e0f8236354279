// Button: click handlers, and finding the button under a press.
#include "platform/ui/button.h"

#include "platform/engine/scene.h"

namespace contrail {

void Button::addHandler(std::function<void()> handler) {
    if (handler) handlers_.push_back(std::move(handler));
}

void Button::removeAllHandlers() {
    handlers_.clear();
}

bool Button::click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    // A handler may change the list (or reload the scene); this click runs the list it began with.
    auto handlers = handlers_;
    for (auto& h : handlers) runGuarded(this, "onClick", h);
    return true;
}

Button* Button::at(const Scene& scene, float x, float y) {
    Button* hit = nullptr;
    scene.forEachObject([&](SceneObject& o) {
        if (!o.activeInHierarchy() || o.destroyRequested()) return;
        o.forEachComponent<Button>([&](Button& b) {
            if (b.interactable && b.isActiveAndEnabled() && b.rect.contains(x, y)) hit = &b;
        });
    });
    return hit;
}

void PointerClicks::down(const Scene& scene, float x, float y) {
    pressed_ = Button::at(scene, x, y);
}

Button* PointerClicks::up(const Scene& scene, float x, float y) {
    Button* released = Button::at(scene, x, y);
    Button* pressed = pressed_.get();
    pressed_.reset();
    if (released && released == pressed && released->click()) return released;
    return nullptr;
}

}  // namespace contrail
