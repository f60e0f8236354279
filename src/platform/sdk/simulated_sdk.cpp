// The stand-in SDKs.
#include "platform/sdk/simulated_sdk.h"

#include <algorithm>
#include <cstdio>
#include <variant>

#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/services/audio_system.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_layer.h"

namespace contrail::sdk {

namespace {

// The record's upper bound. Once it is reached, the oldest call is dropped for each new one, so
// count() sees the latest 4096 at most.
constexpr std::size_t kCallRecord = 4096;
constexpr int kConsentFrames = 1;      // the consent service answers in the next frame
constexpr int kAutoAnswerFrames = 60;  // headless, the dialog is answered a second later
// Drawing layers of what is on screen: above every widget of the game.
constexpr int kAdLayer = 1000;
constexpr int kCoverLayer = 1001;

std::string segmentText(const SegmentValue& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>)
                return x ? "true" : "false";
            else if constexpr (std::is_same_v<T, std::string>)
                return x;
            else if constexpr (std::is_floating_point_v<T>) {
                // Fifteen significant digits, so that a value off in any digit it was given with
                // reads differently (six would hide the seventh).
                char text[32];
                std::snprintf(text, sizeof text, "%.15g", x);
                return text;
            } else
                return std::to_string(x);
        },
        v);
}

bool isFullScreen(int type) {
    return type == AdType::Interstitial || type == AdType::RewardedVideo;
}

// Whole codes are compared, not bits. A mask such as Banner | BannerTop (4 | 16 = 20) is no banner
// here, and neither are BannerView, BannerLeft and BannerRight.
bool isBanner(int type) {
    return type == AdType::Banner || type == AdType::BannerBottom || type == AdType::BannerTop;
}

// What is on screen, by overlay name, while the simulated SDKs live.
struct Overlay {
    std::string name;
    Ref<SceneObject> object;
};
// A function-local static, built at first use and shared by every SimulatedSdks in the process;
// the destructor empties it.
std::vector<Overlay>& overlays() {
    static std::vector<Overlay> list;
    return list;
}

}  // namespace

// --- Ads -------------------------------------------------------------------------------------

void SimulatedAds::record(std::string call) {
    if (calls_.size() == kCallRecord) calls_.erase(calls_.begin());
    calls_.push_back(std::move(call));
}

// The whole recorded text has to match, arguments included: "hide(4)" does not count a "hide(8)",
// and "show(3)" does not count a show with a placement.
int SimulatedAds::count(const std::string& call) const {
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
}

// The three banner codes share one slot, so a load asked for as Banner also makes BannerTop
// loaded. Codes not named here, and masks of several types, share otherSlot_, for which
// listenerFor() has no listener.
SimulatedAds::Slot& SimulatedAds::slot(int type) {
    if (type == AdType::Interstitial) return interstitialSlot_;
    if (isBanner(type)) return bannerSlot_;
    if (type == AdType::RewardedVideo) return rewardedSlot_;
    if (type == AdType::Mrec) return mrecSlot_;
    return otherSlot_;
}

AdsListener* SimulatedAds::listenerFor(int type) const {
    if (type == AdType::Interstitial) return interstitial_;
    if (isBanner(type)) return banner_;
    if (type == AdType::RewardedVideo) return rewarded_;
    if (type == AdType::Mrec) return mrec_;
    return nullptr;
}

bool SimulatedAds::capped() const {
    return lastFullScreenEnd_ >= 0 &&
           owner_.frame_ - lastFullScreenEnd_ < owner_.options.interstitialGapFrames;
}

// Under the frequency cap an interstitial is neither filled nor allowed, as a real network
// answers; the one already loaded waits for the cap to pass.
bool SimulatedAds::isLoaded(int type) {
    if (type == AdType::Interstitial && capped()) return false;
    return initialized_ && slot(type).loaded;
}

bool SimulatedAds::canShow(int type, const std::string& placement) {
    record("canShow(" + std::to_string(type) + "," + placement + ")");
    if (type == AdType::Interstitial && capped()) return false;
    return initialized_ && std::find(refused.begin(), refused.end(), placement) == refused.end();
}

bool SimulatedAds::isPrecache(int type) {
    return slot(type).precache;
}

// Fills the slot without telling a listener. It also works before initialize(), but isLoaded()
// stays false until then. A load already queued is not cancelled: when it falls due with fill on,
// it clears precache and reports to the listener as usual.
void SimulatedAds::makeLoaded(int type, bool precache) {
    Slot& s = slot(type);
    s.loaded = true;
    s.loading = false;
    s.precache = precache;
}

void SimulatedAds::startLoad(int type) {
    Slot& s = slot(type);
    // A request for a slot that is loaded or loading, or one made before initialize(), is dropped
    // without a callback.
    if (s.loaded || s.loading || !initialized_) return;
    s.loading = true;
    // Slot and listener are looked up again on delivery, so the listener told is the one set when
    // the load falls due, not the one set when it was asked for.
    owner_.later(owner_.options.loadFrames, this, [this, type] {
        Slot& t = slot(type);
        t.loading = false;
        AdsListener* l = listenerFor(type);
        // Without fill the slot ends neither loaded nor loading, so a later cache() can try again.
        // No retry is scheduled here.
        if (!owner_.options.fill) {
            if (!l) return;
            if (type == AdType::Interstitial) l->onInterstitialFailedToLoad();
            if (type == AdType::RewardedVideo) l->onRewardedVideoFailedToLoad();
            if (isBanner(type)) l->onBannerFailedToLoad();
            if (type == AdType::Mrec) l->onMrecFailedToLoad();
            return;
        }
        t.loaded = true;
        t.precache = false;
        if (!l) return;
        if (type == AdType::Interstitial) l->onInterstitialLoaded(false);
        if (type == AdType::RewardedVideo) l->onRewardedVideoLoaded(false);
        // The height reported, 50, is that of the banner's rectangle in showOverlay().
        if (isBanner(type)) l->onBannerLoaded(50, false);
        if (type == AdType::Mrec) l->onMrecLoaded(false);
    });
}

void SimulatedAds::cache(int type) {
    record("cache(" + std::to_string(type) + ")");
    startLoad(type);
}

void SimulatedAds::show(int type) {
    record("show(" + std::to_string(type) + ")");
    // Only full-screen ads and banners are acted on; other types, the MREC among them, are just
    // recorded. Unlike the overload with a placement, this one starts no load for a banner.
    if (isFullScreen(type)) {
        showFullScreen(type);
    } else if (isBanner(type)) {
        if (!initialized_) return;
        bannerShown_ = type;
        owner_.showOverlay("SdkBanner", "Advertisement", "");
        if (banner_) banner_->onBannerShown();
    }
}

void SimulatedAds::show(int type, const std::string& placement) {
    record("show(" + std::to_string(type) + "," + placement + ")");
    if (isBanner(type) && initialized_) {
        bannerShown_ = type;
        owner_.showOverlay("SdkBanner", "Advertisement", "");
        // A banner that has not loaded yet appears once it has.
        if (!bannerSlot_.loaded) startLoad(type);
        if (banner_) banner_->onBannerShown();
    } else if (isFullScreen(type)) {
        showFullScreen(type);
    }
}

void SimulatedAds::showFullScreen(int type) {
    Slot& s = slot(type);
    AdsListener* l = listenerFor(type);
    if (!initialized_ || !s.loaded || fullScreen_ != 0 ||
        (type == AdType::Interstitial && capped())) {
        if (l && type == AdType::Interstitial) l->onInterstitialShowFailed();
        if (l && type == AdType::RewardedVideo) l->onRewardedVideoShowFailed();
        return;
    }
    s.loaded = false;
    fullScreen_ = type;
    const int show = ++shown_;
    bool video = type == AdType::RewardedVideo;
    owner_.showOverlay("SdkFullScreen", video ? "Rewarded video" : "Advertisement",
                       video ? "Watch to the end for your reward" : "The game goes on in a moment");
    // On a phone the ad covers the game and the game stands still meanwhile: so here too. Not
    // by the time scale, which the game itself sets (a start, a scene waking) while it is hidden.
    Engine* engine = Engine::currentOrNull();
    heldSuspended_ = engine && engine->suspended();
    heldAudio_ = AudioListener::pause();
    if (owner_.options.visible) {
        if (engine) engine->setSuspended(true);
        AudioListener::setPause(true);
    }
    if (l) video ? l->onRewardedVideoShown() : l->onInterstitialShown();
    owner_.later(owner_.options.closeFrames, this, [this, show] {
        if (show == shown_ && fullScreen_ != 0) offerClose();
    });
    owner_.later(owner_.options.adFrames, this, [this, show] {
        if (show == shown_ && fullScreen_ != 0) endFullScreen(true);
    });
}

void SimulatedAds::offerClose() {
    // Empty when headless, since showOverlay() made nothing; the ad then has no close button and
    // ends by running out.
    Ref<SceneObject> cover = owner_.overlay("SdkFullScreen");
    Engine* engine = Engine::currentOrNull();
    if (!cover || !engine) return;
    Scene& scene = engine->scene();
    // Whole before it is switched on, so that it takes a press from the frame it is drawn.
    SceneObject& b = scene.create("AdClose", cover.get());
    b.setActive(false);
    auto& button = b.addComponent<Button>();
    button.rect = {1196, 24, 60, 60};
    button.color = Color{0.25f, 0.25f, 0.3f};
    auto& t = scene.create("Label", &b).addComponent<Text>();
    t.rect = button.rect;
    t.text = "X";
    t.fontSize = 30;
    const int show = shown_;
    // A press may arrive when the ad has already ended or another is up, so the handler checks the
    // number and fullScreen_ again; a second press finds fullScreen_ at 0 and does nothing.
    button.addHandler([this, show] {
        if (show == shown_ && fullScreen_ != 0) endFullScreen(false);
    });
    b.setActive(true);
}

void SimulatedAds::endFullScreen(bool toTheEnd) {
    bool video = fullScreen_ == AdType::RewardedVideo;
    fullScreen_ = 0;
    lastFullScreenEnd_ = owner_.frame_;
    owner_.hideOverlay("SdkFullScreen");
    if (owner_.options.visible) {
        if (Engine* e = Engine::currentOrNull()) e->setSuspended(heldSuspended_);
        AudioListener::setPause(heldAudio_);
    }
    auto tell = [this, video, toTheEnd] {
        if (video) {
            if (toTheEnd && rewarded_) rewarded_->onRewardedVideoFinished(1, "revive");
            if (rewarded_) rewarded_->onRewardedVideoClosed(toTheEnd);
        } else if (interstitial_) {
            interstitial_->onInterstitialClosed();
        }
    };
    // Run out, the ad ends at a frame's start already; a press tells at the next one.
    if (toTheEnd)
        tell();
    else
        owner_.later(1, this, tell);
}

void SimulatedAds::hide(int type) {
    record("hide(" + std::to_string(type) + ")");
    // Only banners come down this way. A full-screen ad ends by its timer or its close button, and
    // the MREC by hideMrecView().
    if (isBanner(type)) {
        bannerShown_ = 0;
        owner_.hideOverlay("SdkBanner");
    }
}

// Only recorded; the banner's overlay stays as it is until hide().
void SimulatedAds::hideBannerView() {
    record("hideBannerView");
}

void SimulatedAds::hideMrecView() {
    record("hideMrecView");
    owner_.hideOverlay("SdkMrec");
}

// The position is recorded but not used for drawing: the overlay has a fixed rectangle. No load is
// needed for it to show.
void SimulatedAds::showMrecView(int y, int xCode, const std::string& placement) {
    record("showMrecView(" + std::to_string(y) + "," + std::to_string(xCode) + "," + placement +
           ")");
    if (!initialized_) return;
    owner_.showOverlay("SdkMrec", "Advertisement", "");
    if (mrec_) mrec_->onMrecShown();
}

// The settings from here to setUseSafeArea() are only recorded, for count() to find, except
// setAutoCache(), which also changes its slot.
void SimulatedAds::setUserId(const std::string& id) {
    record("setUserId(" + id + ")");
}
void SimulatedAds::setUserAge(int age) {
    record("setUserAge(" + std::to_string(age) + ")");
}
void SimulatedAds::setUserGender(Gender gender) {
    // Recorded as the enum's number, so Female appears as setUserGender(1).
    record("setUserGender(" + std::to_string(static_cast<int>(gender)) + ")");
}
void SimulatedAds::disableLocationPermissionCheck() {
    record("disableLocationPermissionCheck");
}
void SimulatedAds::setTriggerOnLoadedOnPrecache(int type, bool on) {
    record("setTriggerOnLoadedOnPrecache(" + std::to_string(type) + "," + (on ? "on" : "off") +
           ")");
}
void SimulatedAds::setSmartBanners(bool on) {
    record(std::string("setSmartBanners(") + (on ? "on" : "off") + ")");
}
void SimulatedAds::setBannerAnimation(bool on) {
    record(std::string("setBannerAnimation(") + (on ? "on" : "off") + ")");
}
void SimulatedAds::setTabletBanners(bool on) {
    record(std::string("setTabletBanners(") + (on ? "on" : "off") + ")");
}
void SimulatedAds::setBannerBackground(bool on) {
    record(std::string("setBannerBackground(") + (on ? "on" : "off") + ")");
}
void SimulatedAds::setChildDirectedTreatment(bool on) {
    record(std::string("setChildDirectedTreatment(") + (on ? "on" : "off") + ")");
}
void SimulatedAds::muteVideosIfCallsMuted(bool on) {
    record(std::string("muteVideosIfCallsMuted(") + (on ? "on" : "off") + ")");
}
void SimulatedAds::setSharedAdsInstanceAcrossActivities(bool on) {
    record(std::string("setSharedAdsInstanceAcrossActivities(") + (on ? "on" : "off") + ")");
}
void SimulatedAds::setAutoCache(int type, bool on) {
    record("setAutoCache(" + std::to_string(type) + "," + (on ? "on" : "off") + ")");
    // Takes one type at a time. A mask such as Interstitial | RewardedVideo (3 | 128 = 131)
    // reaches otherSlot_, which initialize() does not look at.
    slot(type).autoCache = on;
}
void SimulatedAds::setUseSafeArea(bool on) {
    record(std::string("setUseSafeArea(") + (on ? "on" : "off") + ")");
}

void SimulatedAds::initialize(const std::string& appKey, int types, const Consent& consent) {
    record("initialize(" + appKey + "," + std::to_string(types) + "," + statusName(consent.status) +
           ")");
    // The bool overload does the work, and the consent status serves only the record. The pop_back
    // below relies on the overload's own entry being the last one: nothing it does after
    // recording, startLoad() included, records a call.
    initialize(appKey, types, true);
    calls_.pop_back();  // one initialisation, recorded once
}

void SimulatedAds::initialize(const std::string& appKey, int types, bool hasConsent) {
    record("initialize(" + appKey + "," + std::to_string(types) + "," +
           (hasConsent ? "true" : "false") + ")");
    // Set before the loop, because startLoad() refuses until then. A format starts only if all its
    // bits are in the mask: Interstitial is 3, so both low bits are needed, and a mask of
    // BannerBottom alone (8) does not start Banner (4). A repeated call starts only slots that are
    // neither loaded nor loading.
    initialized_ = true;
    ++initializations_;
    // Formats that load by themselves start loading now.
    for (int type : {AdType::Interstitial, AdType::Banner, AdType::RewardedVideo, AdType::Mrec})
        if ((types & type) == type && slot(type).autoCache) startLoad(type);
}

void SimulatedAds::setSegmentFilter(const std::string& name, const SegmentValue& value) {
    record("setSegmentFilter(" + name + "," + segmentText(value) + ")");
}

// --- Consent ---------------------------------------------------------------------------------

class SimulatedConsent::Form : public ConsentForm {
  public:
    // buildForm() turns a null listener away, so the methods below call it unchecked.
    Form(SimulatedSdks& owner, SimulatedConsent& consent, ConsentFormListener* listener)
        : owner_(owner), consent_(consent), listener_(listener) {}

    void load() override {
        // The queued call uses the form itself, so the form has to live until the answer arrives
        // or removeListener() drops the call.
        owner_.later(kConsentFrames, listener_, [this] {
            if (owner_.options.formLoadFails) {
                listener_->onConsentFormError({"the form could not be loaded", 2});
                return;
            }
            loaded_ = true;
            listener_->onConsentFormLoaded();
        });
    }
    bool isLoaded() const override { return loaded_; }
    void showAsDialog() override {
        ++consent_.formsShown_;
        listener_->onConsentFormOpened();
        // The callbacks below hold the listener and not the form, so the form may be released
        // while its dialog is up. Opened is reported first even when showing is set to fail; the
        // error then follows in the next frame.
        ConsentFormListener* l = listener_;
        if (owner_.options.formShowFails) {
            owner_.later(kConsentFrames, l, [l] {
                l->onConsentFormError({"the form could not be shown", 1});
            });
            return;
        }
        owner_.askConsent(l, [l](Consent::Status s) { l->onConsentFormClosed(Consent{s}); });
    }

  private:
    // References, not owners: a form the game still holds must not be used once the SimulatedSdks
    // is gone.
    SimulatedSdks& owner_;
    SimulatedConsent& consent_;
    ConsentFormListener* listener_;
    bool loaded_ = false;
};

void SimulatedConsent::requestConsentInfoUpdate(const std::string& appKey,
                                                ConsentInfoListener* listener) {
    ++updateRequests_;
    lastAppKey_ = appKey;
    owner_.later(kConsentFrames, listener, [this, listener] {
        if (owner_.options.consentUpdateFails) {
            ConsentError e{"no connection to the consent service", 2};
            listener->onFailedToUpdateConsentInfo(&e);
        } else {
            listener->onConsentInfoUpdated(Consent{Consent::Status::Unknown});
        }
    });
}

ShouldShow SimulatedConsent::shouldShowConsentDialog() {
    return owner_.options.shouldShow;
}

std::shared_ptr<ConsentForm> SimulatedConsent::buildForm(ConsentFormListener* listener) {
    if (owner_.options.formBuildFails || !listener) return nullptr;
    return std::make_shared<Form>(owner_, *this, listener);
}

void SimulatedConsent::removeListener(const void* listener) {
    // Calls are matched by the address given to later(). An object that is both an info and a form
    // listener has a different address as each, so the pointer passed must be of the same base as
    // the one registered. Ad callbacks are queued under the SimulatedAds object, so a consent
    // listener's removal leaves them alone.
    owner_.pending_.erase(std::remove_if(owner_.pending_.begin(), owner_.pending_.end(),
                                         [&](const auto& p) { return p.listener == listener; }),
                          owner_.pending_.end());
}

// --- The system ------------------------------------------------------------------------------

SimulatedSdks::SimulatedSdks(SimulatedOptions o) : options(o), ads_(*this), consent_(*this) {
    install(&ads_, &consent_);
    pending_.reserve(32);
    due_.reserve(32);
}

SimulatedSdks::~SimulatedSdks() {
    // An ad still on screen goes with the SDK, and so does its hold on the game.
    if (ads_.fullScreen_ != 0 && options.visible)
        if (Engine* engine = Engine::currentOrNull()) engine->setSuspended(false);
    // Done before the members are destroyed, so that current() gives null rather than a dead
    // object.
    install(nullptr, nullptr);
    overlays().clear();
}

void SimulatedSdks::later(int frames, const void* listener, std::function<void()> deliver) {
    // At least one frame ahead, so nothing is delivered inside the call that schedules it:
    // later(0, ...) in frame 10 falls due in frame 11. The listener is only a key for
    // removeListener() and is not called through.
    pending_.push_back({frame_ + std::max(frames, 1), listener, std::move(deliver)});
}

void SimulatedSdks::frameBegin() {
    ++frame_;
    // What falls due runs now; what it schedules waits for a later frame.
    // Both in the order they were asked for, split in place: a frame with deliveries waiting
    // allocates nothing.
    due_.clear();
    std::size_t waiting = 0;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        if (pending_[i].due > frame_) {
            if (waiting != i) pending_[waiting] = std::move(pending_[i]);
            ++waiting;
        } else {
            due_.push_back(std::move(pending_[i]));
        }
    }
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(waiting), pending_.end());
    for (auto& p : due_) p.deliver();
}

void SimulatedSdks::showOverlay(const char* name, const std::string& title,
                                const std::string& line) {
    if (!options.visible) return;
    Engine* engine = Engine::currentOrNull();
    if (!engine) return;
    hideOverlay(name);
    Scene& scene = engine->scene();
    SceneObject& o = scene.create(name);
    // Made inactive and switched on once whole, so that it is up at once, drawn and taking
    // presses, rather than from the next frame's wakes: the next frame begins with the clicks.
    o.setActive(false);
    std::string n = name;
    Rect r{0, 0, 1280, 720};
    if (n == "SdkBanner") r = {480, 668, 320, 50};
    if (n == "SdkMrec") r = {960, 420, 300, 250};
    // The dialog stands where the game's own consent panel stood, at its size, so that the two
    // read as one flow.
    if (n == "SdkConsent") r = {190, 120, 900, 480};
    // Over all of the game, the full-screen ad and the dialog over the banner and the MREC; like
    // an SDK's own views, each hides what is beneath it and takes the presses on it.
    bool covering = n == "SdkFullScreen" || n == "SdkConsent";
    o.addComponent<UiLayer>().order = covering ? kCoverLayer : kAdLayer;
    // A dialog is modal: the game around it is dimmed and takes no press either, so the dialog
    // itself is the first child, over that shade.
    SceneObject* panelObject = &o;
    if (n == "SdkConsent") {
        auto& shade = o.addComponent<Image>();
        shade.rect = {0, 0, 1280, 720};
        shade.color = Color{0, 0, 0, 0.45f};
        shade.blocksPresses = true;
        panelObject = &scene.create("Panel", &o);
    }
    const bool dialog = n == "SdkConsent";
    // A form is a light card with rounded corners: the service's name over a title and a
    // short text.
    auto& back = panelObject->addComponent<Image>();
    back.rect = r;
    back.color = n == "SdkFullScreen" ? Color{0.02f, 0.02f, 0.05f} : Color{0.95f, 0.95f, 0.97f};
    back.blocksPresses = true;
    if (dialog) back.cornerRadius = 18;
    Color ink = n == "SdkFullScreen" ? Color::white() : Color{0.1f, 0.1f, 0.15f};
    if (dialog) {
        auto& by = scene.create("Service", &o).addComponent<Text>();
        by.rect = {r.x, r.y + 24, r.width, 28};
        by.text = "AD SERVICE  -  YOUR PRIVACY";
        by.fontSize = 16;
        by.color = Color{0.35f, 0.4f, 0.5f};
    }
    auto& t = scene.create("Title", &o).addComponent<Text>();
    if (dialog)
        t.rect = {r.x, r.y + 60, r.width, 70};
    else
        t.rect = {r.x, r.y + (r.height > 100 ? r.height / 2 - 60 : 0), r.width,
                  r.height > 100 ? 60.0f : r.height};
    t.text = title;
    t.fontSize = dialog ? 48 : r.height > 100 ? 40 : 20;
    t.color = ink;
    if (!line.empty()) {
        auto& l = scene.create("Line", &o).addComponent<Text>();
        l.rect = dialog ? Rect{r.x + 60, r.y + 150, r.width - 120, 110}
                        : Rect{r.x, r.y + r.height / 2, r.width, 40};
        l.text = line;
        l.fontSize = dialog ? 24 : 22;
        l.color = ink;
    }
    o.setActive(true);
    scene.keepAcrossLoads(o);
    overlays().push_back({n, o});
}

Ref<SceneObject> SimulatedSdks::overlay(const char* name) const {
    for (const Overlay& o : overlays())
        if (o.name == name) return o.object;
    return {};
}

void SimulatedSdks::hideOverlay(const char* name) {
    auto& list = overlays();
    for (auto it = list.begin(); it != list.end();) {
        if (it->name == name) {
            // The entry is dropped even when there is no engine or the object is already gone, so
            // a hidden name does not linger in the list.
            if (Engine* engine = Engine::currentOrNull(); engine && it->object)
                engine->scene().destroy(*it->object);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

void SimulatedSdks::askConsent(const void* who, std::function<void(Consent::Status)> answered) {
    Engine* engine = Engine::currentOrNull();
    if (!options.visible || !engine) {
        Consent::Status a = options.answer;
        later(kAutoAnswerFrames, who, [answered, a] { answered(a); });
        return;
    }
    showOverlay("SdkConsent", "Personalised ads?",
                "Ads keep the game free. With your yes, they are chosen by what you like; with "
                "a no, you see as many ads, chosen at random.");
    Ref<SceneObject> dialog = overlays().back().object;
    Scene& scene = engine->scene();
    auto choice = [&](const char* name, Rect r, const char* label, Consent::Status s) {
        SceneObject& b = scene.create(name, dialog.get());
        auto& button = b.addComponent<Button>();
        button.rect = r;
        button.color = Color{0.16f, 0.42f, 0.85f};
        button.cornerRadius = 12;
        auto& t = scene.create("Label", &b).addComponent<Text>();
        t.rect = r;
        t.text = label;
        t.fontSize = 26;
        // The answer goes out at the next frame start, like every other callback.
        button.addHandler([this, who, answered, s] {
            hideOverlay("SdkConsent");
            later(1, who, [answered, s] { answered(s); });
        });
    };
    // Where the game's YES and NO stood, so that the pointer is already over the answer.
    choice("ConsentAgree", {260, 420, 360, 80}, "YES, PERSONALISE", Consent::Status::Personalized);
    choice("ConsentDecline", {660, 420, 360, 80}, "NO, THANK YOU",
           Consent::Status::NonPersonalized);
    auto& note = scene.create("Note", dialog.get()).addComponent<Text>();
    note.rect = {330, 530, 620, 40};
    note.text = "Either way the game plays the same. The ad service keeps your answer.";
    note.fontSize = 16;
    note.color = Color{0.35f, 0.4f, 0.5f};
}

}  // namespace contrail::sdk
