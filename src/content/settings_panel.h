// The settings panel: the music, sound and vibration switches, the two volumes, full screen,
// reduced motion and the best run's ghost, all stored. The main menu and the pause panel open it;
// it is modal, and the panel it came from is hidden while it is up (one modal panel at a time).
#pragma once

#include <functional>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/shared_state.h"

namespace contrail {

class SettingsPanel : public ComponentOf<SettingsPanel> {
  public:
    // Opens over whatever is up; `from` (may be null) is hidden until it closes again.
    void open(SceneObject* from);
    void close();
    bool isOpen() const { return object().activeSelf(); }
    // Each caption and bar brought up to date.
    void refresh();

    std::vector<std::function<void()>> refreshers;
    // The panel up now, if any (a paused run under it is still paused).
    static inline Ref<SettingsPanel> openNow;

  private:
    Ref<SceneObject> from_;
    static inline SharedState::Reset resetShared{[] { openNow = {}; }};
};

// A root object "SettingsPanel", hidden.
SettingsPanel& buildSettingsPanel(Scene& s);

}  // namespace contrail
