// The run's looks, as content.
#include "content/look_palette.h"

#include <algorithm>

#include "content/scene_kit.h"
#include "platform/engine/time.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "progress/stored_keys.h"

namespace contrail {

using namespace kit;

namespace {

float luma(Color c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

// Each role's hue and how bright it is against the green ground (which reads olive to
// yellow without red-green sight): enemies dark blue, heavy ones light reddish purple, enemy
// shots bright orange and diamond-shaped, the plane's shots near white, fuel bright yellow,
// shields sky blue.
struct RoleLook {
    Color hue;
    float brightness;  // the role's base luma
};
RoleLook lookOf(LookRole role) {
    switch (role) {
        case LookRole::Enemy:
            return {{0.0f, 0.3f, 0.72f}, 0.22f};
        case LookRole::HeavyEnemy:
            return {{0.8f, 0.47f, 0.65f}, 0.55f};
        case LookRole::EnemyShot:
            return {{1.0f, 0.55f, 0.0f}, 0.62f};
        case LookRole::PlaneShot:
            return {{0.9f, 0.97f, 1.0f}, 0.95f};
        case LookRole::Fuel:
            return {{1.0f, 0.92f, 0.2f}, 0.85f};
        case LookRole::Shield:
            return {{0.34f, 0.7f, 0.95f}, 0.62f};
        case LookRole::None:
            break;
    }
    return {{1, 1, 1}, 1};
}

// The colour the game gives each role.
Color usualColour(LookRole role) {
    switch (role) {
        case LookRole::Enemy:
            return palette::enemy;
        case LookRole::HeavyEnemy:
            return palette::heavy;
        case LookRole::EnemyShot:
            return {1.0f, 0.25f, 0.2f};
        case LookRole::PlaneShot:
            return {1.0f, 0.92f, 0.45f};
        case LookRole::Fuel:
            return palette::fuel;
        case LookRole::Shield:
            return palette::shield;
        case LookRole::None:
            break;
    }
    return Color::white();
}

// The role of a renderer: by the tag or name of the nearest object above it that has one.
LookRole roleOf(const SceneObject* o) {
    for (; o; o = o->parent()) {
        if (o->name() == "HeavyEnemy") return LookRole::HeavyEnemy;
        if (o->hasTag("Enemy")) return LookRole::Enemy;
        if (o->name() == "EnemyBullet") return LookRole::EnemyShot;
        if (o->name() == "PlayerBullet") return LookRole::PlaneShot;
        if (o->hasTag("Fuel")) return LookRole::Fuel;
        if (o->hasTag("Shield")) return LookRole::Shield;
    }
    return LookRole::None;
}

bool underHud(const SceneObject* o) {
    for (; o; o = o->parent())
        if (o->name() == "HUD" || o->name() == "GhostReadout" || o->name() == "GoalMet")
            return true;
    return false;
}

Color contrasted(Color c, bool isText) {
    if (isText) {
        // Gold and warm words stay yellow; every other word is white.
        const bool warm = c.r > 0.8f && c.b < 0.6f;
        return warm ? Color{1, 0.9f, 0.1f, 1} : Color{1, 1, 1, 1};
    }
    // A translucent plate behind a group goes near-solid black.
    if (c.a < 0.9f && luma(c) < 0.3f) return {0, 0, 0, 0.92f};
    return c;
}

}  // namespace

bool colourSafe() {
    return stored::ColourSafe.get(0) == 1;
}
void setColourSafe(bool on) {
    stored::ColourSafe.set(on ? 1 : 0);
}
bool highContrastHud() {
    return stored::HighContrastHud.get(0) == 1;
}
void setHighContrastHud(bool on) {
    stored::HighContrastHud.set(on ? 1 : 0);
}

Color colourSafeColour(LookRole role, Color original) {
    if (role == LookRole::None) return original;
    const RoleLook look = lookOf(role);
    // The original's shading (a darker underside, a white-hot core) kept as a share of its
    // role's usual colour, so that a model still reads as its shades.
    const float shade = std::clamp(luma(original) / luma(usualColour(role)), 0.5f, 1.5f);
    const float k = look.brightness / luma(look.hue) * shade;
    auto channel = [k](float v) { return std::clamp(v * k, 0.0f, 1.0f); };
    return {channel(look.hue.r), channel(look.hue.g), channel(look.hue.b), original.a};
}

void LookPalette::update() {
    sinceCheck_ += Time::realFrameTime();
    if (sinceCheck_ < 0.25f) return;
    sinceCheck_ = 0;
    const Scene& scene = object().scene();
    if (colourSafe() != safe_ || highContrastHud() != contrast_ ||
        scene.objectChanges() != changes_)
        apply();
}

void LookPalette::apply() {
    safe_ = colourSafe();
    contrast_ = highContrastHud();
    const Scene& scene = object().scene();
    changes_ = scene.objectChanges();
    scene.forEachObject([&](SceneObject& o) {
        const LookRole role = roleOf(&o);
        if (role != LookRole::None)
            o.forEachComponent<MeshRenderer>([&](MeshRenderer& m) {
                auto [it, fresh] = meshes_.try_emplace(&m, Original{m.color, m.shape});
                const Original& was = it->second;
                m.color = safe_ ? colourSafeColour(role, was.color) : was.color;
                // Enemy shots are diamonds, the plane's stay boxes: told apart by their outline.
                m.shape =
                    safe_ && role == LookRole::EnemyShot ? MeshRenderer::Shape::Diamond : was.shape;
            });
        if (!underHud(&o)) return;
        auto keep = [](auto& kept, const Component* c, Color& colour, auto look) {
            auto [it, fresh] = kept.try_emplace(c, Kept{colour, colour});
            if (!fresh && colour != it->second.written) it->second.original = colour;
            it->second.written = colour = look(it->second.original);
        };
        if (auto t = o.getComponent<Text>())
            keep(widgets_, t.get(), t->color,
                 [&](Color c) { return contrast_ ? contrasted(c, true) : c; });
        if (auto i = o.getComponent<Image>())
            keep(widgets_, i.get(), i->color,
                 [&](Color c) { return contrast_ ? contrasted(c, false) : c; });
        if (auto b = o.getComponent<Slider>())
            keep(barBacks_, b.get(), b->backColor, [&](Color c) {
                return contrast_ ? Color{0, 0, 0, 1} : c;
            });
    });
}

void buildLookPalette(Scene& s) {
    s.create("LookPalette").addComponent<LookPalette>();
}

}  // namespace contrail
