// Clicks from the input system's pointer edges.
#include "platform/ui/click_system.h"

#include "platform/services/input.h"

namespace contrail {

// Turns the frame's pointer edges into button clicks, in order, then refreshes hover and held
// flags. A press is remembered in `clicks_`; a release goes first to the watchers, then makes the
// click.
void PointerClickSystem::frameBegin() {
    InputSystem* input = engine_.system<InputSystem>();
    if (!input) return;
    for (const PointerEdge& e : input->state().pointerEdges) {
        // Fetched anew for each edge, since a click handler may have reloaded the scene.
        Scene& scene = engine_.scene();
        if (e.down) {
            clicks_.down(scene, e.at.x, e.at.y);
            continue;
        }
        if (!watchers_.empty()) {
            // Must come before `up()`, which forgets the pressed button `reacts` is compared with.
            Button* target = Button::at(scene, e.at.x, e.at.y);
            bool reacts = target && target == clicks_.pressed();
            for (const Watcher& w : watchers_) w(scene, e.at.x, e.at.y, target, reacts);
        }
        clicks_.up(scene, e.at.x, e.at.y);
    }
    const InputState& in = input->state();
    if (!in.pointerEdges.empty() || in.pointer != lastPointer_)
        followPointer(engine_.scene(), in.pointer);
}

void PointerClickSystem::followPointer(const Scene& scene, Vec3 at) {
    lastPointer_ = at;
    if (hovered_) hovered_->hovered = false;
    if (held_) held_->held = false;
    hovered_ = Button::at(scene, at.x, at.y);
    // Sliding off the pressed button clears held; sliding back restores it.
    held_ = hovered_ && hovered_.get() == clicks_.pressed() ? hovered_ : Ref<Button>{};
    if (hovered_) hovered_->hovered = true;
    if (held_) held_->held = true;
}

}  // namespace contrail
