// The advertising SDK and the consent SDK, as the game sees them: the operations it calls and
// the callbacks it receives. The running program installs one of each (see simulated_sdk.h);
// callbacks always arrive on the main thread, between frames.
#pragma once

#include <memory>
#include <string>
#include <variant>

namespace contrail::sdk {

// Ad-type codes; they can be OR-ed into a mask.
namespace AdType {
constexpr int None = 0;
constexpr int Interstitial = 3;
constexpr int Banner = 4;
constexpr int BannerBottom = 8;
constexpr int BannerTop = 16;
constexpr int BannerView = 64;
constexpr int RewardedVideo = 128;
constexpr int Mrec = 512;
constexpr int BannerLeft = 1024;
constexpr int BannerRight = 2048;
}  // namespace AdType

enum class Gender { Other = 0, Female = 1, Male = 2 };

// The user's answer as the consent SDK keeps it.
struct Consent {
    enum class Status { Unknown, NonPersonalized, PartlyPersonalized, Personalized };
    Status status = Status::Unknown;
};
const char* statusName(Consent::Status s);  // "UNKNOWN", "NON_PERSONALIZED", ...

struct ConsentError {
    std::string reason;
    int code = 0;  // 0 unknown, 1 internal, 2 networking, 3 inconsistent
};

enum class ShouldShow { Unknown, True, False };
const char* shouldShowName(ShouldShow s);  // "UNKNOWN", "TRUE", "FALSE"

// Every ad callback, with nothing done by default.
class AdsListener {
  public:
    virtual ~AdsListener() = default;
    virtual void onBannerLoaded(int /*height*/, bool /*precache*/) {}
    virtual void onBannerFailedToLoad() {}
    virtual void onBannerShown() {}
    virtual void onBannerClicked() {}
    virtual void onBannerExpired() {}
    virtual void onInterstitialLoaded(bool /*isPrecache*/) {}
    virtual void onInterstitialFailedToLoad() {}
    virtual void onInterstitialShowFailed() {}
    virtual void onInterstitialShown() {}
    virtual void onInterstitialClosed() {}
    virtual void onInterstitialClicked() {}
    virtual void onInterstitialExpired() {}
    virtual void onRewardedVideoLoaded(bool /*isPrecache*/) {}
    virtual void onRewardedVideoFailedToLoad() {}
    virtual void onRewardedVideoShowFailed() {}
    virtual void onRewardedVideoShown() {}
    virtual void onRewardedVideoClosed(bool /*finished*/) {}
    virtual void onRewardedVideoFinished(double /*amount*/, const std::string& /*name*/) {}
    virtual void onRewardedVideoExpired() {}
    virtual void onRewardedVideoClicked() {}
    virtual void onMrecLoaded(bool /*precache*/) {}
    virtual void onMrecFailedToLoad() {}
    virtual void onMrecShown() {}
    virtual void onMrecClicked() {}
    virtual void onMrecExpired() {}
};

using SegmentValue = std::variant<bool, int, double, std::string>;

class Ads {
  public:
    virtual ~Ads() = default;
    // The installed SDK, or null when none is.
    static Ads* current();

    virtual std::string name() const = 0;

    virtual bool isLoaded(int type) = 0;
    virtual bool canShow(int type, const std::string& placement) = 0;
    virtual bool isPrecache(int type) = 0;
    virtual void show(int type) = 0;
    virtual void show(int type, const std::string& placement) = 0;
    virtual void cache(int type) = 0;
    virtual void hide(int type) = 0;
    virtual void hideBannerView() = 0;
    virtual void hideMrecView() = 0;
    virtual void showMrecView(int y, int xCode, const std::string& placement) = 0;

    virtual void setUserId(const std::string& id) = 0;
    virtual void setUserAge(int age) = 0;
    virtual void setUserGender(Gender gender) = 0;
    virtual void disableLocationPermissionCheck() = 0;
    virtual void setTriggerOnLoadedOnPrecache(int type, bool on) = 0;
    virtual void setSmartBanners(bool on) = 0;
    virtual void setBannerAnimation(bool on) = 0;
    virtual void setTabletBanners(bool on) = 0;
    virtual void setBannerBackground(bool on) = 0;
    virtual void setChildDirectedTreatment(bool on) = 0;
    virtual void muteVideosIfCallsMuted(bool on) = 0;
    virtual void setSharedAdsInstanceAcrossActivities(bool on) = 0;
    virtual void setAutoCache(int type, bool on) = 0;
    virtual void setUseSafeArea(bool on) = 0;
    virtual void initialize(const std::string& appKey, int types, const Consent& consent) = 0;
    virtual void initialize(const std::string& appKey, int types, bool hasConsent) = 0;
    virtual void setBannerCallbacks(AdsListener* listener) = 0;
    virtual void setInterstitialCallbacks(AdsListener* listener) = 0;
    virtual void setRewardedVideoCallbacks(AdsListener* listener) = 0;
    virtual void setMrecCallbacks(AdsListener* listener) = 0;
    virtual void setSegmentFilter(const std::string& name, const SegmentValue& value) = 0;
};

class ConsentInfoListener {
  public:
    virtual ~ConsentInfoListener() = default;
    virtual void onConsentInfoUpdated(const Consent& consent) = 0;
    virtual void onFailedToUpdateConsentInfo(const ConsentError* error) = 0;
};

class ConsentFormListener {
  public:
    virtual ~ConsentFormListener() = default;
    virtual void onConsentFormLoaded() = 0;
    virtual void onConsentFormError(const ConsentError& error) = 0;
    virtual void onConsentFormOpened() = 0;
    virtual void onConsentFormClosed(const Consent& consent) = 0;
};

class ConsentForm {
  public:
    virtual ~ConsentForm() = default;
    virtual void load() = 0;
    virtual bool isLoaded() const = 0;
    virtual void showAsDialog() = 0;
};

class ConsentManager {
  public:
    virtual ~ConsentManager() = default;
    // The installed consent SDK, or null when none is.
    static ConsentManager* current();

    virtual void requestConsentInfoUpdate(const std::string& appKey,
                                          ConsentInfoListener* listener) = 0;
    virtual ShouldShow shouldShowConsentDialog() = 0;
    // A form reporting to `listener`; null when none can be built.
    virtual std::shared_ptr<ConsentForm> buildForm(ConsentFormListener* listener) = 0;
    // Nothing more is delivered to `listener` (it is going away).
    virtual void removeListener(const void* listener) = 0;
};

// Installing: the program (or a test) owns the SDKs and installs them for as long as they live.
void install(Ads* ads, ConsentManager* consent);

}  // namespace contrail::sdk
