// The save notice: a dark red strip at the foot of the screen, centred below every panel.
#include "content/save_notice.h"

#include "content/link_notice.h"
#include "content/scene_kit.h"
#include "platform/services/lasting_storage.h"

namespace contrail {

std::string saveNoticeText(const SaveState& state) {
    const std::string where = state.where.string();
    switch (state.kind) {
        case SaveState::Saving:
            return {};
        case SaveState::DiskFull:
            return "Progress cannot be saved: the disk is full";
        case SaveState::WriteFailed:
            return "Progress cannot be saved: writing to the disk fails";
        case SaveState::ReadOnly:
            return "Progress will not be saved: " + where + " cannot be written";
        case SaveState::AnotherInstance:
            if (lasting_storage::heldElsewhere())
                return "Progress will not be saved: the game is open in another tab";
            return "Progress will not be saved: another copy of the game is using " + where;
        case SaveState::NotOpened:
            return "Progress will not be saved: " + where + " cannot be opened";
        case SaveState::NoLock:
            return "Progress will not be saved: " + where + " cannot be locked (" + state.why + ")";
    }
    return {};
}

void SaveNotice::update() {
    std::string text = saveNoticeText(Preferences::saveState());
    if (text != label->text) label->text = text;
    if (box->activeSelf() == text.empty()) box->setActive(!text.empty());
}

void buildSaveNotice(Scene& s) {
    // Clear of the FIRE and BOOST buttons, of the menu's cross-promotion and of every panel; a
    // long file name wraps to a second line.
    constexpr Rect kArea{364, 632, 552, 34};
    SceneObject& root = s.create("SaveNotice");
    auto& notice = root.addComponent<SaveNotice>();
    Image& back = kit::panel(s, "Box", kArea, Color{0.45f, 0.08f, 0.08f, 0.92f}, &root);
    notice.box = back.object();
    notice.label = kit::label(s, "Text", kArea, "", 14, &back.object());
    back.object().setActive(false);
    // The other note at the foot of the screen goes wherever this one does.
    buildLinkNotice(s);
}

}  // namespace contrail
