// The fade into each scene.
#include "content/scene_fade.h"

#include "content/scene_kit.h"
#include "platform/engine/time.h"
#include "platform/ui/ui_layer.h"

namespace contrail {

namespace {
constexpr int kFadeLayer = 900;  // over the scene, under the SDK's screens
}

void SceneFade::update() {
    if (!veil) return;
    // Real frames: a scene loaded while the game stands still fades in all the same.
    elapsed_ += Time::realFrameTime();
    float left = 1 - elapsed_ / kSeconds;
    if (left <= 0) {
        object().setActive(false);
        return;
    }
    veil->color.a = left * left;  // eased: quick at first, gentle at the end
}

void buildSceneFade(Scene& s) {
    SceneObject& o = s.create("SceneFade");
    o.addComponent<UiLayer>().order = kFadeLayer;
    auto& fade = o.addComponent<SceneFade>();
    fade.veil = kit::panel(s, "Veil", {0, 0, 1280, 720}, Color{0, 0, 0, 1}, &o);
}

}  // namespace contrail
