// Small builders the scenes share: a palette, boxes, solid objects, trigger zones, particle
// effects and the interface's labels, panels, bars, buttons and sounds.
#pragma once

#include <optional>
#include <string>

#include "content/menu_keys.h"
#include "content/ui_style.h"
#include "platform/engine/scene.h"
#include "platform/physics/box_collider.h"
#include "platform/services/audio_source.h"
#include "platform/services/mesh_renderer.h"
#include "platform/services/particle_effect.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "progress/sounds_setting.h"

namespace contrail::kit {

namespace palette {
inline constexpr Color ground{0.36f, 0.62f, 0.32f};
inline constexpr Color groundDark{0.31f, 0.55f, 0.28f};
inline constexpr Color wideGround{0.55f, 0.6f, 0.3f};
inline constexpr Color runway{0.42f, 0.43f, 0.46f};
inline constexpr Color stripe{0.95f, 0.95f, 0.9f};
inline constexpr Color pylon{0.95f, 0.55f, 0.15f};
inline constexpr Color enemy{0.85f, 0.18f, 0.15f};
inline constexpr Color heavy{0.45f, 0.15f, 0.55f};
inline constexpr Color ship{0.3f, 0.32f, 0.38f};
inline constexpr Color fuel{0.98f, 0.82f, 0.1f};
inline constexpr Color shield{0.2f, 0.85f, 0.95f};
inline constexpr Color hurdle{0.55f, 0.38f, 0.22f};
inline constexpr Color rock{0.5f, 0.47f, 0.44f};
inline constexpr Color tree{0.18f, 0.42f, 0.2f};
inline constexpr Color hill{0.45f, 0.55f, 0.35f};
inline constexpr Color water{0.2f, 0.45f, 0.7f};
inline constexpr Color panel = style::panel;
inline constexpr Color button = style::button;
inline constexpr Color gold = style::accent;
}  // namespace palette

inline MeshRenderer& box(SceneObject& o, Vec3 size, Color color, Vec3 offset = {}) {
    auto& m = o.addComponent<MeshRenderer>();
    m.size = size;
    m.color = color;
    m.offset = offset;
    return m;
}

// An object with one box; `pos` is in world space.
inline SceneObject& solid(Scene& s, const char* name, Vec3 pos, Vec3 size, Color color,
                          SceneObject* parent = nullptr) {
    SceneObject& o = s.create(name, parent);
    o.transform().setPosition(pos);
    box(o, size, color);
    return o;
}

// A tagged trigger box centred on `centre` (world space).
inline SceneObject& zone(Scene& s, const char* tag, Vec3 centre, Vec3 size,
                         SceneObject* parent = nullptr) {
    SceneObject& z = s.create(tag, parent);
    z.setTag(tag);
    z.transform().setPosition(centre);
    auto& c = z.addComponent<BoxCollider>();
    c.isTrigger = true;
    c.size = size;
    return z;
}

// An empty object marking a place (world space).
inline SceneObject& marker(Scene& s, const char* name, Vec3 pos, SceneObject* parent) {
    SceneObject& o = s.create(name, parent);
    o.transform().setPosition(pos);
    return o;
}

// How a particle effect differs from the effect's own defaults; what is left out keeps them.
struct Burst {
    std::optional<float> duration = std::nullopt;
    std::optional<int> burstCount = std::nullopt;
    std::optional<float> speed = std::nullopt;
    std::optional<bool> loop = std::nullopt;
    std::optional<bool> playOnWake = std::nullopt;
};

// A particle effect of `color` on `o`.
inline ParticleEffect& particles(SceneObject& o, Color color, const Burst& burst = {}) {
    auto& fx = o.addComponent<ParticleEffect>();
    fx.color = color;
    if (burst.duration.has_value()) fx.duration = *burst.duration;
    if (burst.burstCount.has_value()) fx.burstCount = *burst.burstCount;
    if (burst.speed.has_value()) fx.speed = *burst.speed;
    if (burst.loop.has_value()) fx.loop = *burst.loop;
    if (burst.playOnWake.has_value()) fx.playOnWake = *burst.playOnWake;
    return fx;
}

// --- Interface -------------------------------------------------------------------------------

inline Text& label(Scene& s, const char* name, Rect r, const std::string& text, int size,
                   SceneObject* parent = nullptr, Text::Align align = Text::Align::Center,
                   Color color = Color::white()) {
    auto& t = s.create(name, parent).addComponent<Text>();
    t.rect = r;
    t.text = text;
    t.fontSize = size;
    t.align = align;
    t.color = color;
    return t;
}

inline Image& panel(Scene& s, const char* name, Rect r, Color color, SceneObject* parent = nullptr,
                    float cornerRadius = 0) {
    auto& i = s.create(name, parent).addComponent<Image>();
    i.rect = r;
    i.color = color;
    i.cornerRadius = cornerRadius;
    return i;
}

// A panel in the game's style: rounded, on a lighter rim.
inline Image& card(Scene& s, const char* name, Rect r, SceneObject* parent = nullptr,
                   Color color = style::panel) {
    const float e = style::edge;
    panel(s, "Rim", {r.x - e, r.y - e, r.width + 2 * e, r.height + 2 * e}, style::panelEdge, parent,
          style::panelRadius + e);
    return panel(s, name, r, color, parent, style::panelRadius);
}

// The backdrop of a modal panel: the game beneath is dimmed and takes no press anywhere on the
// screen, and the panel itself is solid. Build it first, so the panel's own widgets draw over it.
inline Image& modalBackdrop(Scene& s, Rect r, SceneObject& panelObject) {
    Image& shade = panel(s, "Shade", {0, 0, 1280, 720}, style::shade, &panelObject);
    shade.blocksPresses = true;
    return card(s, "Backdrop", r, &panelObject, style::panelSolid);
}

// A coin as the HUD and menus show one: a gold disc with a darker middle.
inline Image& coinIcon(Scene& s, Rect r, SceneObject* parent) {
    Image& coin = panel(s, "CoinIcon", r, style::accent, parent, r.width * 0.5f);
    const float in = r.width * 0.22f;
    panel(s, "Face", {r.x + in, r.y + in, r.width - 2 * in, r.height - 2 * in},
          Color{0.85f, 0.6f, 0.1f}, &coin.object(), (r.width - 2 * in) * 0.5f);
    return coin;
}

inline Slider& bar(Scene& s, const char* name, Rect r, float max, Color fill,
                   SceneObject* parent = nullptr) {
    auto& b = s.create(name, parent).addComponent<Slider>();
    b.rect = r;
    b.setMaxValue(max);
    b.fillColor = fill;
    b.backColor = style::track;
    return b;
}

// The click every button makes (under the sound switch, at the effects volume): one source,
// kept across scene loads. It sounds at the end of the frame of the press, so that a press that
// turns the sound on is heard and one that turns it off is not.
class ClickSound : public ComponentOf<ClickSound> {
  public:
    static inline Ref<ClickSound> instance;
    Ref<AudioSource> source;
    static void request() {
        if (instance) instance->pending_ = true;
    }
    void afterUpdate() override {
        if (!pending_) return;
        pending_ = false;
        if (!source || !SoundsSetting::soundOff) return;
        source->groupVolume = SoundsSetting::effectsVolume;
        source->play();
    }

  private:
    bool pending_ = false;
    static inline SharedState::Reset resetShared{[] { instance = {}; }};
};

inline void ensureClickSound(Scene& s) {
    if (ClickSound::instance) return;
    SceneObject& o = s.create("ButtonClick");
    s.keepAcrossLoads(o);
    auto& a = o.addComponent<AudioSource>();
    a.clip = "click";
    a.volume = 0.5f;
    auto& click = o.addComponent<ClickSound>();
    click.source = a;
    ClickSound::instance = click;
}

// A button in the game's style; any colour but the style's own keeps the style's hover,
// pressed and disabled looks made from it. Its first handler clicks.
inline Button& button(Scene& s, const char* name, Rect r, const std::string& text,
                      SceneObject* parent = nullptr, int size = style::buttonSize,
                      Color color = style::button) {
    SceneObject& o = s.create(name, parent);
    auto& b = o.addComponent<Button>();
    b.rect = r;
    b.color = color;
    if (color == style::button) {
        b.hoverColor = style::buttonHover;
        b.pressedColor = style::buttonPressed;
    }
    b.disabledColor = style::buttonDisabled;
    b.focusColor = style::focus;
    b.cornerRadius = style::buttonRadius;
    label(s, "Label", r, text, size, &o, Text::Align::Center, style::text);
    ensureClickSound(s);
    b.addHandler([ref = Ref<Button>(b)] {
        ClickSound::request();
        if (ref) MenuKeys::pressed(*ref);
    });
    return b;
}

inline AudioSource& sound(Scene& s, SceneObject& holder, const char* name, const char* clip,
                          bool loop = false, float volume = 1) {
    auto& a = s.create(name, &holder).addComponent<AudioSource>();
    a.clip = clip;
    a.loop = loop;
    a.volume = volume;
    return a;
}

}  // namespace contrail::kit
