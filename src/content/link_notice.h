// The note that a link the player pressed did not open (no web browser, no opener): said on
// the screen for a few seconds, as well as in the log.
#pragma once

#include <string>

#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/text.h"

namespace contrail {

class LinkNotice : public ComponentOf<LinkNotice> {
  public:
    static constexpr int kShownFrames = 300;  // five seconds

    Ref<SceneObject> box;  // shown while there is something to say
    Ref<Text> label;

    void update() override;

  private:
    int framesLeft_ = 0;
};

// The words for a link that did not open.
std::string linkNoticeText(const std::string& url, const std::string& why);

// The notice, built last into a scene (with the save notice) so that it shows above the rest.
void buildLinkNotice(Scene& s);

}  // namespace contrail
