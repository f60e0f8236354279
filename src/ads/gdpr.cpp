// Consent panel buttons.
#include "ads/gdpr.h"

#include "ads/ads_manager.h"
#include "platform/engine/log.h"
#include "platform/services/device.h"
#include "progress/stored_keys.h"

namespace contrail {

// Yes hands over to the shared ad manager and stores nothing here; no records the refusal itself
// and needs no manager.
void GDPR::onYesClick() {
    if (!AdsManager::instance) {
        Log::warning("No ad manager: the consent form cannot be opened");
        return;
    }
    AdsManager::instance->LoadConsentForm();
}

void GDPR::onNoClick() {
    // Both results are set before the quit request, as code after it may not run.
    stored::result_gdpr.set(0);
    stored::result_gdpr_sdk.set(0);
    Device::quit();
}

void GDPR::onPLClick() {
    Device::openUrl(privacyPolicyUrl);
}

}  // namespace contrail
