// The plane-selection panel, as content. Canvas coordinates are the 1280x720 reference canvas.
#include "content/plane_selection.h"

#include <cmath>
#include <string>
#include <vector>

#include "content/auto_close_panel.h"
#include "content/plane_paint.h"
#include "content/scene_kit.h"
#include "platform/services/audio_source.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "progress/sounds_setting.h"
#include "progress/stored_keys.h"

namespace contrail {

namespace {

using namespace kit;

// What a full rating bar stands for, per track (speed, fuel, fever, shield), in the units of
// the upgrade values: the level-0 values of the planes sit around half way, so upgrades and
// better planes have room to show.
constexpr float kFullRating[] = {60, 100, 20, 10};

// The panel's area: below the HUD's distance texts, which stay readable above it.
constexpr Rect kArea{240, 104, 800, 526};

int rating(const PlayerUpgradeManager::PlaneSpecs& plane, int track) {
    float value = plane.specs.at(static_cast<std::size_t>(track)).Value;
    return static_cast<int>(std::lround(100.0f * value / kFullRating[track]));
}

// The plane as seen from above, with its name: what the screen shows for the plane on show.
SceneObject& preview(Scene& s, const std::string& name, const PlanePaint& paint,
                     SceneObject& parent) {
    SceneObject& root = s.create("Preview " + name, &parent);
    label(s, "Name", {440, 146, 400, 46}, name, 40, &root, Text::Align::Center, palette::gold);
    kit::panel(s, "Wings", {540, 250, 200, 26}, paint.wings, &root);
    kit::panel(s, "Body", {626, 200, 28, 130}, paint.body, &root);
    kit::panel(s, "Canopy", {632, 214, 16, 28}, kCanopyGlass, &root);
    kit::panel(s, "Tailplane", {600, 306, 80, 14}, paint.wings, &root);
    kit::panel(s, "Fin", {636, 300, 8, 26}, paint.tail, &root);
    return root;
}

}  // namespace

PlaneSelectionPanel buildPlaneSelectionPanel(Scene& s, GameManager& gm,
                                             const PlayerUpgradeManager& upgrades,
                                             SceneObject& startPanel, Button& openButton) {
    PlaneSelectionPanel out;
    SceneObject& panel = s.create("PlaneSelectionPanel");
    out.panel = &panel;
    gm.playerSelectionPanel = panel;
    auto& sel = panel.addComponent<Tavo_PlayerSelection>();
    out.selection = &sel;
    // The panel sits in the scene it returns to: BACK closes it instead of reloading.
    sel.PreviousScene = Scenes::GamePlay;
    Selection_Elements& ui = sel.Selection_UI;

    // Nearly opaque: the run's own plane waits on the runway right behind the preview.
    kit::card(s, "Backdrop", kArea, &panel, Color{0.05f, 0.08f, 0.15f, 0.96f});
    label(s, "Title", {240, 110, 800, 36}, "CHOOSE YOUR PLANE", 28, &panel);

    std::vector<Ref<SceneObject>> marks;  // one a plane, shown with it
    for (std::size_t i = 0; i < gm.players.size(); ++i) {
        const PlayerUpgradeManager::PlaneSpecs& specs = upgrades.planes.at(i);
        PlayerAttributes a;
        a.Name = specs.PlaneName;
        a.Info = "Speed, fuel, booster and shield as the plane leaves the hangar";
        a.PlayerObject = preview(s, a.Name, planePaint(i), panel);
        SceneObject& view = *a.PlayerObject;
        marks.push_back(label(s, "SelectedMark", {330, 300, 220, 30}, "SELECTED", 20, &view,
                              Text::Align::Left, palette::gold)
                            .object());
        a.playerPlane = gm.players[i];
        a.Speed = rating(specs, 0);
        a.Fuel = rating(specs, 1);
        a.Booster = rating(specs, 2);
        a.Shield = rating(specs, 3);
        a.Locked = i > 0;
        a.currnecyRequired = static_cast<int>(i) * kPlanePriceStep;
        sel.Players.push_back(std::move(a));
    }

    out.prev = &button(s, "PrevButton", {330, 200, 90, 90}, "<", &panel, 48);
    out.next = &button(s, "NextButton", {860, 200, 90, 90}, ">", &panel, 48);
    ui.PrevBtn = out.prev->object();
    ui.NextBtn = out.next->object();
    // The screen starts on its first plane, which has no way back.
    out.prev->object().setActive(false);

    const char* captions[] = {"Speed", "Fuel", "Booster", "Shield"};
    const Color fills[] = {palette::gold, Color{1.0f, 0.6f, 0.15f}, palette::shield,
                           Color{0.45f, 0.85f, 0.45f}};
    Ref<Image>* bars[] = {&ui.Speed_Bar, &ui.Fuel_Bar, &ui.Fever_Bar, &ui.Shield_Bar};
    Ref<Slider>* sliders[] = {&ui.Speed, &ui.Fuel, &ui.Fever, &ui.Shield};
    for (int i = 0; i < 4; ++i) {
        float y = 344.0f + 38.0f * static_cast<float>(i);
        label(s, "Caption", {330, y, 150, 30}, captions[i], 22, &panel, Text::Align::Left);
        kit::panel(s, "BarBack", {490, y + 5, 400, 18}, Color{0.1f, 0.12f, 0.18f, 0.9f}, &panel);
        *bars[i] = kit::panel(s, "Bar", {490, y + 5, 400, 18}, fills[i], &panel);
        // The slider underlines its bar: the same rating on a 0 to 100 scale.
        auto& slider = s.create("Rating", &panel).addComponent<Slider>();
        slider.rect = {490, y + 25, 400, 3};
        slider.setMaxValue(100);
        slider.fillColor = Color::white();
        slider.backColor = Color{0.1f, 0.12f, 0.18f, 0.9f};
        *sliders[i] = slider;
    }
    ui.InfoText = label(s, "Info", {240, 496, 800, 26}, "Locked planes are bought with coins", 16,
                        &panel, Text::Align::Center, Color{0.75f, 0.78f, 0.85f});

    out.play = &button(s, "PlayButton", {490, 530, 300, 70}, "SELECT", &panel, 32);
    ui.PlayBtn = *out.play;
    out.buy =
        &button(s, "BuyButton", {490, 530, 300, 70}, "", &panel, 30, Color{0.15f, 0.55f, 0.3f});
    ui.BuyButton = out.buy->object();
    // Child 0 is the price label, which the screen writes; the word BUY stands beside it.
    Text& price = *out.buy->object().child(0).getComponent<Text>();
    price.rect = {640, 530, 130, 70};
    price.align = Text::Align::Right;
    price.color = palette::gold;
    label(s, "Caption", {510, 530, 140, 70}, "BUY", 30, &out.buy->object(), Text::Align::Left);
    out.back = &button(s, "BackButton", {270, 544, 160, 56}, "BACK", &panel, 24);

    // Not shown by the screen itself; a scene that starts LevelStart shows it.
    SceneObject& loadingScreen = s.create("LoadingScreen", &panel);
    kit::card(s, "Backdrop", kArea, &loadingScreen);
    label(s, "Text", {440, 320, 400, 50}, "Loading...", 32, &loadingScreen);
    auto& fill = s.create("FillBar", &loadingScreen).addComponent<Slider>();
    fill.rect = {440, 390, 400, 16};
    fill.fillColor = palette::gold;
    ui.FillBar = fill;
    ui.LoadingScreen = loadingScreen;
    loadingScreen.setActive(false);

    // Last, so a click on it lands on it rather than on the buttons below.
    Button& note = button(s, "NotEnoughCash", {440, 250, 400, 130}, "", &panel, 30,
                          Color{0.45f, 0.08f, 0.08f, 0.95f});
    note.object().child(0).getComponent<Text>()->text = "Not enough coins";
    label(s, "Hint", {440, 330, 400, 40}, "tap to close", 16, &note.object());
    note.object().addComponent<AutoClosePanel>();
    out.notEnoughCash = &note.object();
    sel.notEnoughCash = note.object();
    note.object().setActive(false);
    panel.setActive(false);

    // Wiring: the screen's own operations, then what the scene does around them.
    Ref<Tavo_PlayerSelection> screen = sel;
    Ref<SceneObject> self = panel;
    Ref<SceneObject> start = startPanel;
    Ref<GameManager> manager = gm;
    Ref<SceneObject> noteRef = note.object();
    // The screen keeps the plane it showed last (its first one when it starts, whichever plane
    // is selected); the selected plane wears a mark while it is on show.
    auto markSelected = [marks] {
        const int selected = stored::Player.get();
        for (std::size_t i = 0; i < marks.size(); ++i)
            marks[i]->setActive(static_cast<int>(i) == selected);
    };
    auto close = [self, start] {
        self->setActive(false);
        start->setActive(true);
    };
    openButton.addHandler([screen, self, start, manager, markSelected] {
        start->setActive(false);
        self->setActive(true);
        screen->InitializeGame();  // the save file, each time the screen opens
        markSelected();
        if (SoundsSetting::musicOff) {
            manager->mainMenu->stop();
            manager->playerSelectionSound->play();
        }
        manager->CallPlaneSelectionAd();
    });
    out.prev->addHandler([screen] { screen->Previous(); });
    out.next->addHandler([screen] { screen->Next(); });
    out.buy->addHandler([screen] { screen->Buy(); });
    out.play->addHandler([screen] { screen->PlayLevel(); });
    out.play->addHandler(markSelected);
    out.play->addHandler(close);  // its own handler: the panel closes even if the pick failed
    out.back->addHandler([screen, manager, close] {
        if (sceneName(screen->PreviousScene) != SceneLoader::activeName()) {
            screen->BackBtn();
            return;
        }
        if (SoundsSetting::musicOff) {
            manager->mainMenu->play();
            manager->playerSelectionSound->stop();
        }
        close();
    });
    note.addHandler([noteRef] { noteRef->setActive(false); });
    return out;
}

}  // namespace contrail
