// The ad manager: start-up and consent, placements, and the SDK's callbacks.
#include "ads/ads_manager.h"

#include <charconv>
#include <system_error>

#include "ads/tavo_cross_promotion.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/services/device.h"
#include "progress/stored_keys.h"
#include "run/game_manager.h"

namespace contrail {

namespace {

// Turns the game's placement requests into calls on the advertising SDK and gets the player
// through consent to the menu scene. Scene start claims the one shared instance and picks the
// consent panel, the loading panel or a direct start. The stored consent then goes into the SDK
// set-up, which also registers this object for the SDK's callbacks. Placement requests show a
// loaded ad or ask for one to be cached, so a later request can show it. Settings that outlive a
// launch sit in stored integer preferences. The sum 647 is 3 + 4 + 128 + 512.
constexpr int kAllFormats = 647;  // interstitial, banner, rewarded video and MREC
// Upper bound on the placement history; ShowThisPlacementAds drops the oldest entry once this many
// are held.
constexpr std::size_t kRequestRecord = 64;

const char* trueFalse(bool b) {
    return b ? "True" : "False";
}

// A number in plain decimals, as few digits as tell it apart: "1", "2.5", "1234567.5", never
// an exponent.
std::string plainNumber(double v) {
    // The smallest positive double, 5e-324, needs 326 characters in this form: "0." and 324
    // digits.
    char text[400];  // the longest fixed form of a double, with room to spare
    // Without a precision argument, to_chars picks the fewest digits that read back as the same
    // double, so 2.5 gives "2.5" where std::to_string would give "2.500000".
    auto [end, error] = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed);
    if (error != std::errc()) return std::to_string(v);
    // to_chars writes no terminating zero, so the string is built from the range up to the
    // returned end.
    return std::string(text, end);
}

}  // namespace

// Gives the name ShowInterstitial passes to the SDK when it asks whether a placement may show. A
// value outside the enum also comes out as "default".
const char* placementName(AdsManager::Placements p) {
    switch (p) {
        case AdsManager::Placements::mainmenu:
            return "mainmenu";
        case AdsManager::Placements::banner:
            return "banner";
        case AdsManager::Placements::gameplay:
            return "gameplay";
        case AdsManager::Placements::onpause:
            return "onpause";
        case AdsManager::Placements::rewarded:
            return "rewarded";
        case AdsManager::Placements::mrec:
            return "mrec";
        case AdsManager::Placements::_default:
            // Listed without a default label, so that a compiler that checks enum switches can
            // point out a newly added placement.
            break;
    }
    return "default";
}

// The SDK is looked up afresh on each call, so one installed later is picked up. Callers must
// handle null; the flag keeps repeated requests from repeating the warning.
sdk::Ads* AdsManager::ads() {
    sdk::Ads* a = sdk::Ads::current();
    if (!a && !warnedNoSdk_) {
        warnedNoSdk_ = true;
        Log::warning("No advertising SDK: ads are not shown");
    }
    return a;
}

// --- Start-up --------------------------------------------------------------------------------

void AdsManager::wake() {
    // A second manager, as when the consent scene is loaded again, removes itself and returns
    // before it touches the shared instance, the preferences or the panels.
    if (instance && instance.get() != this) {
        destroy(object());
        return;
    }
    instance = *this;
    keepAcrossLoads(object());

    // First launch: seed the preferences. Later launches skip this block, so a first-ad skip
    // already used up is not armed again from the scene's values.
    if (!stored::once.exists()) {
        stored::isConsentdFormOpened.set(0);
        stored::showAds.set(1);
        stored::once.set(1);
        stored::isConsent.set(0);
        stored::canHitApi.set(1);
        stored::mainMenu.set(1);
        stored::gamePlay.set(1);
        stored::pause.set(1);
        stored::skipFirstMainMenu.set(skipFirstMainMenu ? 1 : 0);
        stored::skipFirstGamePlay.set(skipFirstGamePlay ? 1 : 0);
        stored::skipFirstPause.set(skipFirstPause ? 1 : 0);
        Log::info("SkipMain is  > " + std::to_string(stored::skipFirstMainMenu.get()));
        Log::info("SkipGamePlay is  > " + std::to_string(stored::skipFirstGamePlay.get()));
        Log::info("SkipPause is  > " + std::to_string(stored::skipFirstPause.get()));
    }

    // A scene started directly (not through the consent scene) has no panels: there is no
    // consent to ask here, and the SDK is set up before the first frame instead.
    directStart_ = !consentPanel && !loadingPanel;
    if (directStart_) return;
    // The form was closed in an earlier launch: show the loading panel and move on after five
    // seconds. OnSceneLoaded then initialises the SDK when scene 1 arrives.
    if (stored::isConsentdFormOpened.get() == 1) {
        loadingPanel->setActive(true);
        consentPanel->setActive(false);
        callLater("LoadMainMenu", 5.0f, [this] { LoadMainMenu(); });
    } else {
        loadingPanel->setActive(false);
        consentPanel->setActive(true);
    }
}

// A handler id of -1 means not registered. The check keeps a repeated enable from adding a second
// handler, which would run OnSceneLoaded twice per load.
void AdsManager::onEnable() {
    if (Engine* engine = Engine::currentOrNull(); engine && sceneLoadedHandler_ < 0)
        sceneLoadedHandler_ =
            engine->addSceneLoadedHandler([this](const Scene& s) { OnSceneLoaded(s); });
}

void AdsManager::onDisable() {
    if (Engine* engine = Engine::currentOrNull(); engine && sceneLoadedHandler_ >= 0)
        engine->removeSceneLoadedHandler(sceneLoadedHandler_);
    // Reset even when the engine is already gone, so that a later enable registers again.
    sceneLoadedHandler_ = -1;
}

// The consent request goes out first. The direct start uses whatever consent has arrived by then;
// currentConsent is empty until a callback fills it.
void AdsManager::start() {
    consentManager = sdk::ConsentManager::current();
    RequestConsentInfoUpdate();
    if (directStart_) InitWithConsent(currentConsent.has_value());
}

void AdsManager::onDestroy() {
    // The SDKs must not call a manager that is gone.
    if (sdk::ConsentManager* c = sdk::ConsentManager::current()) c->removeListener(this);
    // A manager that did not register itself, such as a duplicate removed in wake(), must not
    // clear the callbacks of the one that stays.
    if (!listening_) return;
    if (sdk::Ads* a = sdk::Ads::current()) {
        a->setBannerCallbacks(nullptr);
        a->setInterstitialCallbacks(nullptr);
        a->setRewardedVideoCallbacks(nullptr);
        a->setMrecCallbacks(nullptr);
    }
}

void AdsManager::RequestConsentInfoUpdate() {
    if (!consentManager) {
        Log::warning("No consent SDK: consent information is not requested");
        return;
    }
    // The answer comes back through onConsentInfoUpdated or onFailedToUpdateConsentInfo on this
    // object.
    consentManager->requestConsentInfoUpdate(GetZorvoPlatormID(), this);
}

// Catches launches where no form was closed. After onConsentFormClosed the flag is already set and
// nothing happens here. Without an SDK the flag stays false, so each load of scene 1 tries again.
void AdsManager::OnSceneLoaded(const Scene& scene) {
    if (scene.buildIndex() == 1 && !isAdsInitialized) InitWithConsent(currentConsent.has_value());
}

void AdsManager::LoadConsentForm() {
    // Yes may be clicked before the manager's first frame has fetched the SDK.
    if (!consentManager) consentManager = sdk::ConsentManager::current();
    if (!consentManager) {
        Log::warning("No consent SDK: the consent form cannot be shown");
        return;
    }
    consentForm = consentManager->buildForm(this);
    if (!consentForm) return;
    // Each form is shown once: a new one, built after the last failed even once shown, is
    // shown in its turn, or the first launch would have no way on.
    flag = true;
    // Loading may take several frames; update() polls the form and shows it once it is ready.
    consentForm->load();
    // This delayed call just logs the SDK's opinion; it does not decide whether the form is shown.
    callLater("ShouldShowForm", 1.0f, [this] { ShouldShowForm(); });
}

void AdsManager::ShouldShowForm() {
    if (!consentManager) return;
    Log::info(std::string("shouldShowConsentDialog: ") +
              sdk::shouldShowName(consentManager->shouldShowConsentDialog()));
}

void AdsManager::update() {
    if (consentForm && consentForm->isLoaded() && flag) {
        // Cleared before showing, or the next frame would find the form still loaded and show it
        // again.
        flag = false;
        Log::info(">>>>>>> Consent Form Is Loaded <<<<<<<<<<");
        ShowFormAsDialog();
    }
}

void AdsManager::ShowFormAsDialog() {
    if (consentForm)
        consentForm->showAsDialog();
    else
        Log::info("showForm - false");
}

// Keeps the consent for a later InitWithConsent; an SDK that is already initialised is not told of
// the change here.
void AdsManager::onConsentInfoUpdated(const sdk::Consent& consent) {
    currentConsent = consent;
    Log::info("onConsentInfoUpdated");
}

void AdsManager::onFailedToUpdateConsentInfo(const sdk::ConsentError* error) {
    Log::info("onFailedToUpdateConsentInfo");
    // The SDK may report a failure without details, so the pointer is checked before the reason
    // and code are read.
    if (!error) return;
    Log::info("onFailedToUpdateConsentInfo Reason: " + error->reason);
    switch (error->code) {
        case 0:
            Log::info("onFailedToUpdateConsentInfo - UNKNOWN");
            break;
        case 1:
            Log::info(
                "onFailedToUpdateConsentInfo - INTERNAL - Error on SDK side. Includes JS-bridge or "
                "encoding/decoding errors");
            break;
        case 2:
            Log::info(
                "onFailedToUpdateConsentInfo - NETWORKING - HTTP errors, parse request/response ");
            break;
        case 3:
            Log::info("onFailedToUpdateConsentInfo - INCONSISTENT - Incorrect SDK API usage");
            break;
        default:
            break;
    }
}

void AdsManager::onConsentFormLoaded() {
    Log::info("ConsentFormListener - onConsentFormLoaded");
}

// The stored form flag is left alone, so the next launch asks again, and another LoadConsentForm
// call can build a new form.
void AdsManager::onConsentFormError(const sdk::ConsentError& error) {
    Log::info("ConsentFormListener - onConsentFormError, reason - " + error.reason);
}

void AdsManager::onConsentFormOpened() {
    Log::info("ConsentFormListener - onConsentFormOpened");
}

// The order matters: the consent is kept before initialisation reads it, and initialisation comes
// before the scene change, so OnSceneLoaded finds the work done.
void AdsManager::onConsentFormClosed(const sdk::Consent& consent) {
    currentConsent = consent;
    Log::info(std::string("ConsentFormListener - onConsentFormClosed, consentStatus - ") +
              sdk::statusName(consent.status));
    // From the next launch on, wake() takes the loading-panel branch instead of asking again.
    stored::isConsentdFormOpened.set(1);
    InitWithConsent(currentConsent.has_value());
    LoadMainMenu();
}

// Applies the settings, initialises the SDK and then registers the callbacks. It has no guard
// against a second run; OnSceneLoaded checks isAdsInitialized before calling, other callers do
// not. With no SDK it returns early and leaves that flag false.
void AdsManager::InitWithConsent(bool isConsent) {
    sdk::Ads* a = ads();
    if (!a) return;
    a->setUserId("1");
    a->setUserAge(1);
    a->setUserGender(sdk::Gender::Other);
    a->disableLocationPermissionCheck();
    a->setTriggerOnLoadedOnPrecache(sdk::AdType::Interstitial, true);
    a->setSmartBanners(true);
    a->setBannerAnimation(false);
    a->setTabletBanners(false);
    a->setBannerBackground(false);
    a->setChildDirectedTreatment(false);
    a->muteVideosIfCallsMuted(true);
    a->setSharedAdsInstanceAcrossActivities(true);
    // With automatic caching off for these two types, ads are loaded by the explicit cache() calls
    // in the placement methods and in onInterstitialClosed.
    a->setAutoCache(sdk::AdType::Interstitial, false);
    a->setAutoCache(sdk::AdType::RewardedVideo, false);
    a->setUseSafeArea(true);
    // The second test protects the dereference: a caller may pass true while no consent is held.
    if (isConsent && currentConsent)
        a->initialize(GetZorvoPlatormID(), kAllFormats, *currentConsent);
    else
        a->initialize(GetZorvoPlatormID(), kAllFormats, true);
    a->setBannerCallbacks(this);
    a->setInterstitialCallbacks(this);
    a->setRewardedVideoCallbacks(this);
    a->setMrecCallbacks(this);
    // Tells onDestroy that there are callbacks to take back.
    listening_ = true;
    a->setSegmentFilter("newBoolean", true);
    a->setSegmentFilter("newInt", 1234567890);
    a->setSegmentFilter("newDouble", 123.123456789);
    a->setSegmentFilter("newString", std::string("newStringFromSDK"));
    isAdsInitialized = true;
}

// Any platform other than Android gets the iOS id.
std::string AdsManager::GetZorvoPlatormID() const {
    return Device::platform() == Device::Platform::Android ? androidZorvoAppId : iOSZorvoAppId;
}

void AdsManager::LoadMainMenu() {
    SceneLoader::load(1);
}

// --- Placements ------------------------------------------------------------------------------

void AdsManager::ShowThisPlacementAds(Placements p) {
    // Drop the oldest before adding, so the 65th request pushes out the first and the record stays
    // at 64. Requests are recorded even while ads are switched off.
    if (requested.size() == kRequestRecord) requested.erase(requested.begin());
    requested.push_back(p);
    if (stored::showAds.get() != 1) return;
    switch (p) {
        case Placements::mainmenu:
            interstitialPlacement(p, "skipFirstMainMenu", "** MainMenu First Ad Skiped **");
            break;
        case Placements::gameplay:
            interstitialPlacement(p, "skipFirstGamePlay", "** Game Play First Ad Skiped **");
            break;
        case Placements::onpause:
            interstitialPlacement(p, "skipFirstPause", "** Pause First Ad Skiped **");
            break;
        case Placements::banner:
            if (sdk::Ads* a = ads()) {
                if (bannerPosition == BannerPosition::Top)
                    a->show(sdk::AdType::BannerTop, "banner");
                else if (bannerPosition == BannerPosition::Bottom)
                    a->show(sdk::AdType::BannerBottom, "banner");
            }
            break;
        case Placements::rewarded:
            if (sdk::Ads* a = ads()) {
                // If no video is ready, this press shows nothing and starts loading one, which a
                // later press can show.
                if (a->isLoaded(sdk::AdType::RewardedVideo) &&
                    a->canShow(sdk::AdType::RewardedVideo, "rewarded"))
                    a->show(sdk::AdType::RewardedVideo);
                else
                    a->cache(sdk::AdType::RewardedVideo);
            }
            break;
        case Placements::mrec:
            if (sdk::Ads* a = ads()) {
                // Nine tenths of the screen height in whole pixels: 1920 gives 1920 - 192 = 1728.
                int h = Device::resolution().height;
                a->showMrecView(h - h / 10, -3, "mrec");
            }
            break;
        case Placements::_default:
            break;
    }
}

void AdsManager::CacheRewardedVideo() {
    if (stored::showAds.get() != 1) return;
    sdk::Ads* a = ads();
    if (a && !a->isLoaded(sdk::AdType::RewardedVideo)) a->cache(sdk::AdType::RewardedVideo);
}

// A non-zero preference under skipKey uses up one request: the message is logged, the preference
// drops to 0, and the next request for that placement reaches ShowInterstitial. The skipped
// request does not start loading an ad either.
void AdsManager::interstitialPlacement(Placements p, const char* skipKey, const char* skipMessage) {
    IntPref skip{skipKey};
    if (skip.get() == 0) {
        ShowInterstitial(p);
        return;
    }
    Log::info(skipMessage);
    skip.set(0);
}

// Tries the placement's own name first, then "default", and otherwise asks for an ad to be cached,
// in which case nothing appears this time.
void AdsManager::ShowInterstitial(Placements placeMentId) {
    sdk::Ads* a = ads();
    if (!a) return;
    const int type = sdk::AdType::Interstitial;
    // NOLINTNEXTLINE(bugprone-branch-clone): the placement's ad, else the default one
    if (a->isLoaded(type) && a->canShow(type, placementName(placeMentId))) {
        a->show(type);
    } else if (a->isLoaded(type) && a->canShow(type, "default") && !a->isPrecache(type)) {
        // The fallback refuses a precache ad, so such an ad shows here just when the placement's
        // own name allows it; otherwise control falls through to cache().
        a->show(type);
    } else {
        a->cache(type);
    }
}

void AdsManager::HideBanner() {
    if (sdk::Ads* a = ads()) a->hide(sdk::AdType::Banner);
}

void AdsManager::HideBannerView() {
    if (sdk::Ads* a = ads()) a->hideBannerView();
}

void AdsManager::HideMrecView() {
    if (sdk::Ads* a = ads()) a->hideMrecView();
}

void AdsManager::RateUs() {
    if (Device::platform() == Device::Platform::IPhone)
        Device::openUrl(std::string(kAppStoreHost) + "/us/app/id" + iosRateusAppId);
    else
        Device::openUrl(appDetailsLink(Device::packageId()));
}

// Anything that is not an iPhone opens the Android address.
void AdsManager::MoreGames() {
    Device::openUrl(Device::platform() == Device::Platform::IPhone ? iOSMoreGamesUrl
                                                                   : androidMoreGamesUrl);
}

// --- Ad callbacks ----------------------------------------------------------------------------

void AdsManager::onBannerLoaded(int height, bool precache) {
    Log::info("onBannerLoaded");
    Log::info("Banner height - " + std::to_string(height));
    Log::info(std::string("Banner precache - ") + trueFalse(precache));
}
void AdsManager::onBannerFailedToLoad() {
    Log::info("onBannerFailedToLoad");
}
void AdsManager::onBannerShown() {
    Log::info("onBannerShown");
}
void AdsManager::onBannerClicked() {
    Log::info("onBannerClicked");
}
void AdsManager::onBannerExpired() {
    Log::info("onBannerExpired");
}
void AdsManager::onInterstitialLoaded(bool isPrecache) {
    if (isPrecache) {
        // Reads the SDK directly rather than through ads(), as a missing one matters little here:
        // the name in the log is then empty.
        sdk::Ads* a = sdk::Ads::current();
        Log::info((a ? a->name() : std::string()) + ". Interstitial loaded. isPrecache - true");
    }
    Log::info("onInterstitialLoaded");
}
void AdsManager::onInterstitialFailedToLoad() {
    Log::info("onInterstitialFailedToLoad");
}
void AdsManager::onInterstitialShowFailed() {
    Log::info("onInterstitialShowFailed");
}
void AdsManager::onInterstitialShown() {
    Log::info("onInterstitialShown");
}
void AdsManager::onInterstitialClosed() {
    // Loads the next interstitial as soon as this one is closed, so that the next placement can
    // find one ready.
    if (sdk::Ads* a = ads()) a->cache(sdk::AdType::Interstitial);
    Log::info("onInterstitialClosed");
}
void AdsManager::onInterstitialClicked() {
    Log::info("onInterstitialClicked");
}
void AdsManager::onInterstitialExpired() {
    Log::info("onInterstitialExpired");
}
void AdsManager::onRewardedVideoLoaded(bool /*isPrecache*/) {
    Log::info("onRewardedVideoLoaded");
}
// No retry is made here; the next rewarded request or CacheRewardedVideo call asks for a video
// again.
void AdsManager::onRewardedVideoFailedToLoad() {
    Log::info("onRewardedVideoFailedToLoad");
}
void AdsManager::onRewardedVideoShowFailed() {
    Log::info("onRewardedVideoShowFailed");
}
void AdsManager::onRewardedVideoShown() {
    Log::info("onRewardedVideoShown");
}
// Closing pays nothing, even with finished set; the revive and the reward hang on
// onRewardedVideoFinished.
void AdsManager::onRewardedVideoClosed(bool finished) {
    Log::info(std::string("onRewardedVideoClosed. Finished - ") + trueFalse(finished));
}

void AdsManager::onRewardedVideoFinished(double amount, const std::string& name) {
    // The SDK calls in from outside the frame's guards: a failing revive is logged, and the
    // rest of the reward still runs.
    runGuarded(this, "onRewardedVideoFinished", [] {
        // The run may have ended by the time the callback arrives. The return leaves just this
        // lambda, so the log line and the extra reward below still follow.
        if (!GameManager::Instance) {
            Log::warning("A rewarded video finished outside a run: nothing to revive");
            return;
        }
        GameManager::Instance->ReviveButton();
    });
    Log::info("onRewardedVideoFinished. Reward: " + plainNumber(amount) + " " + name);
    // Guarded on its own, as the revive is: the game's reward handler may throw too.
    if (rewardThisToUser) runGuarded(this, "rewardThisToUser", [this] { rewardThisToUser(); });
}

void AdsManager::onRewardedVideoExpired() {
    Log::info("onRewardedVideoExpired");
}
void AdsManager::onRewardedVideoClicked() {
    Log::info("onRewardedVideoClicked");
}
void AdsManager::onMrecLoaded(bool precache) {
    Log::info(std::string("onMrecLoaded. Precache - ") + trueFalse(precache));
}
void AdsManager::onMrecFailedToLoad() {
    Log::info("onMrecFailedToLoad");
}
void AdsManager::onMrecShown() {
    Log::info("onMrecShown");
}
void AdsManager::onMrecClicked() {
    Log::info("onMrecClicked");
}
void AdsManager::onMrecExpired() {
    Log::info("onMrecExpired");
}

// --- The test panel --------------------------------------------------------------------------

void Testing::start() {
    AdsManager& m = *AdsManager::instance;
    m.InitWithConsent(m.currentConsent.has_value());
}
// Goes through the main menu placement, so the showAds switch and that placement's first-ad skip
// apply to the test button too.
void Testing::ShowInterstitial() {
    AdsManager::instance->ShowThisPlacementAds(AdsManager::Placements::mainmenu);
}
void Testing::ShowBanner() {
    AdsManager::instance->ShowThisPlacementAds(AdsManager::Placements::banner);
}
void Testing::HideBanner() {
    AdsManager::instance->HideBanner();
}
void Testing::ShowMerc() {
    AdsManager::instance->ShowThisPlacementAds(AdsManager::Placements::mrec);
}
void Testing::HideMerc() {
    AdsManager::instance->HideMrecView();
}
// With no video loaded, the first press just starts caching; press again once it has loaded to see
// it.
void Testing::ShowRewarded() {
    AdsManager::instance->ShowThisPlacementAds(AdsManager::Placements::rewarded);
}

}  // namespace contrail
