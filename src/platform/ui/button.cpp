// Button: click handlers, and finding the button under a press.
#include "platform/ui/button.h"

#include "platform/engine/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_layer.h"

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
    forEachInDrawOrder(scene, [&](SceneObject& o) {
        if (!o.activeInHierarchy() || o.destroyRequested()) return;
        for (const auto& c : o.components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* b = dynamic_cast<Button*>(c.get())) {
                if (b->interactable && b->rect.contains(x, y)) hit = b;
            } else if (auto* i = dynamic_cast<Image*>(c.get())) {
                if (i->blocksPresses && i->rect.contains(x, y)) hit = nullptr;
            }
        }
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
