// The start-up scenes, as content.
#include "content/menu_scenes.h"

#include "ads/ads_manager.h"
#include "ads/gdpr.h"
#include "content/cross_promotion_panel.h"
#include "content/gameplay_scene.h"
#include "content/persistent.h"
#include "content/save_notice.h"
#include "content/scene_kit.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/services/camera.h"
#include "platform/services/device.h"
#include "platform/services/replay_file.h"
#include "progress/scene_utilities.h"
#include "progress/sounds_setting.h"

namespace contrail {

using namespace kit;

namespace {

constexpr Color kBackdrop{0.07f, 0.1f, 0.18f};

// A camera that only clears to the menus' colour (the menus have no world to show).
void menuCamera(Scene& s) {
    SceneObject& o = s.create("Main Camera");
    o.setTag("MainCamera");
    auto& cam = o.addComponent<Camera>();
    cam.background = kBackdrop;
}

void title(Scene& s, SceneObject* parent, float y = 90) {
    label(s, "Title", {240, y, 800, 110}, "CONTRAIL", 96, parent, Text::Align::Center,
          palette::gold);
}

// On/off switch for one output: the caption shows the state; a click turns it over.
void outputSwitch(Scene& s, SceneObject& parent, const char* name, Rect r, bool (*isOn)(),
                  void (*set)(bool)) {
    Button& b = button(s, name, r, "", &parent, 22);
    Ref<Text> caption = b.object().child(0).getComponent<Text>();
    std::string what = name;
    auto show = [caption, what, isOn] { caption->text = what + (isOn() ? ": ON" : ": OFF"); };
    show();
    b.addHandler([show, isOn, set] {
        set(!isOn());
        show();
    });
}

}  // namespace

void ShowWhenBestRunKept::update() {
    bool kept = Replays::bestRunKept();
    if (button && button->activeSelf() != kept) button->setActive(kept);
}

void buildSplashScene(Scene& s) {
    menuCamera(s);
    title(s, nullptr, 260);
    label(s, "Loading", {240, 400, 800, 40}, "Loading...", 28, nullptr);
    s.create("Loader").addComponent<loading>();
    buildSaveNotice(s);
}

void buildConsentScene(Scene& s) {
    menuCamera(s);
    SceneObject& managerObj = s.create("AdsManager");
    auto& manager = managerObj.addComponent<AdsManager>();
    manager.androidZorvoAppId = "contrail-android";
    manager.iOSZorvoAppId = "contrail-desktop";
    manager.androidMoreGamesUrl = "https://contrail.example.com/more-games";
    manager.iOSMoreGamesUrl = "https://contrail.example.com/more-games";
    manager.iosRateusAppId = "0000000000";
    manager.skipFirstMainMenu = true;  // no ad before a new player has flown once

    SceneObject& consent = s.create("ConsentPanel");
    auto& gdpr = consent.addComponent<GDPR>();
    gdpr.privacyPolicyUrl = "https://contrail.example.com/privacy";
    gdpr.mainPanel = card(s, "Backdrop", {190, 120, 900, 480}, &consent);
    title(s, &consent, 140);
    gdpr.mainText = label(s, "Question", {230, 260, 820, 120},
                          "Contrail is free and shows ads. May we ask the ad service to choose "
                          "ads that suit you?",
                          26, &consent);
    Ref<GDPR> g = gdpr;
    button(s, "YesButton", {260, 420, 360, 80}, "YES, CONTINUE", &consent, 28).addHandler([g] {
        g->onYesClick();
    });
    button(s, "NoButton", {660, 420, 360, 80}, "NO, QUIT", &consent, 28).addHandler([g] {
        g->onNoClick();
    });
    button(s, "PrivacyButton", {490, 520, 300, 50}, "Privacy policy", &consent, 20).addHandler([g] {
        g->onPLClick();
    });

    SceneObject& loadingPanel = s.create("LoadingPanel");
    title(s, &loadingPanel, 260);
    label(s, "Text", {240, 400, 800, 40}, "Loading...", 28, &loadingPanel);

    manager.consentPanel = consent;
    manager.loadingPanel = loadingPanel;
    buildSaveNotice(s);
}

void buildMainMenuScene(Scene& s) {
    ensurePersistentObjects(s);
    menuCamera(s);
    SceneObject& menu = s.create("Menu");
    title(s, &menu, 70);
    label(s, "Tagline", {240, 180, 800, 40}, "Take off, fly far, shoot straight", 26, &menu);
    button(s, "PlayButton", {490, 260, 300, 90}, "PLAY", &menu, 40).addHandler([] {
        SceneLoader::load(kGamePlayScene);
    });
    auto& settings = s.create("SoundsSetting").addComponent<SoundsSetting>();
    SceneObject& tunes = s.create("Tunes");
    AudioSource& tune = sound(s, tunes, "MenuMusic", "music_menu", true, 0.6f);
    tune.playOnWake = true;
    settings.audios.push_back(tune);  // the music switch silences it
    outputSwitch(
        s, menu, "Music", {340, 380, 190, 56}, [] { return SoundsSetting::musicOff; },
        [](bool v) { SoundsSetting::Instance->MusicBtn(v); });
    outputSwitch(
        s, menu, "Sound", {545, 380, 190, 56}, [] { return SoundsSetting::soundOff; },
        [](bool v) { SoundsSetting::Instance->SoundBtn(v); });
    outputSwitch(
        s, menu, "Vibration", {750, 380, 190, 56}, [] { return SoundsSetting::vibrationOff; },
        [](bool v) { SoundsSetting::Instance->VibrationBtn(v); });
    button(s, "RateButton", {390, 460, 240, 56}, "RATE US", &menu, 22).addHandler([] {
        if (AdsManager::instance) AdsManager::instance->RateUs();
    });
    button(s, "MoreGamesButton", {650, 460, 240, 56}, "MORE GAMES", &menu, 22).addHandler([] {
        if (AdsManager::instance) AdsManager::instance->MoreGames();
    });
    button(s, "QuitButton", {540, 560, 200, 50}, "QUIT", &menu, 22).addHandler([] {
        Device::quit();
    });
    // Once a best run is kept (maybe while the menu is up), it can be watched again.
    Button& watch = button(s, "WatchBestButton", {60, 460, 300, 56}, "WATCH BEST RUN", &menu, 22);
    watch.addHandler([] {
        if (!Replays::watchBestRun()) Log::info("No replay viewer here: the best run stays");
    });
    watch.object().setActive(Replays::bestRunKept());
    menu.addComponent<ShowWhenBestRunKept>().button = watch.object();
    buildCrossPromotionPanel(s, &menu, {920, 460, kCrossPromotionWidth, kCrossPromotionHeight});
    buildSaveNotice(s);
}

}  // namespace contrail
