// Scene registration. The program opens on the splash screen, whose loader goes on to the
// consent scene and from there to the main menu.
#include "content/scenes.h"

#include "content/gameplay_scene.h"
#include "content/menu_scenes.h"

namespace contrail {

void registerScenes(SceneRegistry& registry) {
    registry.add(kSplashScene, kSplashBuildIndex, buildSplashScene);
    registry.add(kMainMenuScene, kMainMenuBuildIndex, buildMainMenuScene);
    registry.add(kGamePlayScene, kGamePlayBuildIndex, buildGamePlayScene);
    registry.add(kConsentScene, kConsentBuildIndex, buildConsentScene);
}

const char* firstSceneName() {
    return kSplashScene;
}

}  // namespace contrail
