// A scene comes in from black over a third of a second instead of cutting in. The veil draws
// over the scene's own widgets (though beneath what an SDK shows) and takes no press.
#pragma once

#include "platform/engine/scene.h"
#include "platform/ui/image.h"

namespace contrail {

class SceneFade : public ComponentOf<SceneFade> {
  public:
    static constexpr float kSeconds = 0.35f;
    Ref<Image> veil;
    void update() override;

  private:
    float elapsed_ = 0;
};

void buildSceneFade(Scene& s);

}  // namespace contrail
