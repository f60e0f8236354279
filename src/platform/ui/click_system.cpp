// Clicks from the input system's pointer edges.
#include "platform/ui/click_system.h"

#include "platform/services/input.h"

namespace contrail {

void PointerClickSystem::frameBegin() {
    InputSystem* input = engine_.system<InputSystem>();
    if (!input) return;
    for (const PointerEdge& e : input->state().pointerEdges) {
        Scene& scene = engine_.scene();
        if (e.down) {
            clicks_.down(scene, e.at.x, e.at.y);
            continue;
        }
        if (!watchers_.empty()) {
            Button* target = Button::at(scene, e.at.x, e.at.y);
            bool reacts = target && target == clicks_.pressed();
            for (const Watcher& w : watchers_) w(scene, e.at.x, e.at.y, target, reacts);
        }
        clicks_.up(scene, e.at.x, e.at.y);
    }
}

}  // namespace contrail
