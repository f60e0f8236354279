// The cross-promotion panel as content: a "MORE GAMES" box with both layouts and the button
// that opens the shown game, ready to be placed in a menu.
#pragma once

#include "ads/tavo_cross_promotion.h"
#include "platform/engine/math.h"
#include "platform/engine/scene.h"

namespace contrail {

// A size that keeps the icon at about its own pixel size and the texts legible.
inline constexpr float kCrossPromotionWidth = 340;
inline constexpr float kCrossPromotionHeight = 240;

// Builds the panel into `area` (1280x720 canvas) under `parent` and returns its component, set
// to promote the first publisher account in the banner layout every 5 seconds. Change its
// fields before the first frame for another layout, account or rate. Areas much smaller than
// kCrossPromotionWidth x kCrossPromotionHeight crowd the texts.
Tavo_CrossPromotion& buildCrossPromotionPanel(Scene& s, SceneObject* parent, Rect area);

}  // namespace contrail
