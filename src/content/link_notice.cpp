// The link notice: a dark strip at the very foot of the screen, below the save notice's place,
// as wide as that one: no screen has a button there (FIRE, BOOST and the cross-promotion stand
// to either side).
#include "content/link_notice.h"

#include "content/scene_kit.h"
#include "platform/engine/log.h"
#include "platform/services/device.h"

namespace contrail {

std::string linkNoticeText(const std::string& url, const std::string& why) {
    // A long address is cut, so that the notice stays two lines at most.
    std::string shown = url.size() > 60 ? url.substr(0, 57) + "..." : url;
    return "Could not open " + shown + ": " + why;
}

void LinkNotice::update() {
    for (const Device::OpenFailure& f : Device::takeOpenFailures()) {
        Log::warning("Could not open " + f.url + ": " + f.why);
        label->text = linkNoticeText(f.url, f.why);
        framesLeft_ = kShownFrames;
    }
    if (framesLeft_ > 0) --framesLeft_;
    if (box->activeSelf() != (framesLeft_ > 0)) box->setActive(framesLeft_ > 0);
}

void buildLinkNotice(Scene& s) {
    constexpr Rect kArea{364, 674, 552, 38};
    SceneObject& root = s.create("LinkNotice");
    auto& notice = root.addComponent<LinkNotice>();
    Image& back = kit::panel(s, "Box", kArea, Color{0.12f, 0.12f, 0.16f, 0.94f}, &root);
    notice.box = back.object();
    notice.label = kit::label(s, "Text", kArea, "", 14, &back.object());
    back.object().setActive(false);
}

}  // namespace contrail
