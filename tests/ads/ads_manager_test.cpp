// The ad manager: first-run flags and the consent start-up, the SDK's configuration, placements
// with their skip-once rules, and the rewarded video's revive. The SDKs are the stand-ins, so
// every call the manager makes is on record.
#include <gtest/gtest.h>

#include <functional>

#include "ads/ads_manager.h"
#include "ads/gdpr.h"
#include "platform/sdk/simulated_sdk.h"
#include "platform/services/audio_system.h"
#include "platform/services/device.h"
#include "platform/ui/button.h"
#include "progress/stored_keys.h"
#include "support/run_fixture.h"

namespace contrail {
namespace {

using P = AdsManager::Placements;
using test::TestWorld;

// The consent scene: the manager with its consent and loading panels, and a main menu (build
// index 1) to go to.
struct ConsentSceneTest : ::testing::Test {
    TestWorld world;
    // The engine owns the SDKs and the scene's objects belong to the world; these pointers only
    // borrow them. The three below stay null until openConsentScene has run, and the tests read
    // the panels only while the GDPR scene is up.
    sdk::SimulatedSdks* sdks = nullptr;
    AdsManager* manager = nullptr;
    SceneObject* consentPanel = nullptr;
    SceneObject* loadingPanel = nullptr;
    // Copied into the manager while the scene is being built, so a test has to set it before it
    // calls openConsentScene.
    bool skipPause = false;

    void SetUp() override {
        sdks = &world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>());
    }
    // Kept apart from SetUp so that a test can store keys or change the SDK options first. The
    // single frame stepped at the end lets the manager start, and from then on such changes come
    // too late for its start-up.
    void openConsentScene() {
        world.engine().registry().add("MainMenu", 1, [](Scene& s) { s.create("Menu"); });
        world.loadScene("GDPR", [this](Scene& s) {
            SceneObject& o = s.create("AdsManager");
            consentPanel = &s.create("ConsentPanel");
            loadingPanel = &s.create("LoadingPanel");
            auto& m = o.addComponent<AdsManager>();
            m.consentPanel = *consentPanel;
            m.loadingPanel = *loadingPanel;
            // The two keys differ so that the recorded calls show which one the manager picked.
            m.androidZorvoAppId = "android-key";
            m.iOSZorvoAppId = "other-key";
            m.skipFirstPause = skipPause;
            manager = &m;
        });
        world.step();
    }
    sdk::SimulatedAds& ads() { return sdks->ads(); }
    std::string scene() { return world.scene().name(); }
};

TEST_F(ConsentSceneTest, AFreshInstallWritesTheFirstRunFlagsAndAsks) {
    // One of the three skip flags is switched on, so a mix-up between the placements would show in
    // the stored values.
    skipPause = true;
    openConsentScene();
    struct Key {
        IntPref pref;
        int value;
    };
    // The default of -1 tells a key that was never written from one written as 0, which a default
    // of 0 would hide.
    for (Key k :
         {Key{stored::isConsentdFormOpened, 0}, Key{stored::showAds, 1}, Key{stored::once, 1},
          Key{stored::isConsent, 0}, Key{stored::canHitApi, 1}, Key{stored::mainMenu, 1},
          Key{stored::gamePlay, 1}, Key{stored::pause, 1}, Key{stored::skipFirstMainMenu, 0},
          Key{stored::skipFirstGamePlay, 0}, Key{stored::skipFirstPause, 1}})
        EXPECT_EQ(k.pref.get(-1), k.value) << k.pref.key;
    // The number in each of these lines is the stored skip value, so only the pause line ends in
    // 1.
    EXPECT_EQ(world.log().count(LogLevel::Info, "SkipMain is  > 0"), 1);
    EXPECT_EQ(world.log().count(LogLevel::Info, "SkipGamePlay is  > 0"), 1);
    EXPECT_EQ(world.log().count(LogLevel::Info, "SkipPause is  > 1"), 1);
    EXPECT_TRUE(consentPanel->activeSelf());
    EXPECT_FALSE(loadingPanel->activeSelf());
    EXPECT_EQ(sdks->consent().updateRequests(), 1);
}

TEST_F(ConsentSceneTest, YesThenTheFormThenTheMainMenuWithTheSdkInitialisedOnce) {
    openConsentScene();
    manager->LoadConsentForm();
    // Long enough for the form to load, open and answer itself, and for the menu to be loaded
    // after that.
    world.stepSeconds(2);
    EXPECT_EQ(world.log().count(LogLevel::Info, ">>>>>>> Consent Form Is Loaded <<<<<<<<<<"), 1);
    EXPECT_EQ(sdks->consent().formsShown(), 1);
    EXPECT_EQ(world.log().count(LogLevel::Info, "shouldShowConsentDialog: TRUE"), 1);
    // Headless, the dialog answers by itself a second after it opened.
    EXPECT_EQ(stored::isConsentdFormOpened.get(), 1);
    EXPECT_EQ(scene(), "MainMenu");
    EXPECT_EQ(ads().initializations(), 1) << "the load of the menu does not initialise again";
    // After the form, the SDK is started with the consent status itself; the paths that call
    // InitWithConsent or skip the form record a plain `true` in the same place.
    EXPECT_EQ(ads().count("initialize(other-key,647,PERSONALIZED)"), 1);
    EXPECT_EQ(world.log().count(LogLevel::Info,
                                "ConsentFormListener - onConsentFormClosed, consentStatus - "
                                "PERSONALIZED"),
              1);
    EXPECT_TRUE(AdsManager::instance) << "the manager survives the change of scene";
}

// The recorded list is compared whole, so a missing, additional or moved call fails the test. It
// also means that opening the scene must make no ad call of its own before InitWithConsent.
// Settings come before `initialize`, the segment filters after it; 3 and 128 are the codes the
// placement tests below see for interstitials and rewarded videos.
TEST_F(ConsentSceneTest, TheSdkIsConfiguredInOrder) {
    openConsentScene();
    manager->InitWithConsent(false);
    std::vector<std::string> expected = {
        "setUserId(1)",
        "setUserAge(1)",
        "setUserGender(0)",
        "disableLocationPermissionCheck",
        "setTriggerOnLoadedOnPrecache(3,on)",
        "setSmartBanners(on)",
        "setBannerAnimation(off)",
        "setTabletBanners(off)",
        "setBannerBackground(off)",
        "setChildDirectedTreatment(off)",
        "muteVideosIfCallsMuted(on)",
        "setSharedAdsInstanceAcrossActivities(on)",
        "setAutoCache(3,off)",
        "setAutoCache(128,off)",
        "setUseSafeArea(on)",
        "initialize(other-key,647,true)",
        "setSegmentFilter(newBoolean,true)",
        "setSegmentFilter(newInt,1234567890)",
        "setSegmentFilter(newDouble,123.123456789)",
        "setSegmentFilter(newString,newStringFromSDK)",
    };
    EXPECT_EQ(ads().calls(), expected);
    EXPECT_TRUE(manager->adsInitialized());
}

// On Android both SDKs get the Android key; everywhere else the other one (the test above).
TEST_F(ConsentSceneTest, OnAndroidBothSdksGetTheAndroidKey) {
    // The platform is static state shared by the tests, so the guard below puts the old one back
    // on leaving the scope, even if something in between throws.
    const Device::Platform was = Device::platform();
    Device::setPlatform(Device::Platform::Android);
    struct Back {
        Device::Platform p;
        ~Back() { Device::setPlatform(p); }
    } back{was};
    // Has to come after the platform is set: the consent SDK is given its key during the manager's
    // first frame.
    openConsentScene();
    manager->InitWithConsent(false);
    EXPECT_EQ(ads().count("initialize(android-key,647,true)"), 1);
    EXPECT_EQ(sdks->consent().lastAppKey(), "android-key");
}

// Each consent-update failure code has its own line after the reason; other codes none.
TEST_F(ConsentSceneTest, AConsentUpdateFailureLogsItsReasonAndWhatItsCodeMeans) {
    openConsentScene();
    const std::pair<int, const char*> cases[] = {
        {0, "onFailedToUpdateConsentInfo - UNKNOWN"},
        {1,
         "onFailedToUpdateConsentInfo - INTERNAL - Error on SDK side. Includes JS-bridge or "
         "encoding/decoding errors"},
        {2, "onFailedToUpdateConsentInfo - NETWORKING - HTTP errors, parse request/response "},
        {3, "onFailedToUpdateConsentInfo - INCONSISTENT - Incorrect SDK API usage"},
        {7, nullptr},
    };
    // Codes 0 to 3 add their own third line. Code 7 has a null line here, so just the two common
    // lines are expected for it.
    for (auto [code, line] : cases) {
        SCOPED_TRACE(code);
        // Emptied for each case, since the whole list of Info lines is compared and lines of the
        // previous code would spoil it.
        world.log().clear();
        sdk::ConsentError error{"offline", code};
        manager->onFailedToUpdateConsentInfo(&error);
        std::vector<std::string> expected = {"onFailedToUpdateConsentInfo",
                                             "onFailedToUpdateConsentInfo Reason: offline"};
        if (line) expected.push_back(line);
        std::vector<std::string> logged;
        for (const LogEntry& e : world.log().entries())
            if (e.level == LogLevel::Info) logged.push_back(e.text);
        EXPECT_EQ(logged, expected);
    }
}

TEST_F(ConsentSceneTest, ARelaunchAfterConsentGoesToTheMenuInFiveSecondsEvenWhenTheUpdateFails) {
    // With `once` set the manager skips its first-run writes, and with the form marked as opened
    // it shows the loading panel instead of asking. Both keys have to be stored before the scene
    // opens.
    stored::once.set(1);
    stored::isConsentdFormOpened.set(1);
    sdks->options.consentUpdateFails = true;
    openConsentScene();
    EXPECT_TRUE(loadingPanel->activeSelf());
    EXPECT_FALSE(consentPanel->activeSelf());
    EXPECT_FALSE(stored::showAds.exists()) << "first-run keys are written only once";
    // openConsentScene has used one frame already, so this stops one frame short of five seconds
    // with the scene unchanged. The two frames stepped further down carry it past the mark.
    world.stepSeconds(5 - 2.0 / 60);
    EXPECT_EQ(world.log().count(LogLevel::Info,
                                "onFailedToUpdateConsentInfo - NETWORKING - HTTP errors, parse "
                                "request/response "),
              1);
    EXPECT_EQ(scene(), "GDPR");
    world.stepSeconds(2.0 / 60);
    EXPECT_EQ(scene(), "MainMenu");
    EXPECT_EQ(ads().count("initialize(other-key,647,true)"), 1);
    // Loads the menu a second time, by its build index, to show that a further scene load does not
    // start the SDK again.
    world.engine().loadScene(1);
    world.step();
    EXPECT_EQ(ads().initializations(), 1);
}

TEST_F(ConsentSceneTest, ASecondManagerDestroysItself) {
    openConsentScene();
    stored::once.set(7);  // a marker: a second first run would not show it
    SceneObject& other = world.create("AdsManager2");
    other.addComponent<AdsManager>();
    // A plain reference would dangle once the object is destroyed; the Ref turns false instead,
    // which is what the test checks.
    Ref<SceneObject> second = other;
    // Gives the second manager a frame to start in and its destruction a frame to be carried out.
    world.step(2);
    EXPECT_EQ(AdsManager::instance.get(), manager);
    EXPECT_FALSE(second) << "the second manager's object is gone";
    EXPECT_EQ(stored::once.get(), 7);
    // The one request is the first manager's; the second has to leave before it asks for consent.
    EXPECT_EQ(sdks->consent().updateRequests(), 1);
}

TEST_F(ConsentSceneTest, FormFailuresKeepThePanelAndYesMayBePressedAgain) {
    openConsentScene();
    // Set after the scene is open, because the option matters when a form loads, not when the
    // manager starts.
    sdks->options.formLoadFails = true;
    manager->LoadConsentForm();
    world.stepSeconds(2);
    EXPECT_EQ(world.log().count(LogLevel::Info,
                                "ConsentFormListener - onConsentFormError, reason - "
                                "the form could not be loaded"),
              1);
    // Still in the consent scene: a failed load neither goes on to the menu nor blocks the second
    // press below.
    EXPECT_EQ(scene(), "GDPR");
    sdks->options.formLoadFails = false;
    manager->LoadConsentForm();
    world.stepSeconds(3);
    EXPECT_EQ(scene(), "MainMenu");
}

TEST_F(ConsentSceneTest, AFormThatFailsOnceShownGivesWayToTheNextOneYesBuilds) {
    openConsentScene();
    sdks->options.formShowFails = true;
    manager->LoadConsentForm();
    world.stepSeconds(2);
    // The attempt is counted although showing it fails, which is why the successful retry brings
    // the count to 2 and not 1.
    EXPECT_EQ(sdks->consent().formsShown(), 1);
    EXPECT_EQ(world.log().count(LogLevel::Info,
                                "ConsentFormListener - onConsentFormError, reason - "
                                "the form could not be shown"),
              1);
    EXPECT_EQ(scene(), "GDPR");
    sdks->options.formShowFails = false;
    manager->LoadConsentForm();
    world.stepSeconds(3);
    EXPECT_EQ(sdks->consent().formsShown(), 2) << "the new form is shown";
    // Two loads for two presses: the failed form is not shown again, a new one is built and
    // loaded.
    EXPECT_EQ(world.log().count(LogLevel::Info, ">>>>>>> Consent Form Is Loaded <<<<<<<<<<"), 2);
    EXPECT_EQ(scene(), "MainMenu");
}

// --- Placements ------------------------------------------------------------------------------

struct PlacementTest : ::testing::Test {
    TestWorld world;
    sdk::SimulatedSdks* sdks = nullptr;
    AdsManager* manager = nullptr;
    void SetUp() override {
        sdks = &world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>());
        // With `once` set the first-run keys are not written, so showAds has to be stored by hand,
        // and the skip flags stay unset unless a test stores them.
        stored::once.set(1);
        stored::showAds.set(1);
        manager = &world.add<AdsManager>("AdsManager");
        world.step();  // a manager without panels sets the SDK up at once
        // An assertion rather than an expectation: without an initialised SDK the calls recorded
        // by the tests would mean nothing.
        ASSERT_TRUE(ads().initialized());
    }
    sdk::SimulatedAds& ads() { return sdks->ads(); }
    // The SDK calls that `act` makes.
    std::vector<std::string> callsOf(const std::function<void()>& act) {
        // A count and not an iterator, because the list may reallocate as `act` adds to it. The
        // result is a copy of the entries from that index to the end, so it is empty when nothing
        // was called.
        std::size_t before = ads().calls().size();
        act();
        return {ads().calls().begin() + static_cast<long>(before), ads().calls().end()};
    }
    std::vector<std::string> placementCalls(P p) {
        return callsOf([&] { manager->ShowThisPlacementAds(p); });
    }
};

TEST_F(PlacementTest, WithShowAdsOffNothingIsShownNotEvenTheVideo) {
    stored::skipFirstPause.set(1);
    // Both values must silence the ads, so showAds has to be exactly 1 and not merely non-zero.
    for (int showAds : {0, 2}) {
        stored::showAds.set(showAds);
        for (P p : {P::mainmenu, P::banner, P::gameplay, P::onpause, P::rewarded, P::mrec})
            EXPECT_TRUE(placementCalls(p).empty()) << placementName(p);
    }
    // The flag is still 1 although onpause was asked for twice: showAds is tested before the skip
    // rule, so a silenced request does not use up the skip.
    EXPECT_EQ(stored::skipFirstPause.get(), 1);
}

TEST_F(PlacementTest, EachInterstitialPlacementSkipsItsFirstAdOnlyWhenAsked) {
    stored::skipFirstPause.set(1);
    // The skipped request clears its flag and makes no SDK call. The same placement asked again
    // gets as far as the SDK and, with nothing loaded, asks for an ad to be cached.
    EXPECT_TRUE(placementCalls(P::onpause).empty());
    EXPECT_EQ(world.log().count(LogLevel::Info, "** Pause First Ad Skiped **"), 1);
    EXPECT_EQ(stored::skipFirstPause.get(), 0);
    EXPECT_EQ(placementCalls(P::onpause), std::vector<std::string>{"cache(3)"});
    // No skip flag was stored for the main menu, so its very first request already reaches the
    // SDK.
    EXPECT_EQ(placementCalls(P::mainmenu), std::vector<std::string>{"cache(3)"});
    EXPECT_EQ(world.log().count(LogLevel::Info, "First Ad Skiped"), 1);
}

TEST_F(PlacementTest, AnInterstitialRefusedForItsPlacementShowsUnderDefaultUnlessPrecache) {
    struct Case {
        bool precache;
        std::vector<std::string> calls;
    };
    // Both cases are refused for "onpause" and allowed for "default". The finished ad is then
    // shown, while the precache one leads to a request for a better ad instead.
    for (const Case& c : {Case{false, {"canShow(3,onpause)", "canShow(3,default)", "show(3)"}},
                          Case{true, {"canShow(3,onpause)", "canShow(3,default)", "cache(3)"}}}) {
        ads().makeLoaded(sdk::AdType::Interstitial, c.precache);
        ads().refused = {"onpause"};
        EXPECT_EQ(placementCalls(P::onpause), c.calls) << "precache " << c.precache;
        // About 3 s of ad and 90 s of cap make 93 s, so 94 s leaves the next case a clear start.
        world.stepSeconds(94);  // the shown one closes, and the network's cap runs out
    }
}

TEST_F(PlacementTest, AClosedInterstitialAsksForTheNext) {
    ads().makeLoaded(sdk::AdType::Interstitial);
    EXPECT_EQ(placementCalls(P::gameplay),
              (std::vector<std::string>{"canShow(3,gameplay)", "show(3)"}));
    EXPECT_TRUE(ads().fullScreenShowing());
    // The simulated ad runs for three seconds; the extra tenth carries the test past its end.
    world.stepSeconds(3.1);
    EXPECT_FALSE(ads().fullScreenShowing());
    // This one request comes from the closing, since the placement found its ad loaded and had no
    // need to ask.
    EXPECT_EQ(ads().count("cache(3)"), 1);
    EXPECT_EQ(world.log().count(LogLevel::Info, "onInterstitialClosed"), 1);
    // A load takes about a second, so the ad requested at the closing has arrived by now.
    world.stepSeconds(1.1);
    EXPECT_EQ(world.log().count(LogLevel::Info, "onInterstitialLoaded"), 1);
}

// The network caps full-screen ads as a real one does: for 90 s after one ends it neither fills
// nor allows an interstitial, while the game goes on asking as it always does. A video the
// player asks for still plays, and it starts the 90 s again.
TEST_F(PlacementTest, TheNetworkServesAtMostOneInterstitialEveryNinetySeconds) {
    ads().makeLoaded(sdk::AdType::Interstitial);
    manager->ShowThisPlacementAds(P::gameplay);
    ASSERT_TRUE(ads().fullScreenShowing());
    world.stepSeconds(3.1);
    ASSERT_FALSE(ads().fullScreenShowing());
    world.stepSeconds(2);  // the next one has loaded
    EXPECT_EQ(world.log().count(LogLevel::Info, "onInterstitialLoaded"), 1);
    // With an ad loaded but capped, the manager falls back on asking for another, and nothing
    // opens for any of the three placements.
    for (P p : {P::onpause, P::mainmenu, P::gameplay}) {
        EXPECT_EQ(placementCalls(p), std::vector<std::string>{"cache(3)"}) << placementName(p);
        EXPECT_FALSE(ads().fullScreenShowing());
    }
    // These two calls go straight to the SDK, past the manager, to show that the cap is the
    // network's own and holds even if canShow is ignored.
    EXPECT_FALSE(ads().canShow(sdk::AdType::Interstitial, "default"));
    ads().show(sdk::AdType::Interstitial);
    EXPECT_FALSE(ads().fullScreenShowing()) << "shown anyway, the network says no";
    world.stepSeconds(87.8);  // 89.9 s after the first ended
    EXPECT_EQ(placementCalls(P::onpause), std::vector<std::string>{"cache(3)"});
    // The first ad ended at about 3 s and the test now stands at 3.1 + 2 + 87.8 + 0.2 = 93.1 s, so
    // 90.1 s have passed and the cap is over.
    world.stepSeconds(0.2);
    EXPECT_EQ(placementCalls(P::onpause),
              (std::vector<std::string>{"canShow(3,onpause)", "show(3)"}));
    EXPECT_TRUE(ads().fullScreenShowing()) << "90 s on, the next is served";
    world.stepSeconds(3.1);

    // A video asked for plays under the cap, and its end starts the cap anew.
    world.stepSeconds(30);
    ads().makeLoaded(sdk::AdType::RewardedVideo);
    // An interstitial is loaded as well, so that its refusal further down comes from the cap and
    // not from a lack of ads.
    ads().makeLoaded(sdk::AdType::Interstitial);
    manager->ShowThisPlacementAds(P::rewarded);
    EXPECT_TRUE(ads().fullScreenShowing());
    world.stepSeconds(3.1);
    world.stepSeconds(70);  // 100 s after the interstitial, 70 after the video
    // Counted from the interstitial alone, 90 s would be over by now. The refusal therefore shows
    // that the end of the video started a new count.
    EXPECT_EQ(placementCalls(P::gameplay), std::vector<std::string>{"cache(3)"});
    // The video ended 0.1 s before its step did, so 0.1 + 70 + 20.1 gives 90.2 s since then.
    world.stepSeconds(20.1);
    EXPECT_EQ(placementCalls(P::gameplay),
              (std::vector<std::string>{"canShow(3,gameplay)", "show(3)"}));
}

TEST_F(PlacementTest, BannerAtTheTopOrBottomAndNothingForAnotherPosition) {
    struct Case {
        AdsManager::BannerPosition position;
        std::vector<std::string> calls;
    };
    // The value 7 is cast in to stand outside the named positions; it must lead to no SDK call
    // instead of falling back on the top or the bottom.
    for (const Case& c : {Case{AdsManager::BannerPosition::Top, {"show(16,banner)"}},
                          Case{AdsManager::BannerPosition::Bottom, {"show(8,banner)"}},
                          Case{static_cast<AdsManager::BannerPosition>(7), {}}}) {
        manager->bannerPosition = c.position;
        EXPECT_EQ(placementCalls(P::banner), c.calls);
    }
}

TEST_F(PlacementTest, TheMrecSitsATenthAboveTheBottomOfTheDisplay) {
    // 1920 less a tenth is 1728 exactly. 1005 less a tenth is 904.5, which has to come out as 905,
    // so plain truncation to 904 would fail.
    for (auto [height, y] : {std::pair{1920, 1728}, std::pair{1005, 905}}) {
        Device::setResolution({1080, height});
        EXPECT_EQ(placementCalls(P::mrec),
                  std::vector<std::string>{"showMrecView(" + std::to_string(y) + ",-3,mrec)"});
    }
}

TEST_F(PlacementTest, ARewardedVideoRefusedForItsPlacementIsLoadedAnewAndNotShown) {
    ads().makeLoaded(sdk::AdType::RewardedVideo);
    ads().refused = {"rewarded"};
    // Unlike an interstitial, a refused video is not tried again under "default": there is one
    // canShow and then a request for a new video.
    EXPECT_EQ(placementCalls(P::rewarded),
              (std::vector<std::string>{"canShow(128,rewarded)", "cache(128)"}));
    EXPECT_FALSE(ads().fullScreenShowing());
}

TEST_F(PlacementTest, ALoadedRewardedVideoIsShownByItsCodeAlone) {
    ads().makeLoaded(sdk::AdType::RewardedVideo);
    // The placement name goes into canShow, but the recorded `show` carries the code by itself,
    // where a banner's also has its placement.
    EXPECT_EQ(placementCalls(P::rewarded),
              (std::vector<std::string>{"canShow(128,rewarded)", "show(128)"}));
    EXPECT_TRUE(ads().fullScreenShowing());
}

// Each SDK callback's line in the log, word for word and in order.
TEST_F(PlacementTest, EachCallbackLogsItsLines) {
    // One callback and the Info lines it must write. The callback takes the manager as an
    // argument, so the table can be written without capturing anything.
    struct Case {
        std::function<void(AdsManager&)> call;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {[](AdsManager& m) { m.onBannerLoaded(50, true); },
         {"onBannerLoaded", "Banner height - 50", "Banner precache - True"}},
        {[](AdsManager& m) { m.onBannerLoaded(90, false); },
         {"onBannerLoaded", "Banner height - 90", "Banner precache - False"}},
        {[](AdsManager& m) { m.onBannerFailedToLoad(); }, {"onBannerFailedToLoad"}},
        {[](AdsManager& m) { m.onBannerShown(); }, {"onBannerShown"}},
        {[](AdsManager& m) { m.onBannerClicked(); }, {"onBannerClicked"}},
        {[](AdsManager& m) { m.onBannerExpired(); }, {"onBannerExpired"}},
        {[](AdsManager& m) { m.onInterstitialLoaded(false); }, {"onInterstitialLoaded"}},
        {[](AdsManager& m) { m.onInterstitialFailedToLoad(); }, {"onInterstitialFailedToLoad"}},
        {[](AdsManager& m) { m.onInterstitialShowFailed(); }, {"onInterstitialShowFailed"}},
        {[](AdsManager& m) { m.onInterstitialShown(); }, {"onInterstitialShown"}},
        {[](AdsManager& m) { m.onInterstitialClosed(); }, {"onInterstitialClosed"}},
        {[](AdsManager& m) { m.onInterstitialClicked(); }, {"onInterstitialClicked"}},
        {[](AdsManager& m) { m.onInterstitialExpired(); }, {"onInterstitialExpired"}},
        {[](AdsManager& m) { m.onRewardedVideoLoaded(true); }, {"onRewardedVideoLoaded"}},
        {[](AdsManager& m) { m.onRewardedVideoFailedToLoad(); }, {"onRewardedVideoFailedToLoad"}},
        {[](AdsManager& m) { m.onRewardedVideoShowFailed(); }, {"onRewardedVideoShowFailed"}},
        {[](AdsManager& m) { m.onRewardedVideoShown(); }, {"onRewardedVideoShown"}},
        {[](AdsManager& m) { m.onRewardedVideoClosed(false); },
         {"onRewardedVideoClosed. Finished - False"}},
        {[](AdsManager& m) { m.onRewardedVideoExpired(); }, {"onRewardedVideoExpired"}},
        {[](AdsManager& m) { m.onRewardedVideoClicked(); }, {"onRewardedVideoClicked"}},
        {[](AdsManager& m) { m.onMrecLoaded(true); }, {"onMrecLoaded. Precache - True"}},
        {[](AdsManager& m) { m.onMrecFailedToLoad(); }, {"onMrecFailedToLoad"}},
        {[](AdsManager& m) { m.onMrecShown(); }, {"onMrecShown"}},
        {[](AdsManager& m) { m.onMrecClicked(); }, {"onMrecClicked"}},
        {[](AdsManager& m) { m.onMrecExpired(); }, {"onMrecExpired"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        // Each callback starts with an empty log, as the lines are compared as a whole list.
        // onInterstitialClosed also asks for the next ad, and that request must add no Info line.
        world.log().clear();
        c.call(*manager);
        std::vector<std::string> logged;
        for (const LogEntry& e : world.log().entries())
            if (e.level == LogLevel::Info) logged.push_back(e.text);
        EXPECT_EQ(logged, c.lines);
    }
}

TEST_F(PlacementTest, AVideoAskedForAheadIsAskedForUntilOneIsReadyAndNotWhileShowAdsIsOff) {
    // Returns just the SDK calls of one CacheRewardedVideo, so the three uses below do not see
    // each other's.
    auto ahead = [&] { return callsOf([&] { manager->CacheRewardedVideo(); }); };
    stored::showAds.set(0);
    EXPECT_TRUE(ahead().empty());
    stored::showAds.set(1);
    EXPECT_EQ(ahead(), std::vector<std::string>{"cache(128)"});
    // Lets the requested video finish loading, after which asking ahead again has nothing to do.
    world.stepSeconds(1.1);
    EXPECT_TRUE(ahead().empty()) << "one is ready";
    // Asking ahead only loads; a video opens when its placement is asked for.
    EXPECT_FALSE(ads().fullScreenShowing());
}

TEST(AdsRevive, AWatchedVideoRevivesThePlaneOnItsOwn) {
    TestWorld world;
    auto& sdks = world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>());
    stored::once.set(1);
    stored::showAds.set(1);
    test::RunFixture run(world);
    world.step();
    run.startRun();
    // A sliver of fuel ends the run almost at once, without flying a whole tank empty.
    run.logic->fuelSider->setValue(0.001f);
    world.stepSeconds(1.5);  // out of fuel: the run-over panel and the revive offer
    ASSERT_TRUE(run.gm->revivePanel->activeSelf());

    EXPECT_EQ(sdks.ads().count("cache(128)"), 1) << "the offer asked for a video as it opened";
    run.gm->ShowRewardedVideo();  // none loaded yet: the press asks again and shows nothing
    EXPECT_EQ(sdks.ads().count("cache(128)"), 2);
    EXPECT_FALSE(sdks.ads().fullScreenShowing());
    // The requested video takes about a second to load, so the second press finds it ready and
    // plays it.
    world.stepSeconds(1.1);
    run.gm->ShowRewardedVideo();
    EXPECT_TRUE(sdks.ads().fullScreenShowing());
    // Past the video's three seconds. The revive must follow from its end, with no further press:
    // the plane flies, the panel is gone and the fuel is back.
    world.stepSeconds(3.1);
    EXPECT_FALSE(GameManager::isDied);
    EXPECT_TRUE(run.plane().controller->startMoving);
    EXPECT_FALSE(run.gm->restartPanel->activeSelf());
    // Nearly full rather than full, since the plane is flying again and may have burnt a little
    // fuel by the time this is read.
    EXPECT_GT(run.logic->fuelSider->value(), 0.99f * run.logic->fuelSider->maxValue());
    EXPECT_EQ(world.log().count(LogLevel::Info, "onRewardedVideoFinished. Reward: 1 revive"), 1);
    EXPECT_EQ(world.log().count(LogLevel::Info, "onRewardedVideoClosed. Finished - True"), 1);
}

TEST(AdsRevive, TheOfferAsksForAVideoAsItOpensSoThatOnePressPlaysIt) {
    TestWorld world;
    auto& sdks = world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>());
    stored::once.set(1);
    stored::showAds.set(1);
    stored::RemoveAds.set(1);  // the video is the one ad that stays
    test::RunFixture run(world);
    world.step();
    run.startRun();
    run.logic->fuelSider->setValue(0.001f);
    // The offer opens after about a second and its video needs another to load. The 1.5 s of the
    // test above would be too short for a single press to play it.
    world.stepSeconds(2.3);  // the offer opened a second after the run ended
    ASSERT_TRUE(run.gm->revivePanel->activeSelf());
    run.gm->ShowRewardedVideo();
    EXPECT_TRUE(sdks.ads().fullScreenShowing()) << "one press";
    // Still the request made when the offer opened; the press found a loaded video and did not ask
    // for one again.
    EXPECT_EQ(sdks.ads().count("cache(128)"), 1);
}

TEST(AdsRevive, AFinishedVideoRunsTheExtraRewardOnceWhenOneIsSet) {
    TestWorld world;
    auto& m = world.add<AdsManager>("AdsManager");
    world.step();
    // A finish with no reward set is not saved up: the reward given below runs for the second
    // finish and leaves the counter at 1, not 2.
    m.onRewardedVideoFinished(1, "revive");  // none set: harmless
    int given = 0;
    m.setReward([&given] { ++given; });
    m.onRewardedVideoFinished(1, "revive");
    EXPECT_EQ(given, 1);
}

TEST(AdsRevive, AVideoFinishedOutsideARunIsHarmless) {
    TestWorld world;
    auto& m = world.add<AdsManager>("AdsManager");
    world.step();
    // No run was built here, so there is no plane to bring back. The manager has to warn and still
    // log the reward with its fraction.
    m.onRewardedVideoFinished(2.5, "coins");
    EXPECT_EQ(world.log().count(LogLevel::Warning, "nothing to revive"), 1);
    EXPECT_EQ(world.log().count(LogLevel::Info, "onRewardedVideoFinished. Reward: 2.5 coins"), 1);
}

TEST(AdsRevive, TheRewardIsLoggedInPlainDecimals) {
    TestWorld world;
    auto& m = world.add<AdsManager>("AdsManager");
    world.step();
    // The amounts are ones that common formatting spoils: a stream's default six digits would turn
    // 1234567.5 into 1.23457e+06, and std::to_string would write 1 as 1.000000 and cut 0.0000125
    // to six decimals.
    for (auto [amount, text] :
         {std::pair{1.0, "1"}, std::pair{0.1, "0.1"}, std::pair{1234567.5, "1234567.5"},
          std::pair{12345678901.0, "12345678901"}, std::pair{0.0000125, "0.0000125"},
          std::pair{-3.0, "-3"}}) {
        m.onRewardedVideoFinished(amount, "coins");
        EXPECT_EQ(
            world.log().count(LogLevel::Info,
                              std::string("onRewardedVideoFinished. Reward: ") + text + " coins"),
            1)
            << text;
    }
}

TEST(AdsStorePages, RateUsAndMoreGamesOpenThePlatformsPages) {
    TestWorld world;
    auto& m = world.add<AdsManager>("AdsManager");
    m.iosRateusAppId = "123456";
    m.androidMoreGamesUrl = "https://example.com/android-games";
    m.iOSMoreGamesUrl = "https://example.com/ios-games";
    world.step();
    // Ends up in the Android store link, while the iPhone link is built from iosRateusAppId.
    Device::setPackageId("com.example.contrail");
    Device::setPlatform(Device::Platform::IPhone);
    m.RateUs();
    m.MoreGames();
    Device::setPlatform(Device::Platform::Android);
    m.RateUs();
    m.MoreGames();
    auto urls = Device::openedUrls();
    // Stops the test on a wrong count, because the lines below index the list up to 3. The order
    // is that of the presses: iPhone rating and games, then Android rating and games.
    ASSERT_EQ(urls.size(), 4u);
    EXPECT_TRUE(urls[0].ends_with("/us/app/id123456"));
    EXPECT_EQ(urls[1], "https://example.com/ios-games");
    EXPECT_TRUE(urls[2].ends_with("/store/apps/details?id=com.example.contrail"));
    EXPECT_EQ(urls[3], "https://example.com/android-games");
    // Undoes the platform change, so that tests expecting the default platform's key and pages are
    // not affected by it.
    Device::setPlatform(Device::Platform::Other);
}

}  // namespace
}  // namespace contrail

namespace contrail {
namespace {

TEST(ConsentPanel, NoStoresTheRefusalAndQuitsPrivacyOpensThePolicy) {
    test::TestWorld world;
    auto& gdpr = world.add<GDPR>("ConsentPanel");
    gdpr.privacyPolicyUrl = "https://example.com/privacy";
    world.step();
    // A marker other than 0, so that the 0 read after the refusal must have been written by
    // onNoClick.
    stored::result_gdpr.set(3);
    gdpr.onPLClick();
    EXPECT_EQ(Device::openedUrls(), std::vector<std::string>{"https://example.com/privacy"});
    gdpr.onNoClick();
    EXPECT_EQ(stored::result_gdpr.get(-1), 0);
    // Read with -1 as the default: a 0 proves that the second key was written too, and not just
    // left out.
    EXPECT_EQ(stored::result_gdpr_sdk.get(-1), 0);
    EXPECT_TRUE(world.engine().quitRequested());
}

TEST(AdTestPanel, ItInitialisesAgainAndEachButtonAsksForItsPlacement) {
    test::TestWorld world;
    auto& sdks = world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>());
    stored::once.set(1);
    stored::showAds.set(1);
    world.add<AdsManager>("AdsManager");
    world.step();
    // Added after the manager has started, so that the panel's own initialisation comes second and
    // can be counted.
    auto& panel = world.add<Testing>("TestPanel");
    world.step();
    EXPECT_EQ(sdks.ads().initializations(), 2) << "once by the manager, once by the panel";
    panel.ShowBanner();
    panel.HideBanner();
    panel.ShowMerc();
    panel.HideMerc();
    panel.ShowRewarded();
    panel.ShowInterstitial();
    auto& calls = sdks.ads().calls();
    // Six button presses make one SDK call each, so the last six entries are the panel's and the
    // set-up calls before them are left out.
    std::vector<std::string> tail(calls.end() - 6, calls.end());
    // The MREC's 648 is nine tenths of the 720-pixel height. The banner is shown with code 8 and
    // hidden with code 4, and the last two buttons find nothing loaded, so they ask for ads
    // instead of showing any.
    EXPECT_EQ(tail,
              (std::vector<std::string>{"show(8,banner)", "hide(4)", "showMrecView(648,-3,mrec)",
                                        "hideMrecView", "cache(128)", "cache(3)"}));
}

}  // namespace
}  // namespace contrail

namespace contrail {
namespace {

TEST(SimulatedAds, OnScreenTheCountdownOfAStartWaitsForTheAdItShows) {
    test::TestWorld world;
    sdk::SimulatedOptions o;
    // Makes the SDKs draw their ads as objects in the scene; such an ad holds the game, which the
    // countdown here depends on.
    o.visible = true;
    auto& sdks = world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>(o));
    stored::once.set(1);
    stored::showAds.set(1);
    test::RunFixture run(world);
    world.step();
    sdks.ads().makeLoaded(sdk::AdType::Interstitial);
    run.gm->GameStart();
    ASSERT_TRUE(sdks.ads().fullScreenShowing());
    // Just short of the ad's three seconds. The countdown text must still be at its first number,
    // although a start without an ad would have moved on by now.
    world.stepSeconds(2.9);
    EXPECT_EQ(run.gm->countDownText->text, "3") << "the countdown waits beneath the ad";
    world.stepSeconds(0.2);
    EXPECT_FALSE(sdks.ads().fullScreenShowing());
    // The ad ended at about 3 s and the test is now at 2.9 + 0.2 + 3.5 = 6.6 s, so 3.6 s of
    // countdown have run; the next 0.6 s make it 4.2 s and the plane moves.
    world.stepSeconds(3.5);
    EXPECT_FALSE(run.plane().controller->startMoving);
    world.stepSeconds(0.6);
    EXPECT_TRUE(run.plane().controller->startMoving) << "four seconds after the ad";
}

TEST(SimulatedAds, OnScreenAFullScreenAdHoldsTheGameAndShowsWhatItIs) {
    test::TestWorld world;
    sdk::SimulatedOptions o;
    o.visible = true;
    auto& sdks = world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>(o));
    // The SDK is started directly, without a manager, so what follows is the work of the simulated
    // ad alone.
    sdks.ads().initialize("key", 647, true);
    sdks.ads().makeLoaded(sdk::AdType::RewardedVideo);
    world.step();
    double before = world.engine().clock().seconds();
    sdks.ads().show(sdk::AdType::RewardedVideo);
    EXPECT_TRUE(world.scene().find("SdkFullScreen"));
    world.stepSeconds(2);
    // An exact comparison of doubles is right here: a held clock must not move by even one frame.
    EXPECT_EQ(world.engine().clock().seconds(), before) << "game time stands still";
    EXPECT_TRUE(AudioListener::pause());
    world.stepSeconds(1.1);
    EXPECT_FALSE(sdks.ads().fullScreenShowing());
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_FALSE(AudioListener::pause());
    // The ad's objects leave the scene a frame after it closes, so they are looked for after one
    // more step.
    world.step();
    EXPECT_FALSE(world.scene().find("SdkFullScreen"));
}

// As a real one does, a full-screen ad offers its close button after a second. A video closed
// early pays no reward; an interstitial closed early closes as if it had run out.
TEST(SimulatedAds, AFullScreenAdCanBeClosedAfterASecondAndAnEarlyVideoPaysNothing) {
    // Writes down the callbacks in the order they arrive, so one comparison checks both which ones
    // came and in what order.
    struct Listener : sdk::AdsListener {
        std::vector<std::string> heard;
        void onInterstitialClosed() override { heard.push_back("interstitial closed"); }
        void onRewardedVideoFinished(double, const std::string&) override {
            heard.push_back("video finished");
        }
        void onRewardedVideoClosed(bool finished) override {
            heard.push_back(finished ? "video closed, finished" : "video closed early");
        }
    };
    for (int type : {sdk::AdType::RewardedVideo, sdk::AdType::Interstitial}) {
        SCOPED_TRACE(type);
        // A fresh world for each type, so that the cap started by the video's end cannot hold back
        // the interstitial of the second pass.
        test::TestWorld world;
        sdk::SimulatedOptions o;
        o.visible = true;
        auto& sdks = world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>(o));
        Listener listener;
        sdks.ads().setRewardedVideoCallbacks(&listener);
        sdks.ads().setInterstitialCallbacks(&listener);
        sdks.ads().initialize("key", 647, true);
        sdks.ads().makeLoaded(type);
        world.step();
        sdks.ads().show(type);
        // At sixty frames a second this is one frame short of a full second; the single step below
        // completes it and brings the button.
        world.step(59);
        EXPECT_FALSE(world.scene().find("AdClose")) << "not in its first second";
        world.step();
        Ref<SceneObject> close = world.scene().find("AdClose");
        ASSERT_TRUE(close);
        ASSERT_TRUE(close->activeInHierarchy());
        ASSERT_TRUE(close->getComponent<Button>()->click());
        EXPECT_FALSE(sdks.ads().fullScreenShowing());
        EXPECT_FALSE(world.engine().suspended()) << "the game goes on";
        // The click ends the ad and releases the game at once, but the callback is kept for the
        // next frame, so a listener is not run from within the button's own handling.
        EXPECT_TRUE(listener.heard.empty()) << "nothing is delivered inside the click";
        world.step();
        const std::vector<std::string> early =
            type == sdk::AdType::RewardedVideo ? std::vector<std::string>{"video closed early"}
                                               : std::vector<std::string>{"interstitial closed"};
        EXPECT_EQ(listener.heard, early);
        // Runs past the moment when the ad would have ended by itself. An end left pending would
        // add a second closing, or a reward for a video that was not watched.
        world.stepSeconds(3);
        EXPECT_EQ(listener.heard, early) << "the ad's own end no longer comes";
        EXPECT_FALSE(world.scene().find("SdkFullScreen"));
        EXPECT_FALSE(AudioListener::pause());

        // Watched to its end, the video still pays.
        if (type != sdk::AdType::RewardedVideo) continue;
        listener.heard.clear();
        // The first video was used up by being shown, so another has to be loaded before the full
        // viewing.
        sdks.ads().makeLoaded(type);
        sdks.ads().show(type);
        world.stepSeconds(3.1);
        // The reward is reported before the closing, and the closing itself says that the video
        // was finished.
        EXPECT_EQ(listener.heard,
                  (std::vector<std::string>{"video finished", "video closed, finished"}));
    }
}

// The banner stays a strip at the foot of the screen, whatever else is up.
TEST(SimulatedAds, TheBannerStaysSmall) {
    test::TestWorld world;
    sdk::SimulatedOptions o;
    o.visible = true;
    auto& sdks = world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>(o));
    sdks.ads().initialize("key", 647, true);
    sdks.ads().show(sdk::AdType::BannerBottom, "banner");
    world.step();
    Ref<SceneObject> banner = world.scene().find("SdkBanner");
    ASSERT_TRUE(banner);
    const Rect r = banner->getComponent<Image>()->rect;
    // Two per cent of 1280 x 720 is 18,432 square pixels; a strip of 320 x 50, for example, takes
    // 16,000.
    EXPECT_LE(r.width * r.height, 0.02f * 1280 * 720);
    // The y axis runs downwards, so y plus height is the lower edge, which must lie within 20
    // pixels of the bottom at 720.
    EXPECT_GE(r.y + r.height, 700);
}

}  // namespace
}  // namespace contrail

namespace contrail {
namespace {

TEST(SimulatedConsent, OnScreenTheDialogAsksAndTheAnswerComesAtTheNextFrame) {
    // Records the form's callbacks in order, with a closing written as the name of the status it
    // carries.
    struct Listener : sdk::ConsentFormListener {
        std::vector<std::string> heard;
        void onConsentFormLoaded() override { heard.push_back("loaded"); }
        void onConsentFormError(const sdk::ConsentError&) override { heard.push_back("error"); }
        void onConsentFormOpened() override { heard.push_back("opened"); }
        void onConsentFormClosed(const sdk::Consent& c) override {
            heard.push_back(sdk::statusName(c.status));
        }
    };
    // Both answers go through the same steps in a world of their own; only the button pressed and
    // the final status differ.
    for (const char* choice : {"ConsentAgree", "ConsentDecline"}) {
        SCOPED_TRACE(choice);
        test::TestWorld world;
        sdk::SimulatedOptions o;
        o.visible = true;
        auto& sdks = world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>(o));
        Listener listener;
        auto form = sdks.consent().buildForm(&listener);
        form->load();
        world.step();
        // The load is delivered by the frame just stepped, and the dialog needs another before its
        // buttons can be found.
        ASSERT_TRUE(form->isLoaded());
        form->showAsDialog();
        world.step();
        Ref<SceneObject> button = world.scene().find(choice);
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->getComponent<Button>()->click());
        // The two entries are "loaded" and "opened"; the answer is held back until the next frame,
        // as the closing of an ad is.
        EXPECT_EQ(listener.heard.size(), 2u) << "nothing is delivered inside the click";
        world.step();
        // The choice is turned into a std::string first, since comparing it with the literal
        // directly would compare two pointers and not the text.
        std::string answer =
            std::string(choice) == "ConsentAgree" ? "PERSONALIZED" : "NON_PERSONALIZED";
        EXPECT_EQ(listener.heard, (std::vector<std::string>{"loaded", "opened", answer}));
        // Clearing the dialog away takes one frame more than delivering the answer.
        world.step();
        EXPECT_FALSE(world.scene().find("SdkConsent")) << "the dialog is gone";
    }
}

}  // namespace
}  // namespace contrail
