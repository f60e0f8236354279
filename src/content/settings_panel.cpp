// The settings panel, as content. Canvas coordinates are the 1280x720 reference canvas.
#include "content/settings_panel.h"

#include <cmath>
#include <string>

#include "content/scene_kit.h"
#include "progress/sounds_setting.h"
#include "progress/stored_keys.h"

namespace contrail {

using namespace kit;

namespace {

constexpr Rect kArea{340, 120, 600, 470};
constexpr float kLeft = kArea.x + style::padding;
constexpr float kWidth = kArea.width - 2 * style::padding;
constexpr float kRow = 56;
constexpr float kStep = kRow + style::gap;
constexpr float kFirstRow = kArea.y + 90;
constexpr float kVolumeStep = 0.1f;

float rowY(int i) {
    return kFirstRow + kStep * static_cast<float>(i);
}

// A switch: its caption names it and its state; a press turns it over.
void toggle(Scene& s, SettingsPanel& panel, const char* name, const char* caption, Rect r,
            const std::function<bool()>& isOn, const std::function<void(bool)>& set) {
    Button& b = button(s, name, r, "", &panel.object(), style::bodySize);
    Ref<Text> text = b.object().child(0).getComponent<Text>();
    std::string what = caption;
    auto show = [text, what, isOn] { text->text = what + (isOn() ? ": ON" : ": OFF"); };
    panel.refreshers.push_back(show);
    b.addHandler([show, isOn, set] {
        set(!isOn());
        show();
    });
}

// A volume: its name, a bar, and buttons a step down and up.
void volume(Scene& s, SettingsPanel& panel, const char* name, const char* caption, float y,
            float (*get)(), void (*set)(float)) {
    SceneObject& p = panel.object();
    label(s, "Caption", {kLeft, y, 200, kRow}, caption, style::bodySize, &p, Text::Align::Left);
    const float x = kLeft + 210;
    const float bw = 64;
    Button& down = button(s, (std::string(name) + "Down").c_str(), {x, y, bw, kRow}, "-", &p, 34);
    Slider& level =
        bar(s, "Level",
            {x + bw + style::gap, y + kRow / 2 - 9, kWidth - 210 - 2 * (bw + style::gap), 18}, 1,
            style::accent, &p);
    Button& up = button(s, (std::string(name) + "Up").c_str(), {kLeft + kWidth - bw, y, bw, kRow},
                        "+", &p, 34);
    Ref<Slider> l = level;
    auto show = [l, get] { l->setValue(get()); };
    panel.refreshers.push_back(show);
    // Whole steps, so that ten presses go from silent to full and back exactly.
    down.addHandler([show, get, set] {
        set(std::round(get() / kVolumeStep - 1) * kVolumeStep);
        show();
    });
    up.addHandler([show, get, set] {
        set(std::round(get() / kVolumeStep + 1) * kVolumeStep);
        show();
    });
}

SoundsSetting* sounds() {
    return SoundsSetting::Instance.get();
}

}  // namespace

void SettingsPanel::open(SceneObject* from) {
    from_ = from;
    if (from) from->setActive(false);
    refresh();
    object().setActive(true);
    openNow = *this;
}

void SettingsPanel::close() {
    object().setActive(false);
    if (openNow.get() == this) openNow = {};
    if (from_) from_->setActive(true);
    from_ = {};
}

void SettingsPanel::refresh() {
    for (auto& r : refreshers) r();
}

SettingsPanel& buildSettingsPanel(Scene& s) {
    SceneObject& o = s.create("SettingsPanel");
    auto& panel = o.addComponent<SettingsPanel>();
    modalBackdrop(s, kArea, o);
    label(s, "Title", {kArea.x, kArea.y + 12, kArea.width, 64}, "SETTINGS", style::headingSize, &o,
          Text::Align::Center, style::accent);

    const float third = (kWidth - 2 * style::gap) / 3;
    auto column = [third](int i) { return kLeft + (third + style::gap) * static_cast<float>(i); };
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
    toggle(
        s, panel, "FullScreen", "Full screen", {kLeft, rowY(3), half, kRow},
        [] { return stored::FullScreen.get(0) != 0; },
        [](bool v) { stored::FullScreen.set(v ? 1 : 0); });
    toggle(
        s, panel, "ReducedMotion", "Reduced motion",
        {kLeft + half + style::gap, rowY(3), half, kRow},
        [] { return stored::ReducedMotion.get(0) != 0; },
        [](bool v) { stored::ReducedMotion.set(v ? 1 : 0); });
    Ref<SettingsPanel> p = panel;
    button(s, "BackButton", {kArea.x + kArea.width / 2 - 150, rowY(4) + 10, 300, 60}, "BACK  (Esc)",
           &o)
        .addHandler([p] { p->close(); });
    o.setActive(false);
    return panel;
}

}  // namespace contrail
