// The one ad manager of the program: it comes to life in the consent scene, asks for consent
// once, initialises the advertising SDK, survives every scene change, turns placements into ads
// and pays the one reward there is (a watched video revives the plane).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/engine/shared_state.h"
#include "platform/sdk/ads_sdk.h"

namespace contrail {

class Scene;

class AdsManager : public ComponentOf<AdsManager>,
                   public sdk::AdsListener,
                   public sdk::ConsentInfoListener,
                   public sdk::ConsentFormListener {
  public:
    enum class Placements {
        _default = 0,
        mainmenu = 1,
        banner = 2,
        gameplay = 3,
        onpause = 4,
        rewarded = 5,
        mrec = 6
    };
    enum class MRECPosition {
        MREC_HORIZONTAL_CENTER = 0,
        MREC_HORIZONTAL_RIGHT = 1,
        MREC_HORIZONTAL_LEFT = 2,
        MREC_HORIZONTAL_SMART = 3
    };
    enum class BannerPosition { Bottom = 0, Top = 1 };
    using RewadedDelagte = std::function<void()>;

    static inline Ref<AdsManager> instance;

    // Set in the scene.
    std::string androidZorvoAppId;
    std::string iOSZorvoAppId;
    std::string androidMoreGamesUrl;
    std::string iOSMoreGamesUrl;
    std::string iosRateusAppId;
    bool skipFirstMainMenu = false;
    bool skipFirstGamePlay = false;
    bool skipFirstPause = false;
    bool skipFirstLevelSelection = false;
    Ref<SceneObject> consentPanel;
    Ref<SceneObject> loadingPanel;

    // The SDK's ad-type codes; the code passes the SDK's own codes and does not read these.
    int NONE = 0, INTERSTITIAL = 3, BANNER = 4, BANNER_BOTTOM = 8, BANNER_TOP = 16,
        BANNER_VIEW = 64, MREC = 512, REWARDED_VIDEO = 128, BANNER_LEFT = 1024, BANNER_RIGHT = 2048;

    sdk::ConsentManager* consentManager = nullptr;
    std::shared_ptr<sdk::ConsentForm> consentForm;
    bool isTestingMode = false;
    MRECPosition MRECAdDefaultPosition = MRECPosition::MREC_HORIZONTAL_LEFT;
    BannerPosition bannerPosition = BannerPosition::Bottom;
    std::optional<sdk::Consent> currentConsent;

    // Placements asked for, in order (the last 64), for tests and the log.
    std::vector<Placements> requested;

    void wake() override;
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    // Placements.
    void ShowThisPlacementAds(Placements placements);
    // Asks for a rewarded video ahead of the press that is to show it (the revive offer has
    // opened), so that the press finds one ready. Nothing while "showAds" is not 1.
    void CacheRewardedVideo();
    void HideBanner();
    void HideBannerView();
    void HideMrecView();
    void RateUs();
    void MoreGames();
    // An extra reward after a watched video; nothing in the game sets one.
    void setReward(RewadedDelagte reward) { rewardThisToUser = std::move(reward); }

    // Consent and start-up.
    void LoadConsentForm();
    void Initialize() { InitWithConsent(currentConsent.has_value()); }
    void InitWithConsent(bool isConsent);
    bool adsInitialized() const { return isAdsInitialized; }

    // Consent callbacks.
    void onConsentInfoUpdated(const sdk::Consent& consent) override;
    void onFailedToUpdateConsentInfo(const sdk::ConsentError* error) override;
    void onConsentFormLoaded() override;
    void onConsentFormError(const sdk::ConsentError& error) override;
    void onConsentFormOpened() override;
    void onConsentFormClosed(const sdk::Consent& consent) override;

    // Ad callbacks.
    void onBannerLoaded(int height, bool precache) override;
    void onBannerFailedToLoad() override;
    void onBannerShown() override;
    void onBannerClicked() override;
    void onBannerExpired() override;
    void onInterstitialLoaded(bool isPrecache) override;
    void onInterstitialFailedToLoad() override;
    void onInterstitialShowFailed() override;
    void onInterstitialShown() override;
    void onInterstitialClosed() override;
    void onInterstitialClicked() override;
    void onInterstitialExpired() override;
    void onRewardedVideoLoaded(bool isPrecache) override;
    void onRewardedVideoFailedToLoad() override;
    void onRewardedVideoShowFailed() override;
    void onRewardedVideoShown() override;
    void onRewardedVideoClosed(bool finished) override;
    void onRewardedVideoFinished(double amount, const std::string& name) override;
    void onRewardedVideoExpired() override;
    void onRewardedVideoClicked() override;
    void onMrecLoaded(bool precache) override;
    void onMrecFailedToLoad() override;
    void onMrecShown() override;
    void onMrecClicked() override;
    void onMrecExpired() override;

  private:
    void ShowInterstitial(Placements placeMentId);
    std::string GetZorvoPlatormID() const;
    void LoadMainMenu();
    void RequestConsentInfoUpdate();
    void ShouldShowForm();
    void ShowFormAsDialog();
    void OnSceneLoaded(const Scene& scene);
    void interstitialPlacement(Placements p, const char* skipKey, const char* skipMessage);
    // The installed SDK; a warning (once) and null when there is none.
    sdk::Ads* ads();

    RewadedDelagte rewardThisToUser;
    bool isAdsInitialized = false;
    [[maybe_unused]] Placements placements = Placements::_default;
    bool flag = true;           // the form built last has not been shown yet
    bool directStart_ = false;  // made by a scene started directly, not by the consent scene
    int sceneLoadedHandler_ = -1;
    bool warnedNoSdk_ = false;
    bool listening_ = false;

    static inline SharedState::Reset resetShared{[] { instance = {}; }};
};

const char* placementName(AdsManager::Placements p);

// The ad test panel: each button asks the manager for one placement.
class Testing : public ComponentOf<Testing> {
  public:
    void start() override;
    void ShowInterstitial();
    void ShowBanner();
    void HideBanner();
    void ShowMerc();
    void HideMerc();
    void ShowRewarded();
};

}  // namespace contrail
