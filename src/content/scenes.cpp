// Scene registration. The start-up scenes (loader, consent, menus, plane selection) join this
// list as they are built; until then the program opens on the game-play scene.
#include "content/scenes.h"

#include "content/gameplay_scene.h"

namespace contrail {

void registerScenes(SceneRegistry& registry) {
    registry.add(kGamePlayScene, kGamePlayBuildIndex, buildGamePlayScene);
}

const char* firstSceneName() {
    return kGamePlayScene;
}

}  // namespace contrail
