// The start-up scenes, as content.
#include "content/menu_scenes.h"

#include <algorithm>

#include "ads/ads_manager.h"
#include "ads/gdpr.h"
#include "content/cross_promotion_panel.h"
#include "content/flyover.h"
#include "content/gameplay_scene.h"
#include "content/menu_keys.h"
#include "content/persistent.h"
#include "content/plane_catalog.h"
#include "content/plane_paint.h"
#include "content/save_notice.h"
#include "content/scene_fade.h"
#include "content/scene_kit.h"
#include "content/settings_panel.h"
#include "content/stats_panel.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/services/camera.h"
#include "platform/services/device.h"
#include "platform/services/replay_file.h"
#include "platform/ui/ui_layer.h"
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

void ShowWhenBestRunKept::place(bool kept) {
    if (!quit || placed_ == static_cast<int>(kept)) return;
    placed_ = kept;
    const float top = kept ? quitTop : quitTopWithout;
    const float by = top - quit->rect.y;
    quit->rect.y = top;
    // The caption moves with its button.
    for (SceneObject* child : quit->object().children())
        if (auto t = child->getComponent<Text>()) t->rect.y += by;
}

void ShowWhenBestRunKept::update() {
    bool kept = Replays::bestRunKept();
    if (button && button->activeSelf() != kept) button->setActive(kept);
    place(kept);
}

void SplashCard::update() {
    elapsed_ += Time::realFrameTime();
    const float left = kSeconds - elapsed_;
    if (veil) veil->color.a = std::clamp(1 - left / kFadeOut, 0.0f, 1.0f);
    if (left <= 0 && loader && !loader->activeSelf()) loader->setActive(true);
}

void buildSplashScene(Scene& s) {
    // The game's plane, seen from ahead and to its left, over the green it will fly.
    FlyoverView view;
    view.camera = {-5.5f, 7.6f, 10};
    view.cameraAngles = {7, 151, 0};
    view.plane = {0, 6, 0};
    buildFlyover(s, planePaint(0), view);
    SceneObject& card = s.create("TitleCard");
    panel(s, "Band", {0, 60, 1280, 150}, Color{0.03f, 0.05f, 0.12f, 0.45f}, &card);
    title(s, &card, 80);
    label(s, "Tagline", {240, 610, 800, 40}, "Take off, fly far, shoot straight", 26, &card,
          Text::Align::Center, style::text);
    SceneObject& loader = s.create("Loader");
    loader.addComponent<loading>();
    loader.setActive(false);
    auto& splash = card.addComponent<SplashCard>();
    splash.loader = loader;
    buildSceneFade(s);
    // Over the card, under the SDK's screens: the fade out into the consent dialog.
    SceneObject& out = s.create("FadeOut");
    out.addComponent<UiLayer>().order = 901;
    splash.veil = panel(s, "Veil", {0, 0, 1280, 720}, Color{0, 0, 0, 0}, &out);
    buildSaveNotice(s);
}

// The manager object is created first and its panels last, so its two panel fields can only be
// filled near the end. It is the AdsManager that the main menu's buttons later look for through
// `instance`.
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
    // Each button's handler copies this Ref, since the local reference to the component is gone by
    // the time a button is pressed.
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

    // Title and text stand exactly where the splash scene has them, so passing from one to the
    // other does not make them jump. Neither this panel nor the consent panel is hidden here; that
    // is left to the components that hold them.
    SceneObject& loadingPanel = s.create("LoadingPanel");
    title(s, &loadingPanel, 260);
    label(s, "Text", {240, 400, 800, 40}, "Loading...", 28, &loadingPanel);

    // The first key puts the focus on YES. `back` stays unset, so Esc neither answers the question
    // nor closes it.
    consent.addComponent<MenuKeys>().preferred = {"YesButton"};
    manager.consentPanel = consent;
    manager.loadingPanel = loadingPanel;
    // The notice is built after the fade, so it is drawn above it and stays readable while the
    // scene fades.
    buildSceneFade(s);
    buildSaveNotice(s);
}

void buildMainMenuScene(Scene& s) {
    ensurePersistentObjects(s);
    // The selected plane flies over the green behind the menu, off to the left of its column.
    FlyoverView view;
    view.camera = {0, 11, -22};
    view.cameraAngles = {13, 0, 0};
    view.plane = {-15, 7, 10};
    view.planeTurn = 0;
    buildFlyover(s,
                 planePaint(static_cast<std::size_t>(stored::selectedPlane(planeCatalog().size()))),
                 view);
    SceneObject& menu = s.create("Menu");
    // A veil behind the title and the column, so that they read over sky and ground alike.
    panel(s, "Veil", {0, 0, 1280, 720}, Color{0.03f, 0.05f, 0.12f, 0.28f}, &menu);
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
    // One column, one step (style::gap) between its rows.
    constexpr float kColumn = 490, kColumnWidth = 300, kRowHeight = 56,
                    kStep = kRowHeight + style::gap;
    constexpr float kPlayTop = 272, kSettingsTop = kPlayTop + 84 + style::gap;
    constexpr float kRateTop = kSettingsTop + kStep, kWatchTop = kRateTop + kStep;
    button(s, "PlayButton", {kColumn, kPlayTop, kColumnWidth, 84}, "PLAY", &menu, 40)
        .addHandler([] { SceneLoader::load(kGamePlayScene); });
    auto& settings = s.create("SoundsSetting").addComponent<SoundsSetting>();
    SceneObject& tunes = s.create("Tunes");
    AudioSource& tune = sound(s, tunes, "MenuMusic", "music_menu", true, 0.6f);
    tune.playOnWake = true;
    settings.audios.push_back(tune);  // the music switch silences it
    Button& settingsButton = button(s, "SettingsButton", {390, kSettingsTop, 240, kRowHeight},
                                    "SETTINGS", &menu, style::buttonSize);
    // Paired as RATE US and MORE GAMES are below: the settings, and the runs so far.
    Button& statsButton = button(s, "StatsButton", {650, kSettingsTop, 240, kRowHeight}, "STATS",
                                 &menu, style::buttonSize);
    button(s, "RateButton", {390, kRateTop, 240, kRowHeight}, "RATE US", &menu, 22).addHandler([] {
        if (AdsManager::instance) AdsManager::instance->RateUs();
    });
    button(s, "MoreGamesButton", {650, kRateTop, 240, kRowHeight}, "MORE GAMES", &menu, 22)
        .addHandler([] {
            if (AdsManager::instance) AdsManager::instance->MoreGames();
        });
    // Once a best run is kept (maybe while the menu is up), it can be watched again.
    Button& watch = button(s, "WatchBestButton", {kColumn, kWatchTop, kColumnWidth, kRowHeight},
                           "WATCH BEST RUN", &menu, 22);

    watch.addHandler([] {
        if (!Replays::watchBestRun()) Log::info("No replay viewer here: the best run stays");
    });
    Button& quit = button(s, "QuitButton", {540, kWatchTop + kStep, 200, 44}, "QUIT", &menu, 22);
    quit.addHandler([] { Device::quit(); });
    watch.object().setActive(Replays::bestRunKept());
    auto& shows = menu.addComponent<ShowWhenBestRunKept>();
    shows.button = watch.object();
    shows.quit = quit;
    shows.quitTop = kWatchTop + kStep;
    shows.quitTopWithout = kWatchTop;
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
