// The start-up scenes: the splash screen with the start-up loader, the consent scene with the ad
// manager, and the main menu.
#pragma once

#include "platform/engine/scene.h"

namespace contrail {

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
