// The settings panel, as content. Canvas coordinates are the 1280x720 reference canvas.
#include "content/settings_panel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/best_run_ghost.h"
#include "content/look_palette.h"
#include "content/scene_kit.h"
#include "platform/services/device.h"
#include "progress/sounds_setting.h"
#include "progress/stored_keys.h"

namespace contrail {

using namespace kit;

namespace {

constexpr Rect kArea{340, 84, 600, 540};
constexpr float kLeft = kArea.x + style::padding;
constexpr float kWidth = kArea.width - 2 * style::padding;
constexpr float kRow = 56;
constexpr float kStep = kRow + style::gap;
// The title and the vibration hint share the 100 units above the first row: the title ends at 66
// and the hint runs from 68 to 90.
constexpr float kFirstRow = kArea.y + 100;
constexpr float kVolumeStep = 0.1f;
constexpr int kVolumeSteps = 10;

float rowY(int i) {
    return kFirstRow + kStep * static_cast<float>(i);
}

// A switch: its caption names it and its state; a press turns it over.
void toggle(Scene& s, SettingsPanel& panel, const char* name, const char* caption, Rect r,
            const std::function<bool()>& isOn, const std::function<void(bool)>& set) {
    Button& b = button(s, name, r, "", &panel.object(), style::bodySize);
    // kit::button makes its label as the button's first child, so child(0) is the caption. It
    // starts empty and gets its words when open() runs the refreshers.
    Ref<Text> text = b.object().child(0).getComponent<Text>();
    std::string what = caption;
    // The closure holds its own copies of what and isOn because it outlives this call, while the
    // function objects passed in are temporaries that end with the call.
    auto show = [text, what, isOn] { text->text = what + (isOn() ? ": ON" : ": OFF"); };
    panel.refreshers.push_back(show);
    // Added after the click handler that kit::button attaches. The caption is read back through
    // isOn, not assumed, so a set that changes nothing leaves the caption true to the setting.
    b.addHandler([show, isOn, set] {
        set(!isOn());
        show();
    });
}

// The steps of a volume that a stored value falls on (0 to 10).
int volumeSteps(float v) {
    // Rounded to the nearest step, since 0.1 has no exact float and a plain cast could turn 7 into
    // 6. 0.74 gives 7; 1.3 is clamped to 1 and gives 10.
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) / kVolumeStep));
}

// A volume: its name and value ("7/10"), a bar of ten steps, and buttons a step down and up.
void volume(Scene& s, SettingsPanel& panel, const char* name, const char* caption, float y,
            float (*get)(), void (*set)(float)) {
    SceneObject& p = panel.object();
    label(s, "Caption", {kLeft, y, 170, kRow}, caption, style::bodySize, &p, Text::Align::Left);
    Ref<Text> value = label(s, "Value", {kLeft + 170, y, 62, kRow}, "", style::bodySize - 2, &p,
                            Text::Align::Right, style::accent);
    // Caption and value take 170 + 62 = 232, and 12 more leave a space before the minus button.
    const float x = kLeft + 244;
    const float bw = 64;
    Button& down = button(s, (std::string(name) + "Down").c_str(), {x, y, bw, kRow}, "-", &p, 34);
    // The bar fills what is left between the two buttons, one gap from either. Taking half its
    // height of 18 from the row's middle centres it.
    Slider& level =
        bar(s, "Level",
            {x + bw + style::gap, y + kRow / 2 - 9, kWidth - 244 - 2 * (bw + style::gap), 18}, 1,
            style::accent, &p);
    // Notches between the ten steps, so that the bar reads as steps.
    const Rect r = level.rect;
    // Nine notches part ten steps, with none at the ends. Shifting by 1 lets a notch 2 wide
    // straddle its boundary: i = 5 falls on the bar's middle.
    for (int i = 1; i < kVolumeSteps; ++i)
        kit::panel(s, "Notch",
                   {r.x + r.width * static_cast<float>(i) / kVolumeSteps - 1, r.y, 2, r.height},
                   style::panelSolid, &level.object());
    Button& up = button(s, (std::string(name) + "Up").c_str(), {kLeft + kWidth - bw, y, bw, kRow},
                        "+", &p, 34);
    Ref<Slider> l = level;
    auto show = [l, value, get] {
        l->setValue(get());
        value->text = std::to_string(volumeSteps(get())) + "/" + std::to_string(kVolumeSteps);
    };
    panel.refreshers.push_back(show);
    // Whole steps, so that ten presses go from silent to full and back exactly.
    down.addHandler([show, get, set] {
        set(std::round(get() / kVolumeStep - 1) * kVolumeStep);
        show();
    });
    // From 0.7, up sets 0.8 and down 0.6. An off-step 0.74 goes to round(8.4) = 8, again 0.8. At
    // the ends set is handed -0.1 or 1.1, so holding the range is its job.
    up.addHandler([show, get, set] {
        set(std::round(get() / kVolumeStep + 1) * kVolumeStep);
        show();
    });
}

// May be null; the sound setters below then do nothing, while their getters still work because
// they read static members.
SoundsSetting* sounds() {
    return SoundsSetting::Instance.get();
}

}  // namespace

// Refreshes before showing, so the panel never appears with old captions. snapshotRun reads
// openNow to report the run as paused while the pause panel is hidden as from.
void SettingsPanel::open(SceneObject* from) {
    from_ = from;
    if (from) from->setActive(false);
    refresh();
    object().setActive(true);
    openNow = *this;
}

void SettingsPanel::close() {
    object().setActive(false);
    // Cleared only by the panel registered there, so closing one does not unregister another
    // opened later.
    if (openNow.get() == this) openNow = {};
    if (from_) from_->setActive(true);
    // Forgotten after use, so a second close cannot show the earlier panel again.
    from_ = {};
}

void SettingsPanel::refresh() {
    for (auto& r : refreshers) r();
}

SettingsPanel& buildSettingsPanel(Scene& s) {
    SceneObject& o = s.create("SettingsPanel");
    auto& panel = o.addComponent<SettingsPanel>();
    modalBackdrop(s, kArea, o);
    label(s, "Title", {kArea.x, kArea.y + 6, kArea.width, 60}, "SETTINGS", style::headingSize, &o,
          Text::Align::Center, style::accent);

    // Three columns and two gaps fill kWidth, so column(2) ends at the same edge as the volume
    // rows.
    const float third = (kWidth - 2 * style::gap) / 3;
    auto column = [third](int i) { return kLeft + (third + style::gap) * static_cast<float>(i); };
    // The flag is true when the switch is on, whatever its name says, and so are the next two:
    // ClickSound plays only while soundOff is true. They are therefore passed on without negation.
    toggle(
        s, panel, "Music", "Music", {column(0), rowY(0), third, kRow},
        [] { return SoundsSetting::musicOff; },
        [](bool v) {
            if (sounds()) sounds()->MusicBtn(v);
        });
    toggle(
        s, panel, "Sound", "Sound", {column(1), rowY(0), third, kRow},
        [] { return SoundsSetting::soundOff; },
        [](bool v) {
            if (sounds()) sounds()->SoundBtn(v);
        });
    toggle(
        s, panel, "Vibration", "Vibration", {column(2), rowY(0), third, kRow},
        [] { return SoundsSetting::vibrationOff; },
        [](bool v) {
            if (sounds()) sounds()->VibrationBtn(v);
        });
    // The switch is kept for a gamepad plugged in later; until one that rumbles is, it says why
    // nothing is felt.
    Ref<Text> why = label(s, "VibrationHint", {kLeft, kArea.y + 68, kWidth, 22},
                          "Vibration needs a gamepad that rumbles: none is connected",
                          style::hintSize, &o, Text::Align::Center, style::textDim);
    // Device::canVibrate is asked again at each refresh, so the hint follows the gamepads present
    // when the panel opens, not when it was built.
    panel.refreshers.push_back([why] {
        const bool shown = !Device::canVibrate();
        if (why->object().activeSelf() != shown) why->object().setActive(shown);
    });
    // volume takes plain function pointers, so these lambdas must capture nothing.
    volume(
        s, panel, "MusicVolume", "Music volume", rowY(1), [] { return SoundsSetting::musicVolume; },
        [](float v) {
            if (sounds()) sounds()->SetMusicVolume(v);
        });
    volume(
        s, panel, "EffectsVolume", "Effects volume", rowY(2),
        [] { return SoundsSetting::effectsVolume; },
        [](float v) {
            if (sounds()) sounds()->SetEffectsVolume(v);
        });
    const float half = (kWidth - style::gap) / 2;
    // Stored directly as 0 or 1, without SoundsSetting; a nonzero value reads as on.
    toggle(
        s, panel, "FullScreen", "Full screen", {kLeft, rowY(3), half, kRow},
        [] { return stored::FullScreen.get(0) != 0; },
        [](bool v) { stored::FullScreen.set(v ? 1 : 0); });
    toggle(
        s, panel, "ReducedMotion", "Reduced motion",
        {kLeft + half + style::gap, rowY(3), half, kRow},
        [] { return stored::ReducedMotion.get(0) != 0; },
        [](bool v) { stored::ReducedMotion.set(v ? 1 : 0); });
    // Around the run: the best run's ghost.
    toggle(s, panel, "Ghost", "Ghost", {column(0), rowY(4), third, kRow}, ghostOn, setGhostOn);
    toggle(s, panel, "ColourSafe", "Safe hues", {column(1), rowY(4), third, kRow}, colourSafe,
           setColourSafe);
    toggle(s, panel, "HighContrastHud", "Contrast", {column(2), rowY(4), third, kRow},
           highContrastHud, setHighContrastHud);
    Ref<SettingsPanel> p = panel;
    // The button ends at 534 plus five gaps and kArea at 624, so it stays inside the panel only
    // while style::gap is at most 18.
    button(s, "BackButton", {kArea.x + kArea.width / 2 - 150, rowY(5) + 10, 300, 60}, "BACK  (Esc)",
           &o)
        .addHandler([p] { p->close(); });
    o.setActive(false);
    return panel;
}

}  // namespace contrail
