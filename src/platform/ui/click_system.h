// `PointerClickSystem`: clicks on the scene's buttons from the frame's sampled pointer, right
// after the input is sampled. Every source (the window, scripts, a replay) clicks the same way,
// at the same point of the frame, so a frame's input decides its clicks and nothing else does.
#pragma once

#include <functional>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/ui/button.h"

namespace contrail {

class PointerClickSystem : public EngineSystem {
  public:
    // Told of every release before the click is made: where, the button under the pointer
    // (null when none) and whether it takes the click.
    using Watcher =
        std::function<void(const Scene&, float x, float y, const Button* target, bool reacts)>;

    explicit PointerClickSystem(Engine& engine) : engine_(engine) {}
    void addWatcher(Watcher watcher) { watchers_.push_back(std::move(watcher)); }

    // The primary pointer's presses and releases of this frame, in order: a press and a
    // release on the same button click it. When the pointer moved or pressed, the buttons'
    // hover and held states follow it (looked up only then: finding one walks the scene).
    void frameBegin() override;

  private:
    Engine& engine_;
    std::vector<Watcher> watchers_;
    PointerClicks clicks_;
    Ref<Button> hovered_;
    Ref<Button> held_;
    Vec3 lastPointer_{-1, -1, 0};
    void followPointer(const Scene& scene, Vec3 at);
};

}  // namespace contrail
