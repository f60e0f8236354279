// What the end of a run adds to the revive offer and the run-over panel, wherever their own
// widgets stand: a countdown in seconds on the offer, and on the run-over panel a banner and a
// fanfare for a new best and the coins of the run by what paid them.
#pragma once

#include <string>

#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/services/audio_source.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace contrail {

class GameManager;

// The revive offer's seconds left, large, on a badge that reddens as they run out.
class ReviveCountdownShown : public ComponentOf<ReviveCountdownShown> {
  public:
    static constexpr float kOfferSeconds = 4;  // the offer's bar empties in this long
    Ref<Image> fill;                           // the offer's own bar, read, never written
    Ref<Image> badge;
    Ref<Text> seconds;
    void update() override;
    static int secondsLeft(float fillAmount);

  private:
    int shown_ = -1;
};

// On the run-over panel: NEW BEST! with its fanfare when this run went further than the best
// before it, and where the run's coins came from.
class RunOverExtras : public ComponentOf<RunOverExtras> {
  public:
    Ref<SceneObject> banner;
    Ref<Image> bannerPlate;
    Ref<AudioSource> fanfare;
    Ref<Text> breakdown;
    float bestBefore = 0;  // the best as the scene was built: before this run
    void update() override;
    void onDisable() override;
    bool newBest() const { return newBest_; }
    // "Distance 500   Hits 12   Ships 10   Pickups 5"
    static std::string breakdownText(const GameManager& gm);

  private:
    bool shown_ = false;
    bool newBest_ = false;
    float clock_ = 0;
};

// Puts both on the game manager's revive and run-over panels, which are built already.
void buildRunEndExtras(Scene& s, GameManager& gm);

}  // namespace contrail
