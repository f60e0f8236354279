// The run's screens, as content. Canvas coordinates are the 1280x720 reference canvas.
#include "content/gameplay_panels.h"

#include "content/control_hints.h"
#include "content/goal_rows.h"
#include "content/menu_scenes.h"
#include "content/scene_kit.h"
#include "content/settings_panel.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "run/game_manager.h"

namespace contrail {

namespace {

using namespace kit;

// Back to the menu, which runs in normal time whatever the pause left behind.
void goesToMainMenu(Button& b) {
    b.addHandler([] {
        Time::setTimeScale(1);
        SceneLoader::load(kMainMenuScene);
    });
}

}  // namespace

StartPanel buildStartPanel(Scene& s) {
    StartPanel out;
    SceneObject& start = s.create("StartPanel");
    out.panel = &start;
    card(s, "Backdrop", {240, 120, 800, 480}, &start);
    label(s, "Title", {240, 128, 800, 76}, "CONTRAIL", 64, &start, Text::Align::Center,
          palette::gold);
    // Each line for keys and mouse, then for a gamepad.
    const char* lines[][2] = {
        {"Steer: arrow keys or A/D, or drag (mouse or finger), once off the runway",
         "Steer with the left stick once you leave the runway"},
        {"Hold P or the FIRE button to shoot   -   B or BOOST: double speed, unhurt",
         "Hold A or RB to shoot   -   X or B: boost, double speed, unhurt"},
        {"Fuel drains every second: fly through yellow cubes to refuel",
         "Fuel drains every second: fly through yellow cubes to refuel"},
        {"Esc pauses or goes back   -   arrows and Enter: menus   -   F11: full screen",
         "Start pauses   -   B goes back   -   d-pad and A: menus"},
    };
    ControlHints& hints = buildControlHints(s, "StartHints");
    for (int i = 0; i < 4; ++i)
        add(hints,
            label(s, "Help", {260, 212.0f + 32.0f * static_cast<float>(i), 760, 30}, "", 18,
                  &start),
            lines[i][0], lines[i][1]);
    out.menu =
        &button(s, "MenuButton", {316, 352, 160, 44}, "MENU  (Esc)", &start, style::hintSize + 2);
    out.planes = &button(s, "PlanesButton", {490, 352, 300, 44}, "PLANES", &start, 22);
    out.start = &button(s, "StartButton", {490, 408, 300, 80}, "", &start, 30);
    add(hints, *out.start->object().child(0).getComponent<Text>(), "START  (Space)", "START  (Y)");
    out.shop = {240, 500, 800, 88};
    // The goals, under the panel.
    card(s, "GoalsBackdrop", {240, 616, 800, 92}, &start);
    buildGoalRows(s, start, {264, 620, 760, 84}, style::hintSize + 1);
    return out;
}

void buildPausePanel(Scene& s, GameManager& gm) {
    gm.pausePanel = s.create("PausePanel");
    SceneObject& pause = *gm.pausePanel;
    modalBackdrop(s, {390, 200, 500, 390}, pause);
    label(s, "Title", {390, 212, 500, 64}, "PAUSED", style::headingSize + 4, &pause);
    Button& resume = button(s, "ResumeButton", {490, 295, 300, 60}, "", &pause);
    add(buildControlHints(s, "PauseHints"), *resume.object().child(0).getComponent<Text>(),
        "RESUME  (Esc)", "RESUME  (Start)");
    Button& restart = button(s, "RestartButton", {490, 365, 300, 60}, "RESTART", &pause);
    Button& menu = button(s, "MenuButton", {490, 435, 300, 60}, "MAIN MENU", &pause);
    Button& settings = button(s, "SettingsButton", {490, 505, 300, 60}, "SETTINGS", &pause);
    pause.setActive(false);

    Ref<GameManager> g = gm;
    resume.addHandler([g] { g->Resume(); });
    restart.addHandler([g] { g->Restart(); });
    goesToMainMenu(menu);
    // The settings take the pause panel's place while they are up.
    Ref<SettingsPanel> panel = buildSettingsPanel(s);
    Ref<SceneObject> p = pause;
    settings.addHandler([panel, p] { panel->open(p.get()); });
}

// The revive offer comes first and alone; the run-over panel follows it, in the same place.
void buildRunOverPanel(Scene& s, GameManager& gm) {
    gm.restartPanel = s.create("RunOverPanel");
    SceneObject& over = *gm.restartPanel;
    modalBackdrop(s, {340, 160, 600, 420}, over);
    label(s, "Title", {340, 175, 600, 70}, "RUN OVER", 52, &over, Text::Align::Center,
          palette::gold);
    label(s, "CoinsCaption", {380, 260, 260, 36}, "Coins", 24, &over, Text::Align::Left);
    coinIcon(s, {470, 265, 26, 26}, &over);
    gm.gameOverCoinText =
        label(s, "Coins", {640, 260, 260, 36}, "0", 24, &over, Text::Align::Right, palette::gold);
    label(s, "BestCaption", {380, 305, 260, 36}, "Best", 24, &over, Text::Align::Left);
    gm.BestScore = label(s, "Best", {640, 305, 260, 36}, "", 24, &over, Text::Align::Right);
    label(s, "DistanceCaption", {380, 350, 260, 36}, "This run", 24, &over, Text::Align::Left);
    gm.totalScore = label(s, "Distance", {640, 350, 260, 36}, "", 24, &over, Text::Align::Right);
    buildGoalRows(s, over, {370, 390, 540, 66}, style::hintSize);
    Button& restart = button(s, "RestartButton", {370, 470, 260, 80}, "RESTART", &over, 32);
    Button& menu = button(s, "MenuButton", {650, 470, 260, 80}, "MAIN MENU", &over, 28);
    over.setActive(false);

    Ref<GameManager> g = gm;
    restart.addHandler([g] { g->Restart(); });
    goesToMainMenu(menu);
}

void buildRevivePanel(Scene& s, GameManager& gm) {
    gm.revivePanel = s.create("RevivePanel");
    SceneObject& revive = *gm.revivePanel;
    modalBackdrop(s, {430, 240, 420, 260}, revive);
    label(s, "Title", {430, 255, 420, 60}, "CONTINUE?", 44, &revive);
    gm.reviveFillImage = panel(s, "ReviveFill", {470, 330, 340, 18}, palette::gold, &revive);
    Button& video = button(s, "VideoButton", {470, 380, 340, 80}, "WATCH A VIDEO", &revive);
    revive.setActive(false);

    Ref<GameManager> g = gm;
    video.addHandler([g] { g->ShowRewardedVideo(); });
}

}  // namespace contrail
