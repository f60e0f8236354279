// The run's heads-up display: fuel, distance and best, coins, the booster, the countdown, the
// giant ship's warning, and the pause and fire buttons.
#pragma once

#include <vector>

#include "platform/engine/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace contrail {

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

struct Hud {
    Button* pause = nullptr;
    Button* fire = nullptr;  // held, not clicked: the controls read it
};

// Builds the HUD into the fields of `gm` and `logic` it fills; the booster button boosts.
Hud buildHud(Scene& s, GameManager& gm, GameLogic& logic);

}  // namespace contrail
