// The start-up scenes, as content.
#include "content/menu_scenes.h"

#include "ads/ads_manager.h"
#include "ads/gdpr.h"
#include "content/cross_promotion_panel.h"
#include "content/gameplay_scene.h"
#include "content/menu_keys.h"
#include "content/persistent.h"
#include "content/save_notice.h"
#include "content/scene_fade.h"
#include "content/scene_kit.h"
#include "content/settings_panel.h"
#include "content/stats_panel.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/services/camera.h"
#include "platform/services/device.h"
#include "platform/services/replay_file.h"
#include "progress/scene_utilities.h"
#include "progress/sounds_setting.h"
#include "progress/stored_keys.h"
#include "run/run_numbers.h"

namespace contrail {

using namespace kit;

namespace {

// A camera that only clears to the menus' colour (the menus have no world to show).
void menuCamera(Scene& s) {
    SceneObject& o = s.create("Main Camera");
    o.setTag("MainCamera");
    auto& cam = o.addComponent<Camera>();
    cam.background = style::backdrop;
}

void title(Scene& s, SceneObject* parent, float y = 90) {
    label(s, "Title", {240, y, 800, 110}, "CONTRAIL", 96, parent, Text::Align::Center,
          palette::gold);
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

    consent.addComponent<MenuKeys>().preferred = {"YesButton"};
    manager.consentPanel = consent;
    manager.loadingPanel = loadingPanel;
    buildSceneFade(s);
    buildSaveNotice(s);
}

void buildMainMenuScene(Scene& s) {
    ensurePersistentObjects(s);
    menuCamera(s);
    SceneObject& menu = s.create("Menu");
    title(s, &menu, 50);
    label(s, "Tagline", {240, 158, 800, 36}, "Take off, fly far, shoot straight", 24, &menu,
          Text::Align::Center, style::textDim);
    // What the player has so far: coins and the best distance.
    card(s, "Progress", {390, 204, 500, 50}, &menu);
    coinIcon(s, {414, 216, 26, 26}, &menu);
    label(s, "Coins", {450, 204, 180, 50}, std::to_string(stored::Coins.get()), style::bodySize + 4,
          &menu, Text::Align::Left, style::accent);
    label(s, "Best", {630, 204, 236, 50},
          "BEST  " + formatDistanceFlight(stored::BestScore.get()) + kDistanceSuffix,
          style::bodySize + 4, &menu, Text::Align::Right);
    button(s, "PlayButton", {490, 276, 300, 90}, "PLAY", &menu, 40).addHandler([] {
        SceneLoader::load(kGamePlayScene);
    });
    auto& settings = s.create("SoundsSetting").addComponent<SoundsSetting>();
    SceneObject& tunes = s.create("Tunes");
    AudioSource& tune = sound(s, tunes, "MenuMusic", "music_menu", true, 0.6f);
    tune.playOnWake = true;
    settings.audios.push_back(tune);  // the music switch silences it
    Button& settingsButton =
        button(s, "SettingsButton", {490, 380, 300, 56}, "SETTINGS", &menu, style::buttonSize);
    Button& statsButton = button(s, "StatsButton", {60, 390, 300, 56}, "STATS", &menu, 22);
    button(s, "RateButton", {390, 450, 240, 56}, "RATE US", &menu, 22).addHandler([] {
        if (AdsManager::instance) AdsManager::instance->RateUs();
    });
    button(s, "MoreGamesButton", {650, 450, 240, 56}, "MORE GAMES", &menu, 22).addHandler([] {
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
    Ref<SettingsPanel> panel = buildSettingsPanel(s);
    settingsButton.addHandler([panel] { panel->open(nullptr); });
    // The runs so far, drawn.
    Ref<StatsPanel> stats = buildStatsPanel(s);
    statsButton.addHandler([stats] { stats->open(); });
    // The menu is where every way back ends; Esc only closes the panel over it.
    auto& keys = menu.addComponent<MenuKeys>();
    keys.preferred = {"PlayButton"};
    keys.back = [panel, stats] {
        if (panel->isOpen()) panel->close();
        if (stats->isOpen()) stats->close();
    };
    buildSceneFade(s);
    buildSaveNotice(s);
}

}  // namespace contrail
