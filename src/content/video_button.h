// The revive offer's WATCH A VIDEO button: a press always counts. When no video is ready yet
// the button says it is loading one, and the video plays as soon as it is ready, while the offer
// is still up.
#pragma once

#include <string>

#include "platform/engine/scene_object.h"
#include "platform/ui/text.h"

namespace contrail {

class VideoButton : public ComponentOf<VideoButton> {
  public:
    static constexpr const char* kReady = "WATCH A VIDEO";
    static constexpr const char* kLoading = "LOADING VIDEO...";

    Ref<Text> label;

    // The button's press: the rewarded video now, or as soon as one is ready.
    void Press();
    bool waiting() const { return waiting_; }

    void update() override;
    void onDisable() override;

  private:
    void showLabel(const char* text);
    bool waiting_ = false;
};

}  // namespace contrail
