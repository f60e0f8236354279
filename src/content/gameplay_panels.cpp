// The run's screens, as content. Canvas coordinates are the 1280x720 reference canvas.
#include "content/gameplay_panels.h"
#include "content/run_end_reason.h"
#include "content/video_button.h"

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
    // The handler captures nothing, so the pause and run-over panels can both attach it without
    // tying it to a panel or to the manager.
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
    // Each line for keys and mouse, for a gamepad, then for a touch screen.
    const char* lines[][3] = {
        {"Steer: arrow keys or A/D, or drag (mouse or finger), once off the runway",
         "Steer with the left stick once you leave the runway",
         "Steer: drag a finger across the screen, once off the runway"},
        {"Hold P, FIRE or the right mouse button to shoot as you steer   -   B: boost",
         "Hold A or RB to shoot   -   X or B: boost, double speed, unhurt",
         "Hold FIRE to shoot (with another finger)   -   BOOST: double speed, unhurt"},
        {"Fuel drains every second: fly through yellow cubes to refuel",
         "Fuel drains every second: fly through yellow cubes to refuel",
         "Fuel drains every second: fly through yellow cubes to refuel"},
        {"Esc pauses or goes back   -   arrows and Enter: menus   -   F11: full screen",
         "Start pauses   -   B goes back   -   d-pad and A: menus",
         "II pauses   -   MENU goes back"},
    };
    ControlHints& hints = buildControlHints(s, "StartHints");
    for (int i = 0; i < 4; ++i)
        add(hints,
            label(s, "Help", {260, 212.0f + 32.0f * static_cast<float>(i), 760, 30}, "", 18,
                  &start),
            lines[i][0], lines[i][1], lines[i][2]);
    out.menu =
        &button(s, "MenuButton", {316, 352, 160, 44}, "MENU  (Esc)", &start, style::hintSize + 2);
    out.planes = &button(s, "PlanesButton", {490, 352, 300, 44}, "PLANES", &start, 22);
    out.start = &button(s, "StartButton", {490, 408, 300, 80}, "", &start, 30);
    add(hints, *out.start->object().child(0).getComponent<Text>(), "START  (Space)", "START  (Y)",
        "START");
    addForGamepad(hints, *out.menu, "MENU  (Esc)", "MENU");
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
        "RESUME  (Esc)", "RESUME  (Start)", "RESUME");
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

namespace {
// Why the run ended, said as the panel comes up.
void endReason(Scene& s, Rect r, SceneObject& panel) {
    Text& why = label(s, "EndReason", r, "", 20, &panel, Text::Align::Center, style::text);
    why.object().addComponent<RunEndReason>().label = why;
}
}  // namespace

// The run-over panel; the revive offer opens on it as a card of its own beside the figures.
void buildRunOverPanel(Scene& s, GameManager& gm) {
    gm.restartPanel = s.create("RunOverPanel");
    SceneObject& over = *gm.restartPanel;
    modalBackdrop(s, {340, 160, 600, 420}, over);
    // From the top: the title and why the run ended, its figures, where its coins came from
    // (run_end_extras), the goals, the way on.
    label(s, "Title", {340, 166, 600, 60}, "RUN OVER", 52, &over, Text::Align::Center,
          palette::gold);
    endReason(s, {340, 224, 600, 22}, over);
    label(s, "CoinsCaption", {380, 250, 260, 32}, "Coins", 24, &over, Text::Align::Left);
    coinIcon(s, {470, 253, 26, 26}, &over);
    gm.gameOverCoinText =
        label(s, "Coins", {640, 250, 260, 32}, "0", 24, &over, Text::Align::Right, palette::gold);
    label(s, "BestCaption", {380, 284, 260, 32}, "Best", 24, &over, Text::Align::Left);
    gm.BestScore = label(s, "Best", {640, 284, 260, 32}, "", 24, &over, Text::Align::Right);
    label(s, "DistanceCaption", {380, 318, 260, 32}, "This run", 24, &over, Text::Align::Left);
    gm.totalScore = label(s, "Distance", {640, 318, 260, 32}, "", 24, &over, Text::Align::Right);
    buildGoalRows(s, over, {370, 402, 540, 66}, style::hintSize);
    Button& restart = button(s, "RestartButton", {370, 480, 260, 76}, "RESTART", &over, 32);
    Button& menu = button(s, "MenuButton", {650, 480, 260, 76}, "MAIN MENU", &over, 28);
    over.setActive(false);

    Ref<GameManager> g = gm;
    restart.addHandler([g] { g->Restart(); });
    goesToMainMenu(menu);
}

void buildRevivePanel(Scene& s, GameManager& gm) {
    // A part of the run-over panel, so the two are one panel on screen, never one over the
    // other: a card to the right of the figures, clear of the notices along the bottom.
    gm.revivePanel = s.create("RevivePanel", gm.restartPanel.get());
    SceneObject& revive = *gm.revivePanel;
    card(s, "Backdrop", {960, 240, 290, 260}, &revive, style::panelSolid);
    label(s, "Title", {960, 255, 250, 60}, "CONTINUE?", 34, &revive);  // clear of the badge
    gm.reviveFillImage = panel(s, "ReviveFill", {985, 330, 240, 18}, palette::gold, &revive);
    Button& video = button(s, "VideoButton", {985, 380, 240, 80}, VideoButton::kReady, &revive, 24);
    auto& press = video.object().addComponent<VideoButton>();
    press.label = video.object().child(0).getComponent<Text>();
    revive.setActive(false);

    Ref<VideoButton> p = press;
    video.addHandler([p] { p->Press(); });
}

}  // namespace contrail
