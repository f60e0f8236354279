// The installed SDKs, and the names the log uses for their values.
#include "platform/sdk/ads_sdk.h"

namespace contrail::sdk {

namespace {
// Borrowed pointers, null until install() is called. Nothing here deletes them, so the owner has
// to replace or clear them before its SDK objects die.
Ads* installedAds = nullptr;
ConsentManager* installedConsent = nullptr;
}  // namespace

Ads* Ads::current() {
    return installedAds;
}

ConsentManager* ConsentManager::current() {
    return installedConsent;
}

// Both are replaced together; passing null for each uninstalls them, as the simulated SDKs do on
// destruction.
void install(Ads* ads, ConsentManager* consent) {
    installedAds = ads;
    installedConsent = consent;
}

const char* statusName(Consent::Status s) {
    switch (s) {
        case Consent::Status::NonPersonalized:
            return "NON_PERSONALIZED";
        case Consent::Status::PartlyPersonalized:
            return "PARTLY_PERSONALIZED";
        case Consent::Status::Personalized:
            return "PERSONALIZED";
        // Unknown shares the return after the switch with values outside the enum, so a name is
        // returned in each case.
        case Consent::Status::Unknown:
            break;
    }
    return "UNKNOWN";
}

const char* shouldShowName(ShouldShow s) {
    switch (s) {
        case ShouldShow::True:
            return "TRUE";
        case ShouldShow::False:
            return "FALSE";
        case ShouldShow::Unknown:
            break;
    }
    return "UNKNOWN";
}

}  // namespace contrail::sdk
