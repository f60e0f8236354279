// The icon tile of the cross-promotion panel: a plain tile while the shown game has no picture
// (before the first game shows, or for a game without an icon), the picture untinted once it has
// one. A bare image would show a blank white square meanwhile.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace contrail {

class PromoIconTile : public ComponentOf<PromoIconTile> {
  public:
    Color placeholder{0.18f, 0.24f, 0.36f};

    void onEnable() override { refresh(); }
    // After the frame's timed calls, which is when the panel swaps the picture.
    void afterUpdate() override { refresh(); }

  private:
    void refresh();
};

}  // namespace contrail
