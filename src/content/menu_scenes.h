// The start-up scenes: the splash screen with the start-up loader, the consent scene with the ad
// manager, and the main menu.
#pragma once

#include "platform/ui/button.h"
#include "platform/ui/image.h"

#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"

namespace contrail {

// The menu's WATCH BEST RUN shows once a best run is kept, even one kept while the menu is up;
// QUIT takes its row while it is hidden, so that the column keeps one step between buttons.
class ShowWhenBestRunKept : public ComponentOf<ShowWhenBestRunKept> {
  public:
    Ref<SceneObject> button;
    Ref<Button> quit;
    float quitTop = 0;         // QUIT's top under WATCH BEST RUN
    float quitTopWithout = 0;  // and in its place
    void update() override;

  private:
    void place(bool kept);
    int placed_ = -1;
};

// The splash screen's title card: up for a moment (real frames), then it fades to black and
// lets the start-up loader (`loader`, hidden until then) go on.
class SplashCard : public ComponentOf<SplashCard> {
  public:
    static constexpr float kSeconds = 1.6f;
    static constexpr float kFadeOut = 0.35f;
    Ref<SceneObject> loader;
    Ref<Image> veil;
    void update() override;

  private:
    float elapsed_ = 0;
};

inline constexpr const char* kSplashScene = "SplashScreen";
inline constexpr int kSplashBuildIndex = 0;
inline constexpr const char* kConsentScene = "GDPR";
inline constexpr int kConsentBuildIndex = 5;
inline constexpr const char* kMainMenuScene = "MainMenu";
inline constexpr int kMainMenuBuildIndex = 1;

void buildSplashScene(Scene& s);
void buildConsentScene(Scene& s);
void buildMainMenuScene(Scene& s);

}  // namespace contrail
