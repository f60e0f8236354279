// Button: click handlers, and finding the button under a press.
#include "platform/ui/button.h"

#include <algorithm>

#include "platform/engine/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_layer.h"

namespace contrail {

void Button::addHandler(std::function<void()> handler) {
    // An empty function is dropped here, because calling one later would throw.
    if (!handler) return;
    auto more = std::make_shared<Handlers>();
    if (handlers_) {
        // Room for the old handlers and the new one is made first, so the append below needs no
        // second allocation.
        more->reserve(handlers_->size() + 1);
        *more = *handlers_;
    }
    more->push_back(std::move(handler));
    handlers_ = std::move(more);
}

void Button::removeAllHandlers() {
    handlers_.reset();
}

bool Button::click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    // A handler may change the list (or reload the scene); this click runs the list it began with.
    std::shared_ptr<const Handlers> handlers = handlers_;
    if (handlers)
        for (const auto& h : *handlers) runGuarded(this, "onClick", h);
    // True also when no handler was ever added, so PointerClicks::up still reports such a button
    // as clicked.
    return true;
}

// The order of the tests decides: a button held under the pointer is usually hovered too, so held
// must come before hovered or the pressed look would not show.
Button::Look Button::look() const {
    if (!interactable) return Look::Disabled;
    if (held) return Look::Pressed;
    if (hovered) return Look::Hovered;
    return Look::Normal;
}

Color Button::lookColor() const {
    // Scales the three colour channels, caps each at 1 and keeps the alpha: at 1.2 a red of 0.5
    // becomes 0.6 and one of 0.9 stops at 1, so a white button looks the same hovered.
    auto scaled = [this](float k) {
        return Color{std::min(1.0f, color.r * k), std::min(1.0f, color.g * k),
                     std::min(1.0f, color.b * k), color.a};
    };
    switch (look()) {
        case Look::Disabled:
            return disabledColor.value_or(scaled(0.55f));
        case Look::Pressed:
            return pressedColor.value_or(scaled(0.75f));
        case Look::Hovered:
            return hoverColor.value_or(scaled(1.2f));
        case Look::Normal:
            break;
    }
    return color;
}

namespace {

// The buttons and images of the scene in drawing order, kept beside the drawing order: a press,
// the pointer's hover and the booster key look here every frame.
struct PressTargets {
    // No order ever carries 0, as objectsInDrawOrder counts up before it first returns, so the
    // first call fills the list.
    std::uint64_t generation = 0;
    std::vector<std::pair<Component*, Button*>> widgets;  // an image, or a button
};

const std::vector<std::pair<Component*, Button*>>& pressTargets(const Scene& scene) {
    static PressTargets t;
    std::uint64_t generation = 0;
    const std::vector<SceneObject*>& order = objectsInDrawOrder(scene, &generation);
    if (generation != t.generation) {
        t.generation = generation;
        t.widgets.clear();
        for (SceneObject* o : order)
            for (const auto& c : o->components()) {
                // The null second member marks an image; Button::at relies on it for its
                // static_cast.
                if (auto* b = dynamic_cast<Button*>(c.get()))
                    t.widgets.emplace_back(c.get(), b);
                else if (dynamic_cast<Image*>(c.get()))
                    t.widgets.emplace_back(c.get(), nullptr);
            }
    }
    return t.widgets;
}

}  // namespace

// Walks from the bottom drawn to the top, so the last match wins. With button A, a blocking panel
// over it and button B on the panel, a press on A's covered part gives null and one on B gives B.
// A button that is not interactable neither takes the press nor shields what lies beneath.
Button* Button::at(const Scene& scene, float x, float y) {
    Button* hit = nullptr;
    for (auto [c, button] : pressTargets(scene)) {
        if (!c->isActiveAndEnabled()) continue;
        const SceneObject& o = c->object();
        if (!o.activeInHierarchy() || o.destroyRequested()) continue;
        if (button) {
            if (button->interactable && button->rect.contains(x, y)) hit = button;
        } else if (auto* i = static_cast<Image*>(c); i->blocksPresses && i->rect.contains(x, y)) {
            hit = nullptr;
        }
    }
    return hit;
}

std::vector<Button*> Button::pressable(const Scene& scene) {
    std::vector<Button*> out;
    for (auto [c, button] : pressTargets(scene)) {
        if (!button || !c->isActiveAndEnabled() || !button->interactable) continue;
        const SceneObject& o = c->object();
        if (!o.activeInHierarchy() || o.destroyRequested()) continue;
        const Rect& r = button->rect;
        // This looks up the same list the loop is walking; the scene is unchanged meanwhile, so
        // the list is not rebuilt under the loop.
        if (at(scene, r.x + r.width / 2, r.y + r.height / 2) == button) out.push_back(button);
    }
    return out;
}

void PointerClicks::down(const Scene& scene, float x, float y) {
    pressed_ = Button::at(scene, x, y);
}

Button* PointerClicks::up(const Scene& scene, float x, float y) {
    Button* released = Button::at(scene, x, y);
    Button* pressed = pressed_.get();
    // Forgotten before the handlers run and whatever the release hits, so one press makes at most
    // one click.
    pressed_.reset();
    // Press and release over empty canvas are both null and would compare equal, hence the first
    // test.
    if (released && released == pressed && released->click()) return released;
    return nullptr;
}

}  // namespace contrail
