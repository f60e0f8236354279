// The consent panel's buttons: yes opens the consent form, no ends the game (it asks again at
// the next launch), and the privacy policy opens in the browser.
#pragma once

#include <string>

#include "platform/engine/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace contrail {

class GDPR : public ComponentOf<GDPR> {
  public:
    Ref<Image> mainPanel;
    Ref<Text> mainText;
    std::string privacyPolicyUrl;  // a setting of the scene

    void onYesClick();
    void onNoClick();
    void onPLClick();
};

}  // namespace contrail
