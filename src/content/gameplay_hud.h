// The run's heads-up display: fuel, distance and best, coins, the booster, the countdown, the
// giant ship's warning, and the pause and fire buttons.
#pragma once

#include <vector>

#include "platform/engine/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace contrail {

class GaintShipController;
class GameLogic;
class GameManager;

// The lives left, one icon each: an icon whose life is gone is dimmed.
class LivesShown : public ComponentOf<LivesShown> {
  public:
    std::vector<Ref<Image>> icons;
    Color live{1, 1, 1};
    Color lost{0.3f, 0.3f, 0.3f, 0.6f};
    void update() override;
    int shown() const { return shown_; }

  private:
    int shown_ = -1;
};

// The giant ship's health while its zone is on: a bar of the hits it has left (it goes down at
// 50, as the player's shots count them), and a sign once it is about to reach its zone's end.
class ShipHealthShown : public ComponentOf<ShipHealthShown> {
  public:
    static constexpr float kHitsToSink = 50;
    static constexpr float kEscapingSeconds = 4;  // the sign shows this long before the end
    Ref<SceneObject> shown;     // the bar and its words, up while a ship is fought
    Ref<Slider> bar;            // hits left, 0 to kHitsToSink
    Ref<Text> left;             // "38 / 50"
    Ref<SceneObject> escaping;  // the sign, blinking
    void start() override;
    void update() override;
    // The ship being fought now, if any.
    GaintShipController* fought() const;

  private:
    std::vector<Ref<GaintShipController>> ships_;
    float blink_ = 0;
    int shownHits_ = -1;
};

struct Hud {
    Button* pause = nullptr;
    Button* fire = nullptr;  // held, not clicked: the controls read it
};

// Builds the HUD into the fields of `gm` and `logic` it fills; the booster button boosts.
Hud buildHud(Scene& s, GameManager& gm, GameLogic& logic);

}  // namespace contrail
