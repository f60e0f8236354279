// Scene registration. The game's scenes join this list as they are built.
#include "content/scenes.h"

namespace contrail {

void registerScenes(SceneRegistry& registry) {
    // An empty scene, so the program has somewhere to start.
    registry.add("Empty", 0,
                 [](Scene& scene) { scene.create("Main Camera").setTag("MainCamera"); });
}

const char* firstSceneName() {
    return "Empty";
}

}  // namespace contrail
