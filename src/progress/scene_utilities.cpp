// Start-up loader, background loader and fill bar.
#include "progress/scene_utilities.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "progress/stored_keys.h"

namespace contrail {

void loading::start() {
    // A key never stored reads as 0, so the first run of the program also goes to the consent
    // scene.
    if (stored::result_gdpr.get(0) == 0) {
        SceneLoader::load(kConsentScene);
    } else {
        SceneLoader::load(kOtherStartScene);
    }
}

void loadScene::onEnable() {
    SceneLoader::loadInBackground(2);
}

void FillImage::start() {
    Log::info("FillImage Script");
    startSequence("FillBar", FillBar());
}

Sequence FillImage::FillBar() {
    co_await wait(1.0f);
    auto image = getComponent<Image>();
    // Tested before the step, so a fill of 0.5 becomes 0.75; with no loop, the bar rises once per
    // start.
    if (image->fillAmount() <= 1.0f) {
        Log::info("FillAmount");
        image->setFillAmount(image->fillAmount() + 0.25f);
    }
}

}  // namespace contrail
