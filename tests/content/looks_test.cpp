// The run's looks: the colour-safe palette keeps the roles apart under simulated red-green
// colour blindness, and both looks go on and come off the real game-play scene whole.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "content/gameplay_scene.h"
#include "content/look_palette.h"
#include "content/scene_kit.h"
#include "content/scenes.h"
#include "platform/services/mesh_renderer.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress/stored_keys.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;

// Machado, Oliveira and Fernandes (2009), full severity, applied to the colour as it is.
Color seen(const float m[9], Color c) {
    // Each row of the matrix gives one output channel: pure red (1, 0, 0) under kDeuteranopia
    // comes out as about (0.37, 0.28, -0.01). The result is not clamped, so a channel can fall
    // slightly below 0 or rise above 1; the distances below work on it as it is.
    return {m[0] * c.r + m[1] * c.g + m[2] * c.b, m[3] * c.r + m[4] * c.g + m[5] * c.b,
            m[6] * c.r + m[7] * c.g + m[8] * c.b};
}
// Row-major, three weights for r, g and b per output channel. Each row sums to 1 within rounding,
// so greys pass through unchanged; a mistyped weight would tint them.
constexpr float kDeuteranopia[9] = {0.367322f, 0.860646f,  -0.227968f, 0.280085f, 0.672501f,
                                    0.047413f, -0.011820f, 0.042940f,  0.968881f};
constexpr float kProtanopia[9] = {0.152286f, 1.052583f,  -0.204868f, 0.114503f, 0.786281f,
                                  0.099216f, -0.003882f, -0.048116f, 1.051998f};

// Straight-line distance in RGB, from 0 for equal colours to about 1.73 between black and white.
// Alpha takes no part.
float apart(Color a, Color b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                     (a.b - b.b) * (a.b - b.b));
}
// Brightness weighted by channel: pure green gives 0.7152 and pure blue 0.0722, so two colours
// with equal channel sums can still differ clearly here.
float luma(Color c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

TEST(Looks, TheColourSafeRolesStayApartForRedGreenBlindness) {
    // The colours the roles have before the palette is applied. colourSafeColour takes both the
    // role and this colour, so the test feeds it a realistic input for each role.
    const std::map<LookRole, Color> usual = {
        {LookRole::Enemy, kit::palette::enemy},     {LookRole::HeavyEnemy, kit::palette::heavy},
        {LookRole::EnemyShot, {1.0f, 0.25f, 0.2f}}, {LookRole::PlaneShot, {1.0f, 0.92f, 0.45f}},
        {LookRole::Fuel, kit::palette::fuel},       {LookRole::Shield, kit::palette::shield}};
    // Seen without red-green sight, the game's own enemy red sits close to the ground's green:
    // the fault the palette is for.
    const float usualApart =
        apart(seen(kDeuteranopia, kit::palette::enemy), seen(kDeuteranopia, kit::palette::ground));
    // Checks the premise first, since the next expectation is relative to this distance. If
    // usualApart were 0.2, the safe colour would have to be more than 0.3 away from the ground.
    EXPECT_LT(usualApart, 0.35f);
    EXPECT_GT(apart(seen(kDeuteranopia, colourSafeColour(LookRole::Enemy, kit::palette::enemy)),
                    seen(kDeuteranopia, kit::palette::ground)),
              1.5f * usualApart);
    for (const float* m : {kDeuteranopia, kProtanopia}) {
        for (const Color ground : {kit::palette::ground, kit::palette::groundDark}) {
            for (const auto& [role, colour] : usual) {
                Color safe = seen(m, colourSafeColour(role, colour));
                // Both colours go through the same matrix, because what counts is the distance as
                // the player sees it. The role is cast to int so that a failure prints which one
                // it was.
                EXPECT_GT(apart(safe, seen(m, ground)), 0.3f) << static_cast<int>(role);
            }
        }
        for (const auto& [a, ca] : usual)
            for (const auto& [b, cb] : usual) {
                // Takes each unordered pair once, 15 for six roles, and skips a role against
                // itself, whose distance of 0 would fail.
                if (a >= b) continue;
                Color sa = seen(m, colourSafeColour(a, ca)), sb = seen(m, colourSafeColour(b, cb));
                // Apart in colour, or in brightness by a clear step.
                EXPECT_TRUE(apart(sa, sb) > 0.25f || std::fabs(luma(sa) - luma(sb)) > 0.2f)
                    << static_cast<int>(a) << " and " << static_cast<int>(b);
            }
    }
    // A model's shades stay shades: its darker parts stay darker.
    Color lit = colourSafeColour(LookRole::Enemy, kit::palette::enemy);
    // A darker red for the same role, with a luma of about 0.23 before the change. A palette that
    // gave one flat colour per role would fail the strict comparison that follows.
    Color dark = colourSafeColour(LookRole::Enemy, {0.6f, 0.13f, 0.1f});
    EXPECT_LT(luma(dark), luma(lit));
}

struct LooksScene : ::testing::Test {
    TestWorld world;
    // Scenes must be registered before one can be loaded by name. The step runs a frame of the
    // loaded scene before a test looks at it.
    void SetUp() override {
        registerScenes(world.engine().registry());
        world.engine().loadSceneNow(kGamePlayScene);
        world.step();
    }
    // Collects the renderers of objects with this exact name and of everything below them, by
    // climbing from each object to the root. "Enemy" does not match "EnemyBullet", because whole
    // names are compared.
    std::vector<MeshRenderer*> under(const char* name) {
        std::vector<MeshRenderer*> out;
        world.scene().forEachObject([&](SceneObject& o) {
            for (const SceneObject* p = &o; p; p = p->parent())
                if (p->name() == name) {
                    // Stops at the first matching ancestor, so an object with two ancestors of
                    // that name is not collected twice.
                    for (MeshRenderer* m : o.getComponents<MeshRenderer>()) out.push_back(m);
                    break;
                }
        });
        return out;
    }
    // The enemies', their shots' and the HUD's colours.
    std::map<const void*, Color> colours() {
        // Keyed by component address as a plain pointer, which lets renderers, texts and images
        // share one map and lets two snapshots be matched up later.
        std::map<const void*, Color> out;
        for (const char* role : {"Enemy", "EnemyBullet"})
            for (MeshRenderer* m : under(role)) out[m] = m->color;
        world.scene().forEachObject([&](SceneObject& o) {
            for (const SceneObject* p = &o; p; p = p->parent())
                if (p->name() == "HUD") {
                    if (auto t = o.getComponent<Text>()) out[t.get()] = t->color;
                    if (auto i = o.getComponent<Image>()) out[i.get()] = i->color;
                    break;
                }
        });
        return out;
    }
};

TEST_F(LooksScene, TheLooksGoOnDuringARunAndComeOffWhole) {
    // Must be taken before the looks go on, as it is what the scene is compared with at the end.
    const auto before = colours();
    auto enemies = under("Enemy");
    auto shots = under("EnemyBullet");
    // Without these two checks the loops below would pass on empty lists and prove nothing.
    ASSERT_FALSE(enemies.empty());
    ASSERT_FALSE(shots.empty());
    setColourSafe(true);
    setHighContrastHud(true);
    // The looks are judged after the scene has run for half a second with both switches set, not
    // straight after the setters.
    world.stepSeconds(0.5);
    for (MeshRenderer* m : enemies) EXPECT_GT(m->color.b, m->color.r) << "enemies go blue";
    for (MeshRenderer* m : shots) EXPECT_EQ(m->shape, MeshRenderer::Shape::Diamond);
    int plates = 0;
    // Counts images directly under the HUD that are nearly opaque and have no red or green; blue
    // is left free. An image of (0, 0, 0.1, 1) counts, one with alpha 0.5 does not.
    world.scene().forEachObject([&](SceneObject& o) {
        auto i = o.getComponent<Image>();
        if (i && o.parent() && o.parent()->name() == "HUD" && i->color.a > 0.9f &&
            i->color.r == 0 && i->color.g == 0)
            ++plates;
    });
    EXPECT_GE(plates, 3) << "the HUD's plates are solid";

    setColourSafe(false);
    setHighContrastHud(false);
    world.stepSeconds(0.5);
    const auto after = colours();
    for (const auto& [what, colour] : before) {
        auto it = after.find(what);
        // The run goes on between the snapshots, so a component may be gone by now; it is skipped.
        // Those still there must have exactly their old colour, not a close one.
        if (it != after.end()) {
            EXPECT_EQ(it->second, colour);
        }
    }
    // The snapshots hold colours and no shapes, so the shots' shape is checked separately.
    for (MeshRenderer* m : shots) EXPECT_NE(m->shape, MeshRenderer::Shape::Diamond);
}

}  // namespace
}  // namespace contrail
