// Camera: finding the one that draws.
#include "platform/services/camera.h"

#include "platform/engine/engine.h"

namespace contrail {

Ref<Camera> Camera::main() {
    Engine* engine = Engine::currentOrNull();
    if (!engine) return {};
    return main(engine->scene());
}

Ref<Camera> Camera::main(const Scene& scene) {
    Camera* tagged = nullptr;
    Camera* first = nullptr;
    scene.forEachObject([&](SceneObject& o) {
        // Returning does not stop the walk, so once a tagged camera is found the remaining objects
        // are skipped here.
        if (tagged || !o.activeInHierarchy() || o.destroyRequested()) return;
        for (const auto& component : o.components()) {
            auto* c = dynamic_cast<Camera*>(component.get());
            if (!c || !c->isActiveAndEnabled()) continue;
            // Kept as the fallback while the search for a tagged one goes on. A tagged camera wins
            // even when it is visited later.
            if (!first) first = c;
            if (o.hasTag("MainCamera")) {
                tagged = c;
                break;
            }
        }
    });
    return tagged ? Ref<Camera>(tagged) : Ref<Camera>(first);
}

}  // namespace contrail
