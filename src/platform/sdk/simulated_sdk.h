// Stand-ins for the advertising and consent SDKs, for the window, headless runs and tests. Ads
// load a moment after they are asked for (or never, with no fill), an interstitial or video runs
// for a few seconds and then closes (a video pays its reward), and the consent dialog asks in
// the window or answers by itself headless. Every call is recorded for tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/sdk/ads_sdk.h"

namespace contrail {
class SceneObject;
}

namespace contrail::sdk {

struct SimulatedOptions {
    bool fill = true;      // ads load when asked for; false: they never do
    int loadFrames = 60;   // from a cache request to the ad being loaded
    int adFrames = 180;    // how long an interstitial or a video runs
    int closeFrames = 60;  // from its start until a full-screen ad can be closed
    // The network's frequency cap: after a full-screen ad (an interstitial or a video) ends, no
    // interstitial is filled or may be shown for this long (90 s); 0: no cap.
    int interstitialGapFrames = 90 * 60;
    bool visible = false;  // draws what it shows onto the screen (the window)
    bool consentUpdateFails = false;
    ShouldShow shouldShow = ShouldShow::True;
    bool formBuildFails = false;
    bool formLoadFails = false;
    bool formShowFails = false;  // the form opens, then reports an error instead of asking
    // The dialog's answer when nobody is there to click (headless).
    Consent::Status answer = Consent::Status::Personalized;
};

class SimulatedSdks;

class SimulatedAds : public Ads {
  public:
    explicit SimulatedAds(SimulatedSdks& owner) : owner_(owner) {}

    std::string name() const override { return "Simulated ads"; }
    bool isLoaded(int type) override;
    bool canShow(int type, const std::string& placement) override;
    bool isPrecache(int type) override;
    void show(int type) override;
    void show(int type, const std::string& placement) override;
    void cache(int type) override;
    void hide(int type) override;
    void hideBannerView() override;
    void hideMrecView() override;
    void showMrecView(int y, int xCode, const std::string& placement) override;
    void setUserId(const std::string& id) override;
    void setUserAge(int age) override;
    void setUserGender(Gender gender) override;
    void disableLocationPermissionCheck() override;
    void setTriggerOnLoadedOnPrecache(int type, bool on) override;
    void setSmartBanners(bool on) override;
    void setBannerAnimation(bool on) override;
    void setTabletBanners(bool on) override;
    void setBannerBackground(bool on) override;
    void setChildDirectedTreatment(bool on) override;
    void muteVideosIfCallsMuted(bool on) override;
    void setSharedAdsInstanceAcrossActivities(bool on) override;
    void setAutoCache(int type, bool on) override;
    void setUseSafeArea(bool on) override;
    void initialize(const std::string& appKey, int types, const Consent& consent) override;
    void initialize(const std::string& appKey, int types, bool hasConsent) override;
    void setBannerCallbacks(AdsListener* listener) override { banner_ = listener; }
    void setInterstitialCallbacks(AdsListener* listener) override { interstitial_ = listener; }
    void setRewardedVideoCallbacks(AdsListener* listener) override { rewarded_ = listener; }
    void setMrecCallbacks(AdsListener* listener) override { mrec_ = listener; }
    void setSegmentFilter(const std::string& name, const SegmentValue& value) override;

    // For tests: what was called, in order ("show(128)", "cache(3)", ...); the last 4,096.
    const std::vector<std::string>& calls() const { return calls_; }
    int count(const std::string& call) const;
    bool initialized() const { return initialized_; }
    int initializations() const { return initializations_; }
    // Makes an ad of `type` loaded at once (tests), optionally as a precache ad.
    void makeLoaded(int type, bool precache = false);
    // Placements the network refuses (can-show answers no).
    std::vector<std::string> refused;
    bool bannerShowing() const { return bannerShown_ != 0; }
    bool fullScreenShowing() const { return fullScreen_ != 0; }
    // The frequency cap holds interstitials back now.
    bool capped() const;

  private:
    friend class SimulatedSdks;
    struct Slot {
        bool loaded = false;
        bool precache = false;
        bool loading = false;
        bool autoCache = true;
    };
    Slot& slot(int type);
    void record(std::string call);
    void startLoad(int type);
    void showFullScreen(int type);
    // The full-screen ad goes: run to its end (a video pays), or closed early.
    void endFullScreen(bool toTheEnd);
    void offerClose();
    AdsListener* listenerFor(int type) const;

    SimulatedSdks& owner_;
    Slot interstitialSlot_, bannerSlot_, rewardedSlot_, mrecSlot_, otherSlot_;
    AdsListener* banner_ = nullptr;
    AdsListener* interstitial_ = nullptr;
    AdsListener* rewarded_ = nullptr;
    AdsListener* mrec_ = nullptr;
    bool initialized_ = false;
    int initializations_ = 0;
    int bannerShown_ = 0;               // the banner code on screen, 0 when none
    int fullScreen_ = 0;                // the interstitial or video on screen, 0 when none
    int shown_ = 0;                     // full-screen ads shown so far: whose timed end is whose
    long long lastFullScreenEnd_ = -1;  // the frame the last full-screen ad ended, -1: none yet
    bool heldSuspended_ = false, heldAudio_ = false;  // as the game was before the ad
    std::vector<std::string> calls_;
};

class SimulatedConsent : public ConsentManager {
  public:
    explicit SimulatedConsent(SimulatedSdks& owner) : owner_(owner) {}

    void requestConsentInfoUpdate(const std::string& appKey,
                                  ConsentInfoListener* listener) override;
    ShouldShow shouldShowConsentDialog() override;
    std::shared_ptr<ConsentForm> buildForm(ConsentFormListener* listener) override;

    // Drops every callback still due to `listener`.
    void removeListener(const void* listener) override;
    int updateRequests() const { return updateRequests_; }
    const std::string& lastAppKey() const { return lastAppKey_; }  // of the last update asked for
    int formsShown() const { return formsShown_; }

  private:
    friend class SimulatedSdks;
    class Form;
    SimulatedSdks& owner_;
    int updateRequests_ = 0;
    std::string lastAppKey_;
    int formsShown_ = 0;
};

// The engine system that owns both stand-ins and delivers their callbacks at the start of a
// frame. Installed for as long as it lives.
class SimulatedSdks : public EngineSystem {
  public:
    explicit SimulatedSdks(SimulatedOptions options = {});
    ~SimulatedSdks() override;

    SimulatedAds& ads() { return ads_; }
    SimulatedConsent& consent() { return consent_; }
    SimulatedOptions options;

    void frameBegin() override;

  private:
    friend class SimulatedAds;
    friend class SimulatedConsent;
    struct Pending {
        long long due;
        const void* listener;  // whom it is for, so that a listener going away drops it
        std::function<void()> deliver;
    };
    void later(int frames, const void* listener, std::function<void()> deliver);
    // On screen (the window only): a full-screen ad, the banner, the consent dialog.
    void showOverlay(const char* name, const std::string& title, const std::string& line);
    void hideOverlay(const char* name);
    Ref<SceneObject> overlay(const char* name) const;
    void askConsent(const void* who, std::function<void(Consent::Status)> answered);

    SimulatedAds ads_;
    SimulatedConsent consent_;
    long long frame_ = 0;
    std::vector<Pending> pending_;
    std::vector<Pending> due_;
};

}  // namespace contrail::sdk
