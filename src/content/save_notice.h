// The note at the foot of every screen while progress is not being saved: what the preference
// store says of itself, in the player's words. Gone again once commits go in.
#pragma once

#include <string>

#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/services/preferences.h"
#include "platform/ui/text.h"

namespace contrail {

class SaveNotice : public ComponentOf<SaveNotice> {
  public:
    Ref<SceneObject> box;  // shown while there is something to say
    Ref<Text> label;

    void update() override;
};

// The words for `state`; empty while progress is saved.
std::string saveNoticeText(const SaveState& state);

// The notice, built last into a scene so that it shows above the scene's own panels.
void buildSaveNotice(Scene& s);

}  // namespace contrail
