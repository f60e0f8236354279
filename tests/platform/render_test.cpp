// The renderer headless (offscreen driver, software renderer): where shapes land, what hides
// what, light, fog and sky, shadows and trails, the UI widgets, screenshots; the window's
// clicks and focus events; the loops.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/windowed_loop.h"
#include "platform/sdk/simulated_sdk.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/window.h"
#include "platform/services/camera.h"
#include "platform/services/input.h"
#include "platform/services/mesh_renderer.h"
#include "platform/services/particle_effect.h"
#include "platform/services/shadow.h"
#include "platform/services/trail.h"
#include "platform/ui/button.h"
#include "platform/ui/click_system.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;

// The UI canvas is 1280 x 720, so a widget rect in canvas units lands at half its numbers in the
// picture: x = 400 is pixel column 200. project() depends on these two sizes as well.
constexpr int kW = 640, kH = 360;  // half the canvas in each direction

struct Rgb {
    int r, g, b;
};

// One frame read back from the renderer, top row first, with four bytes to a pixel and no padding
// between rows. The index arithmetic in at() depends on that tight packing, which draw() asks for.
struct Pixels {
    int width = 0, height = 0;
    std::vector<Uint8> bytes;  // RGBA
    // Alpha is dropped, and the position is not checked, so x and y must lie inside the picture;
    // count() clips its ranges before it calls this. In a 640 wide picture, (1, 2) starts at byte
    // (2 * 640 + 1) * 4 = 5124.
    Rgb at(int x, int y) const {
        const Uint8* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Pixels in [x0, x1) x [y0, y1) (clipped to the picture) that satisfy `pred`.
    int count(const std::function<bool(Rgb)>& pred, int x0 = 0, int y0 = 0, int x1 = 1 << 20,
              int y1 = 1 << 20) const {
        int n = 0;
        // The clipping lets callers pass rectangles that hang over an edge, and makes the default
        // upper bounds of 1 << 20 mean the whole picture. A range with x1 <= x0 or y1 <= y0 counts
        // nothing.
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) n += pred(at(x, y));
        return n;
    }
    // Subtracts the inside count from the whole. Both go through the same clipping, so a rectangle
    // partly off the picture still gives the right remainder.
    int countOutside(const std::function<bool(Rgb)>& pred, int x0, int y0, int x1, int y1) const {
        return count(pred) - count(pred, x0, y0, x1, y1);
    }
};

// Judges hue rather than an exact value, because a red face loses brightness to the sun's shading:
// (140, 0, 0) still counts, while white and the sky do not, as their green and blue are too high.
bool reddish(Rgb c) {
    return c.r > 100 && c.g < 60 && c.b < 60;
}
bool bluish(Rgb c) {
    return c.b > 100 && c.r < 60 && c.g < 60;
}
// Compares channel by channel after scaling the colour's 0..1 floats to 0..255 with rounding, so
// 0.5 becomes 128. The tolerance is inclusive, and 0 demands an exact match.
bool near(Rgb a, Color b, int tolerance) {
    auto d = [&](int v, float f) { return std::abs(v - static_cast<int>(std::lround(f * 255))); };
    return d(a.r, b.r) <= tolerance && d(a.g, b.g) <= tolerance && d(a.b, b.b) <= tolerance;
}

class RenderTest : public ::testing::Test {
  protected:
    // SDL picks its video driver when video is initialised, so the variable has to be set before
    // the first window opens. The final 1 overrides a value already in the environment.
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    void SetUp() override { open(kW, kH); }

    void open(int w, int h) {
        // The previous window is closed before the next one opens, so a test can call open() again
        // for another size without two windows alive at once.
        window.reset();
        WindowOptions o;
        o.width = w;
        o.height = h;
        o.hidden = true;
        o.software = true;
        o.vsync = false;
        window = GameWindow::open(o);
        // When SetUp() gets here and the window is null, this fatal failure keeps the test's body
        // from running, so the tests can use the window without checking it again.
        ASSERT_TRUE(window);
    }

    // A camera at the origin looking along +z, 60 degrees high.
    Camera& camera(Vec3 at = {}) {
        SceneObject& o = world.create("Main Camera");
        o.setTag("MainCamera");
        o.transform().setPosition(at);
        return o.addComponent<Camera>();
    }
    // `at` is the centre of the box, so its front face lies half of size.z nearer the eye. That is
    // why the tests project a unit box placed at depth 5 with a depth of 4.5.
    MeshRenderer& box(Vec3 at, Vec3 size, Color color) {
        SceneObject& o = world.create("Box");
        o.transform().setPosition(at);
        auto& m = o.addComponent<MeshRenderer>();
        m.size = size;
        m.color = color;
        return m;
    }

    // Each call also advances the game by one frame. Tests that depend on elapsed time, such as
    // the puff and the trail, have to count that step in.
    Pixels draw() {
        world.step();  // components wake and enable
        window->draw(world.scene());
        Pixels p;
        window->outputSize(p.width, p.height);
        p.bytes.resize(static_cast<std::size_t>(p.width) * p.height * 4);
        // RGBA32 fixes the byte order as R, G, B, A on every platform, and the pitch of width * 4
        // gives the packed rows that Pixels expects.
        EXPECT_EQ(SDL_RenderReadPixels(window->sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGBA32,
                                       p.bytes.data(), p.width * 4),
                  0);
        return p;
    }
    // The counts belong to the latest draw(), so read them before drawing again; a loop over
    // several cases gets fresh numbers in each pass.
    const RenderStats& stats() { return window->renderer().stats(); }

    // Where a unit-facing square of half size `half` at view depth `z`, centred on (x, y),
    // lands: the pinhole projection of a 60 degree camera onto kW x kH.
    struct Square {
        float cx, cy, half;
    };
    // With 180 pixels from the middle to the top and a half angle of 30 degrees, the focal length
    // is 180 / tan(30) = 311.8 pixels. A half size of 0.5 at depth 4.5 so becomes 34.6 pixels
    // around (320, 180). y is subtracted because pixel rows count downwards. z must be positive,
    // and the result holds only for a level camera at the origin and the default window size.
    static Square project(float x, float y, float z, float half) {
        float focal = (kH / 2.0f) / std::tan(30 * kDegToRad);
        return {kW / 2.0f + x * focal / z, kH / 2.0f - y * focal / z, half * focal / z};
    }

    // Members are destroyed in reverse order, so the window goes before the world it has been
    // drawing.
    TestWorld world;
    std::unique_ptr<GameWindow> window;
};

TEST_F(RenderTest, ABoxInFrontIsDrawnWhereItProjectsShowingTheFacesThatFaceTheEye) {
    struct Case {
        Vec3 at;
        int faces;  // square on: the front only; off the axis also the sides towards it
    };
    // A side shows only once the box is off the axis by more than its half size of 0.5. At (1,
    // 0.8, 5) the left side stands at x = 0.5 and the underside at y = 0.3, both past the eye's
    // axis, so with the front three faces show.
    const Case cases[] = {
        {{0, 0, 5}, 1}, {{1, 0, 5}, 2}, {{1, 0.8f, 5}, 3}, {{-1.5f, -0.8f, 8}, 3}};
    camera();
    MeshRenderer& b = box({}, Vec3::one(), Color::red());
    for (const auto& c : cases) {
        b.transform().setPosition(c.at);
        Pixels p = draw();
        Square s = project(c.at.x, c.at.y, c.at.z - 0.5f, 0.5f);
        // The sample is pulled in by 2 pixels so that rounding at the edges cannot matter. For the
        // box at (0, 0, 5) it runs from 287 to 352 across and 147 to 212 down, and all 65 * 65 =
        // 4225 pixels must be red.
        int in0x = static_cast<int>(s.cx - s.half + 2), in1x = static_cast<int>(s.cx + s.half - 2);
        int in0y = static_cast<int>(s.cy - s.half + 2), in1y = static_cast<int>(s.cy + s.half - 2);
        EXPECT_EQ(p.count(reddish, in0x, in0y, in1x, in1y), (in1x - in0x) * (in1y - in0y)) << c.at;
        // Nothing outside where the eight corners land.
        Square back = project(c.at.x, c.at.y, c.at.z + 0.5f, 0.5f);
        // Either end of the box can give the outermost edge. At (1, 0, 5) the front's left edge
        // lands at 354.6 but the back's at 348.3, since the visible left side runs inwards; on the
        // axis the larger front wins on all sides.
        int out0x = static_cast<int>(std::min(s.cx - s.half, back.cx - back.half)) - 2;
        int out1x = static_cast<int>(std::max(s.cx + s.half, back.cx + back.half)) + 2;
        int out0y = static_cast<int>(std::min(s.cy - s.half, back.cy - back.half)) - 2;
        int out1y = static_cast<int>(std::max(s.cy + s.half, back.cy + back.half)) + 2;
        EXPECT_EQ(p.countOutside(reddish, out0x, out0y, out1x, out1y), 0) << c.at;
        EXPECT_EQ(stats().facesDrawn, c.faces) << c.at;
        EXPECT_EQ(stats().facesBackCulled, 6 - c.faces) << c.at;
    }
}

TEST_F(RenderTest, BoxesBehindBesideOrBeyondTheViewAreCulledAndDrawNothing) {
    Camera& cam = camera();
    // The last box spans depths 125 to 135, so all of it lies past this limit. Without the lower
    // limit, its place on the view's axis would give no reason to cull it.
    cam.farClip = 100;
    box({0, 0, -5}, Vec3::one(), Color::red());    // behind
    box({50, 0, 5}, Vec3::one(), Color::red());    // far to the right
    box({0, -40, 10}, Vec3::one(), Color::red());  // far below
    box({0, 0, 130}, {10, 10, 10}, Color::red());  // beyond the far clip
    Pixels p = draw();
    EXPECT_EQ(p.count(reddish), 0);
    EXPECT_EQ(stats().boxesConsidered, 4);
    EXPECT_EQ(stats().boxesCulled, 4);
    // Culling works on whole boxes here: none of the four touches the view, so not a single
    // triangle may be produced for them.
    EXPECT_EQ(stats().triangles, 0);
}

TEST_F(RenderTest, AFloorThroughTheCameraIsClippedAtTheNearPlane) {
    camera();
    // From 5 behind to 5 ahead, under the eye: only the part ahead shows, below the horizon.
    box({0, -1, 0}, {2, 0.2f, 10}, Color::red());
    Pixels p = draw();
    // The floor's top is at -1 + 0.1 = -0.9 and its far edge at depth 5, which lands on row 180 +
    // 0.9 * 311.8 / 5 = 236. The half size is 0 because only the position matters.
    Square far = project(0, -0.9f, 5, 0);
    EXPECT_EQ(p.count(reddish, 0, 0, kW, static_cast<int>(far.cy) - 2), 0)
        << "nothing above the floor's far edge";
    // The bottom row looks at the floor at depth 180 / 0.9 of the focal length, about 1.56. The
    // floor's corners behind the eye have a negative depth and would project mirrored, so this
    // pixel is red only if the faces are cut before the division by depth.
    EXPECT_TRUE(reddish(p.at(kW / 2, kH - 1))) << "the floor reaches the bottom of the view";
    EXPECT_GT(p.count(reddish), kW * 20);
}

TEST_F(RenderTest, TheNearerBoxHidesTheFartherOneWhicheverWasMadeFirst) {
    camera();
    box({0, 0, 5}, Vec3::one(), Color::red());  // made first, nearer
    box({0, 0, 10}, {3, 3, 3}, Color::blue());  // made later, larger, behind it
    Pixels p = draw();
    Square red = project(0, 0, 4.5f, 0.5f);
    Square blue = project(0, 0, 8.5f, 1.5f);
    EXPECT_TRUE(reddish(p.at(kW / 2, kH / 2)));
    // The red front reaches 34.6 pixels from the centre and the blue front, at depth 8.5, reaches
    // 55. Halfway, at 44, a sample is outside the red box but still well inside the blue one.
    int ring = static_cast<int>((red.half + blue.half) / 2);
    EXPECT_TRUE(bluish(p.at(kW / 2 + ring, kH / 2)));
    EXPECT_TRUE(bluish(p.at(kW / 2, kH / 2 - ring)));
    // Counting over the whole red square, not only its centre, catches a blue face that is painted
    // over part of the nearer box.
    EXPECT_EQ(
        p.count(bluish, static_cast<int>(red.cx - red.half + 2),
                static_cast<int>(red.cy - red.half + 2), static_cast<int>(red.cx + red.half - 2),
                static_cast<int>(red.cy + red.half - 2)),
        0);
}

TEST_F(RenderTest, FromInsideABoxEveryFaceIsABackFace) {
    camera();
    // The eye sits at the centre, behind the outward side of all six faces, so the box is
    // considered but leaves the sky in view.
    box({}, {4, 4, 4}, Color::red());
    Pixels p = draw();
    EXPECT_EQ(p.count(reddish), 0);
    EXPECT_EQ(stats().facesBackCulled, 6);
}

TEST_F(RenderTest, FarBoxesFadeIntoTheSky) {
    Camera& cam = camera();
    // Fog begins past the near box at depth 20 and is almost complete at the far box, whose front
    // at 589.5 is just inside the far clip of 600.
    cam.fogStart = 150;
    cam.farClip = 600;
    box({0, 0, 590}, {200, 200, 1}, Color::red());
    box({0, 0, 20}, {2, 2, 1}, Color::red());
    Pixels p = draw();
    // The near box covers the centre; sample the far one beside it.
    Square nearSq = project(0, 0, 19.5f, 1);
    // The near box reaches 16 pixels from the centre and the far one 100 * 311.8 / 589.5 = 53, so
    // column 347, 27 pixels out, shows only the far box. The row is the horizon, where the sky has
    // the background colour that the fog is compared with.
    Rgb farPixel = p.at(static_cast<int>(static_cast<float>(kW) / 2 + nearSq.half + 12), kH / 2);
    EXPECT_TRUE(near(farPixel, cam.background, 16))
        << farPixel.r << "," << farPixel.g << "," << farPixel.b;
    // An exact match would mean that the far box was culled and bare sky was sampled, so a small
    // difference has to remain.
    EXPECT_FALSE(near(farPixel, cam.background, 0)) << "the far box is still drawn";
    EXPECT_TRUE(reddish(p.at(kW / 2, kH / 2))) << "the near one keeps its colour";
}

TEST_F(RenderTest, ParticlesOfAPlayingBurstAreDrawn) {
    camera();
    SceneObject& o = world.create("Burst");
    o.transform().setPosition({0, 0, 10});
    auto& ps = o.addComponent<ParticleEffect>();
    ps.color = Color::blue();
    ps.speed = 2;
    ps.duration = 5;
    // This draw wakes the component without play(), which shows that a burst does not start by
    // itself.
    Pixels before = draw();
    EXPECT_EQ(before.count(bluish), 0);
    ps.play();
    Pixels after = draw();
    EXPECT_GT(stats().particles, 0);
    EXPECT_GT(after.count([](Rgb c) { return c.b > 150 && c.r < 150; }), 0);
}

// A soft puff is round (its box's corners stay clear), grows over its burst and turns from its
// colour into its end colour: fire and smoke, not flat squares.
TEST_F(RenderTest, ASoftPuffIsRoundGrowsAndTurnsColour) {
    Camera& cam = camera();
    // Both ends of the sky's gradient are black, so whatever light the `lit` test finds comes from
    // the puff.
    cam.background = Color::black();
    cam.skyTop = Color::black();
    SceneObject& o = world.create("Puff");
    o.transform().setPosition({0, 0, 10});
    auto& ps = o.addComponent<ParticleEffect>();
    ps.color = Color::blue();
    ps.endColor = Color::red();
    ps.shifts = true;
    ps.soft = true;
    ps.size = 1;
    ps.growth = 2;
    // One particle without speed stays on its object's position, so the puff remains centred in
    // the picture and single pixels can be sampled.
    ps.speed = 0;
    ps.burstCount = 1;
    ps.duration = 2;
    world.step();
    ps.play();
    auto lit = [](Rgb c) { return c.r + c.b > 24; };
    Pixels first = draw();
    const int cx = first.width / 2, cy = first.height / 2;
    Rgb middle = first.at(cx, cy);
    EXPECT_GT(middle.b, middle.r) << "blue at first";
    const int early = first.count(lit);
    EXPECT_GT(early, 0);
    // The puff's half width in pixels: size * focal / depth.
    const float focal = static_cast<float>(first.height) / 2 / std::tan(30 * 3.14159265f / 180);
    // At a size of 1 the half width is 311.8 / 10, cut to 31 pixels. A point 27 pixels out both
    // ways is inside the puff's box but 38 pixels from its centre, beyond a circle of radius 31.
    const int h = static_cast<int>(ps.sizeNow() * focal / 10);
    EXPECT_FALSE(lit(first.at(cx + h * 9 / 10, cy + h * 9 / 10))) << "its box's corner is clear";
    // This is past the middle of the 2 second burst, so the end colour outweighs the first one,
    // yet the puff is still alive to be drawn.
    world.stepSeconds(1.2);
    Pixels later = draw();
    Rgb now = later.at(cx, cy);
    EXPECT_GT(now.r, now.b) << "turned towards red";
    // Twice the lit area takes a radius about 1.41 times as large, so a slight change in size is
    // not enough to pass.
    EXPECT_GT(later.count(lit), 2 * early) << "grown";
}

TEST_F(RenderTest, OtherShapesShowOnlyTheFacesThatFaceTheEyeInTheirOwnOutline) {
    camera();
    MeshRenderer& m = box({0, 0, 5}, Vec3::one(), Color::red());
    Square s = project(0, 0, 4.5f, 0.5f);
    // fy counts upwards, unlike pixel rows. The result stays 3 pixels inside the square's edge:
    // (-1, 1) gives 320 - 31.6 and 180 - 31.6, so pixel (288, 148), near the top left corner.
    auto inset = [&](float fx, float fy) {  // a point of the front square, -1..1 each way
        return std::pair<int, int>{static_cast<int>(s.cx + fx * (s.half - 3)),
                                   static_cast<int>(s.cy - fy * (s.half - 3))};
    };
    struct Case {
        MeshRenderer::Shape shape;
        int faces, culled;
        bool topCorner, bottomCorner, centre;  // red there
    };
    // Drawn and culled faces add up to all the faces of a shape: 6 for the box, 5 for the pyramid
    // and the wedge, 8 for the diamond. A face that is dropped without being counted therefore
    // fails the test too.
    const Case cases[] = {
        {MeshRenderer::Shape::Box, 1, 5, true, true, true},
        {MeshRenderer::Shape::Pyramid, 1, 4, false, true, true},   // a triangle, tip up
        {MeshRenderer::Shape::Diamond, 4, 4, false, false, true},  // a square on its corner
        {MeshRenderer::Shape::Wedge, 1, 4, true, true, true},      // its full back faces the eye
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        m.shape = c.shape;
        Pixels p = draw();
        EXPECT_EQ(stats().facesDrawn, c.faces);
        EXPECT_EQ(stats().facesBackCulled, c.culled);
        auto [tx, ty] = inset(-1, 1);
        auto [bx, by] = inset(-1, -1);
        auto [cx, cy] = inset(0, 0);
        EXPECT_EQ(reddish(p.at(tx, ty)), c.topCorner);
        EXPECT_EQ(reddish(p.at(bx, by)), c.bottomCorner);
        EXPECT_EQ(reddish(p.at(cx, cy)), c.centre);
    }
    // Turned about its centre: a pyramid lying on its side points its tip to the right.
    m.shape = MeshRenderer::Shape::Pyramid;
    // A turn of -90 degrees about z is clockwise as seen by the eye and takes up to right. The
    // wide base then stands at the left edge, so a point near its top is red, while the same
    // height near the right edge is clear of the narrow tip.
    m.turn = Quat::fromEuler(0, 0, -90);
    Pixels p = draw();
    auto [lx, ly] = inset(-1, 0.9f);
    auto [rx, ry] = inset(0.9f, 0.9f);
    EXPECT_TRUE(reddish(p.at(lx, ly))) << "the base, on the left";
    EXPECT_FALSE(reddish(p.at(rx, ry))) << "beside the tip";
}

TEST_F(RenderTest, FacesAreShadedByTheSunUnlessTheyGlow) {
    camera();
    MeshRenderer& m = box({0, 0, 5}, Vec3::one(), Color::red());
    Pixels lit = draw();
    Rgb shaded = lit.at(kW / 2, kH / 2);
    EXPECT_GT(shaded.r, 60);
    EXPECT_LT(shaded.r, 250) << "the front face is turned partly from the light";
    m.glows = true;
    Pixels glowing = draw();
    // A glowing face skips the shading, so pure red arrives as the full 255 that the lit face had
    // to stay below.
    EXPECT_EQ(glowing.at(kW / 2, kH / 2).r, 255);
}

TEST_F(RenderTest, TheSkyDarkensUpwardsFromTheHorizon) {
    Camera& cam = camera();
    Pixels p = draw();
    EXPECT_TRUE(near(p.at(kW / 2, kH / 2), cam.background, 6)) << "level view: the horizon mid-way";
    Rgb top = p.at(kW / 2, 0);
    // Row 90 lies halfway between the top edge and the horizon, so together with the top row it
    // shows a gradual change rather than a single step between two colours.
    Rgb high = p.at(kW / 2, kH / 4);
    EXPECT_LT(top.g, high.g);
    EXPECT_LT(high.g, static_cast<int>(cam.background.g * 255) - 3);
    // The gradient must not overshoot: the top row may come close to skyTop but not be darker than
    // it, apart from rounding.
    EXPECT_GT(top.g, static_cast<int>(cam.skyTop.g * 255) - 3);
    EXPECT_TRUE(near(p.at(kW / 2, kH - 1), cam.background, 1)) << "below the horizon: the haze";
}

TEST_F(RenderTest, AShadowDarkensTheGroundBeneathItsObjectAndFadesAtItsRim) {
    SceneObject& camObj = camera({0, 10, -10}).object();
    camObj.transform().setEulerAngles({45, 0, 0});
    // Its top is at y = 0 and it reaches from z = -10 to 30, which puts the point beneath the
    // plane well inside it.
    box({0, -0.5f, 10}, {40, 1, 40}, Color::green());
    SceneObject& plane = world.create("Plane");
    // The object has a shadow but no mesh, so nothing of its own can cover the ground that is
    // sampled.
    plane.transform().setPosition({0, 3, 0});
    auto& shadow = plane.addComponent<Shadow>();
    shadow.width = 4;
    shadow.length = 4;
    shadow.darkness = 0.5f;
    Pixels dark = draw();
    // Both pictures sample the same pixels and differ only in the shadow, so the ground's own
    // shading and fog drop out of the comparison.
    shadow.setEnabled(false);
    Pixels plain = draw();
    // The ground straight below the plane: (0, 0, 0), 10 down and 10 ahead of the eye, so
    // on the view's axis.
    Rgb under = dark.at(kW / 2, kH / 2), ground = plain.at(kW / 2, kH / 2);
    EXPECT_LT(under.g, ground.g - 30);
    // The ground on the axis is 14.1 from the eye and the shadow is 2 wide to each side.
    // Projecting 2.2 gives 48 pixels, and with 4 more the sample is clear of the rim, where the
    // ground must match exactly.
    Square rim = project(0, 0, 14.1f, 2.2f);
    Rgb beside = dark.at(kW / 2 + static_cast<int>(rim.half) + 4, kH / 2);
    EXPECT_EQ(beside.g, plain.at(kW / 2 + static_cast<int>(rim.half) + 4, kH / 2).g);
}

TEST_F(RenderTest, ATrailIsARibbonThatFadesBehindWhatLeftIt) {
    camera();
    SceneObject& tip = world.create("Wingtip");
    auto& trail = tip.addComponent<Trail>();
    trail.color = Color::red();
    trail.width = 0.4f;
    trail.lifetime = 1;
    // Across the view at depth 10, from the left to the middle in a second.
    for (int i = 0; i <= 60; ++i) {
        // The tip moves before the step, so each frame's update sees the new position and the
        // ribbon grows by small pieces.
        tip.transform().setPosition({-4 + 4 * i / 60.0f, 0, 10});
        world.step();
    }
    Pixels p = draw();
    EXPECT_GT(stats().triangles, 50);
    // These points were laid at i = 57 and i = 3. With the extra step in draw() they are about
    // 0.07 and 0.97 seconds old out of a lifetime of 1, so the first is almost fully coloured and
    // the second is nearly gone.
    Square newest = project(-0.2f, 0, 10, 0);
    Square oldest = project(-3.8f, 0, 10, 0);
    Rgb fresh = p.at(static_cast<int>(newest.cx), kH / 2);
    Rgb faded = p.at(static_cast<int>(oldest.cx), kH / 2);
    EXPECT_GT(fresh.r, faded.r + 60);
    EXPECT_LT(fresh.g, 120) << "the newest part is nearly the trail's own colour";
    EXPECT_FALSE(reddish(p.at(kW / 2 + 40, kH / 2))) << "nothing ahead of the wingtip";
}

TEST_F(RenderTest, SliderAndImageFillTheirShareOfTheirRect) {
    auto& slider = world.add<Slider>("Fuel");
    slider.rect = {100, 100, 400, 40};  // on the output: 50,50 200x20
    slider.fillColor = Color::green();
    slider.backColor = Color::black();
    slider.setValue(0.5f);
    auto& image = world.add<Image>("Boost");
    image.rect = {100, 300, 400, 40};  // 50,150 200x20
    image.color = Color::red();
    image.setFillAmount(0.25f);
    Pixels p = draw();
    auto green = [](Rgb c) { return c.g > 200 && c.r < 50 && c.b < 50; };
    auto black = [](Rgb c) { return c.r + c.g + c.b < 30; };
    // The scaled edges fall on whole pixels, so the counts can be exact: half of the 200 pixel
    // slider is fill, from the left, and the other half is its back colour.
    EXPECT_EQ(p.count(green, 50, 50, 150, 70), 100 * 20);
    EXPECT_EQ(p.count(black, 150, 50, 250, 70), 100 * 20);
    EXPECT_EQ(p.countOutside(green, 50, 50, 150, 70), 0);
    // A fill of 0.25 leaves 50 of the image's 200 columns, also counted from the left.
    EXPECT_EQ(p.count(reddish, 50, 150, 100, 170), 50 * 20);
    EXPECT_EQ(p.countOutside(reddish, 50, 150, 100, 170), 0);
}

TEST_F(RenderTest, ButtonsDrawTheirColourAndDarkerWhenNotInteractable) {
    auto& on = world.add<Button>("On");
    on.rect = {0, 0, 200, 200};
    on.color = {1, 1, 1, 1};
    auto& off = world.add<Button>("Off");
    off.rect = {400, 0, 200, 200};
    off.color = {1, 1, 1, 1};
    off.interactable = false;
    Pixels p = draw();
    // Both points are button centres: the rects shrink to 100 x 100 pixels at x = 0 and x = 200.
    // The colour is white, so one channel is enough to measure brightness.
    Rgb a = p.at(50, 50), b = p.at(250, 50);
    EXPECT_EQ(a.r, 255);
    EXPECT_LT(b.r, 200);
    EXPECT_GT(b.r, 60);
}

TEST_F(RenderTest, TextDrawsInsideItsRectWhereItIsAligned) {
    // Without a font there would be no ink to measure, so the test stops here instead of failing
    // in each alignment.
    ASSERT_TRUE(window->renderer().hasFont());
    struct Case {
        Text::Align align;
        float lo, hi;  // where the ink's mean x lies, as a share of the rect
    };
    const Case cases[] = {{Text::Align::Left, 0, 0.34f},
                          {Text::Align::Center, 0.4f, 0.6f},
                          {Text::Align::Right, 0.66f, 1}};
    auto& text = world.add<Text>("Label");
    text.rect = {200, 200, 800, 100};  // 100,100 400x50 on the output
    text.text = "km/h";
    text.fontSize = 40;
    text.color = Color::black();
    auto ink = [](Rgb c) { return c.r + c.g + c.b < 200; };
    for (const auto& c : cases) {
        text.align = c.align;
        Pixels p = draw();
        EXPECT_GT(p.count(ink, 100, 100, 500, 150), 50);
        EXPECT_EQ(p.countOutside(ink, 100, 100, 500, 150), 0);
        long sum = 0;
        int n = 0;
        for (int y = 100; y < 150; ++y)
            for (int x = 100; x < 500; ++x)
                if (ink(p.at(x, y))) sum += x, ++n;
        // Turns the mean column into a share of the rect, which starts at pixel 100 and is 400
        // wide: a mean of 300 gives 0.5. Without any ink this is 0 / 0, not a number, and both
        // bounds fail.
        float share = (static_cast<float>(sum) / n - 100) / 400;
        EXPECT_GE(share, c.lo) << static_cast<int>(c.align);
        EXPECT_LE(share, c.hi) << static_cast<int>(c.align);
    }
}

TEST_F(RenderTest, InactiveOrDisabledWidgetsDrawNothing) {
    const char* cases[] = {"inactive object", "disabled components", "inactive parent"};
    for (const char* c : cases) {
        std::string name = c;
        SceneObject& parent = world.create(name + " panel");
        SceneObject& o = world.create(name, &parent);
        auto& image = o.addComponent<Image>();
        image.rect = {0, 0, 1280, 720};
        image.color = Color::red();
        auto& label = o.addComponent<Text>();
        label.text = "HIDDEN";
        label.rect = {0, 0, 1280, 720};
        auto& slider = o.addComponent<Slider>();
        slider.rect = {0, 0, 1280, 720};
        auto& button = o.addComponent<Button>();
        button.rect = {0, 0, 1280, 720};
        if (name == "inactive object") o.setActive(false);
        // Here the object itself stays active, so its widgets can be hidden only by looking up
        // through its parents.
        if (name == "inactive parent") parent.setActive(false);
        if (name == "disabled components") {
            image.setEnabled(false);
            label.setEnabled(false);
            slider.setEnabled(false);
            button.setEnabled(false);
        }
    }
    Pixels p = draw();
    EXPECT_EQ(stats().widgets, 0);
    // Slider and button keep their own default colours, so looking for red would miss them. The
    // scene has no camera, and every pixel has to be the plain default background.
    EXPECT_EQ(p.count([](Rgb x) { return !near(x, Camera{}.background, 1); }), 0);
}

TEST_F(RenderTest, AWiderWindowLetterboxesTheCanvasAndClicksLandOnWhatIsDrawn) {
    // The height decides the scale: 360 / 720 = 0.5 makes the canvas 640 pixels wide, and the
    // other 160 are split between the two sides.
    open(800, 360);  // canvas at half size, 80 pixels of margin left and right
    auto& full = world.add<Image>("Backdrop");
    full.rect = {0, 0, 1280, 720};
    full.color = Color::red();
    auto& button = world.add<Button>("Start");
    button.rect = {0, 0, 200, 100};  // 80..180 x 0..50 in the window
    int clicks = 0;
    button.addHandler([&] { ++clicks; });
    Pixels p = draw();
    // The backdrop fills the canvas area except for the 100 x 50 pixels under the button, which is
    // drawn over it in another colour.
    EXPECT_EQ(p.count(reddish, 80, 0, 720, 360), 640 * 360 - 100 * 50);
    EXPECT_EQ(p.countOutside(reddish, 80, 0, 720, 360), 0);

    // The window's events reach the buttons through the frame's input, as in the game.
    world.engine().system<InputSystem>()->setSource(window->input());
    world.engine().addSystem(std::make_unique<PointerClickSystem>(world.engine()));
    auto mouse = [&](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        window->handleEvent(e, world.engine());
    };
    auto motion = [&](int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        // SDL reports the buttons held during a motion in this mask, so the movement reads as a
        // drag with the left button down.
        e.motion.state = SDL_BUTTON_LMASK;
        window->handleEvent(e, world.engine());
    };
    // Window pixels map to canvas units by taking off the margin and doubling: (90, 10) is (20,
    // 20) and (170, 40) is (180, 80), both on the 200 x 100 button although they are different
    // points.
    mouse(SDL_MOUSEBUTTONDOWN, 90, 10);
    mouse(SDL_MOUSEBUTTONUP, 170, 40);
    EXPECT_EQ(clicks, 0) << "a click waits for the frame that samples it";
    world.step();
    EXPECT_EQ(clicks, 1) << "press and release on the button";
    mouse(SDL_MOUSEBUTTONDOWN, 60, 10);  // in the margin, left of the canvas
    mouse(SDL_MOUSEBUTTONUP, 60, 10);
    world.step();
    EXPECT_EQ(clicks, 1);
    mouse(SDL_MOUSEBUTTONDOWN, 90, 10);
    // The step between press and release means the press has to be remembered across frames, then
    // dropped because the release lands elsewhere.
    world.step();
    motion(300, 200);
    mouse(SDL_MOUSEBUTTONUP, 300, 200);  // slid off before letting go
    world.step();
    EXPECT_EQ(clicks, 1);
    // Within one frame too: pressed on the button, dragged off and let go; then pressed off it
    // and let go on it. The order of a frame's events decides, not where the pointer ends up.
    mouse(SDL_MOUSEBUTTONDOWN, 90, 10);
    motion(300, 200);
    mouse(SDL_MOUSEBUTTONUP, 300, 200);
    mouse(SDL_MOUSEBUTTONDOWN, 300, 200);
    motion(100, 20);
    mouse(SDL_MOUSEBUTTONUP, 100, 20);
    world.step();
    EXPECT_EQ(clicks, 1);

    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 3;
    // SDL gives finger positions as shares of the window, so this is pixel (100, 20), which is on
    // the button.
    f.tfinger.x = 100.0f / 800;
    f.tfinger.y = 20.0f / 360;
    window->handleEvent(f, world.engine());
    // The same event is reused, so the release has the finger id and position of the press and the
    // pair counts as one tap.
    f.type = SDL_FINGERUP;
    window->handleEvent(f, world.engine());
    world.step();
    EXPECT_EQ(clicks, 2) << "a tap";
}

TEST_F(RenderTest, FocusLossIsReportedOnceUntilFocusReturnsAndQuitAsksTheEngine) {
    int lost = 0;
    window->setFocusLostHandler([&] { ++lost; });
    auto send = [&](Uint32 type, Uint8 windowEvent = 0) {
        SDL_Event e{};
        e.type = type;
        e.window.event = windowEvent;
        window->handleEvent(e, world.engine());
    };
    send(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
    // Both events can announce one and the same loss, so the second must not call the handler
    // again until focus has come back.
    send(SDL_APP_WILLENTERBACKGROUND);
    EXPECT_EQ(lost, 1);
    send(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
    // After the return, going into the background counts as a loss by itself, without a window
    // event before it.
    send(SDL_APP_WILLENTERBACKGROUND);
    EXPECT_EQ(lost, 2);
    EXPECT_FALSE(world.engine().quitRequested());
    send(SDL_QUIT);
    EXPECT_TRUE(world.engine().quitRequested());
}

TEST_F(RenderTest, AScreenshotIsAPngOfTheFrame) {
    auto& image = world.add<Image>("Half");
    image.rect = {0, 0, 640, 720};
    image.color = Color::red();
    // The returned pixels are not needed; the call leaves a finished frame in the renderer for the
    // screenshot to read.
    draw();
    auto file = world.dataDir() / "shot.png";
    ASSERT_TRUE(saveScreenshot(window->sdlRenderer(), file));
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->w, kW);
    EXPECT_EQ(loaded->h, kH);
    // The loaded file may have another pixel layout, so it is converted to bytes in R, G, B, A
    // order before single bytes are compared. The pixels checked are all in the first row, so the
    // pitch does not come into it.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    auto* px = static_cast<Uint8*>(rgba->pixels);
    EXPECT_EQ(px[0], 255);                        // left half red
    EXPECT_EQ(px[(kW - 1) * 4 + 0] < 200, true);  // right half sky
    EXPECT_EQ(px[(kW - 1) * 4 + 3], 255);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(loaded);

    std::string error;
    // The folder "no" does not exist, so the file cannot be written. The failure has to show in
    // three ways: the result, the error text and exactly one log entry.
    EXPECT_FALSE(
        saveScreenshot(window->sdlRenderer(), world.dataDir() / "no" / "such.png", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(world.log().count(LogLevel::Error, "Screenshot"), 1);
}

TEST_F(RenderTest, TheMainCameraIsTheTaggedOneElseTheFirstActive) {
    auto& first = world.add<Camera>("Side");
    SceneObject& tagged = world.create("Main");
    tagged.setTag("MainCamera");
    auto& main = tagged.addComponent<Camera>();
    // The step enables both cameras before they are looked up. The untagged one was made first, so
    // its losing shows that the tag counts for more than the order.
    world.step();
    EXPECT_EQ(Camera::main().get(), &main);
    main.setEnabled(false);
    EXPECT_EQ(Camera::main().get(), &first);
    first.object().setActive(false);
    // A camera on an inactive object does not count either, and with none left the reference is
    // empty.
    EXPECT_FALSE(Camera::main());
}

// What the stand-in SDKs put on screen covers what is beneath it, and a press on it goes no
// further: the consent dialog over the consent panel's NO, a full-screen ad over the scene that a
// restart loads beneath it.
TEST_F(RenderTest, TheSdksDialogIsOpaqueAndAPressOnItGoesNoFurther) {
    sdk::SimulatedOptions o;
    o.visible = true;
    auto& sdks = world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>(o));
    auto& beside = world.add<Button>("BesideButton");
    // This lies beside the dialog on the canvas, so a press at (1150, 440) would reach it if the
    // dialog did not block the whole screen.
    beside.rect = {1100, 420, 160, 80};
    beside.color = Color::red();
    struct : sdk::ConsentFormListener {
        void onConsentFormLoaded() override {}
        void onConsentFormError(const sdk::ConsentError&) override {}
        void onConsentFormOpened() override {}
        void onConsentFormClosed(const sdk::Consent&) override {}
    } listener;
    auto form = sdks.consent().buildForm(&listener);
    form->load();
    // The form is loaded and given a frame before it is shown.
    world.step();
    form->showAsDialog();
    Pixels p = draw();
    Ref<SceneObject> dialog = world.scene().find("SdkConsent");
    ASSERT_TRUE(dialog);
    Color back = dialog->child(0).getComponent<Image>()->color;  // the dialog, over its shade
    // An empty part of the dialog, right of its own NO (canvas 1030..1078 x 430..470, half that
    // in pixels).
    EXPECT_EQ(p.count([&](Rgb c) { return !near(c, back, 1); }, 515, 215, 539, 235), 0)
        << "nothing shows through";
    EXPECT_EQ(Button::at(world.scene(), 1050, 440), nullptr);
    EXPECT_EQ(Button::at(world.scene(), 1150, 440), nullptr) << "beside the dialog: it is modal";
    // Blocking the rest must not block the dialog's own buttons, which still have to answer.
    EXPECT_EQ(Button::at(world.scene(), 700, 490)->object().name(), "ConsentDecline");
}

// A start, and a restart with the scene it loads: each shows its ad from inside a frame.
struct ShowAd : ComponentOf<ShowAd> {
    sdk::SimulatedAds* ads = nullptr;
    const char* load = nullptr;
    void start() override {
        ads->show(sdk::AdType::Interstitial);
        if (load) SceneLoader::load(load);
    }
};

TEST_F(RenderTest, AFullScreenAdShownDuringAFrameCoversTheGameAtOnce) {
    sdk::SimulatedOptions o;
    o.visible = true;
    auto& sdks = world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>(o));
    sdks.ads().initialize("key", 647, true);
    sdks.ads().makeLoaded(sdk::AdType::Interstitial);
    auto& beneath = world.add<Button>("Beneath");
    beneath.rect = {0, 0, 1280, 720};
    beneath.color = Color::red();
    world.step();
    PointerClicks clicks;
    clicks.down(world.scene(), 640, 360);  // held from before the ad
    ASSERT_EQ(clicks.pressed(), &beneath);
    // start() runs in the step inside draw(), so the ad appears halfway through a frame and must
    // still be in the picture drawn at its end.
    world.add<ShowAd>("Start").ads = &sdks.ads();
    Pixels p = draw();
    ASSERT_TRUE(sdks.ads().fullScreenShowing());
    EXPECT_EQ(p.count(reddish), 0) << "drawn in the frame it was shown in";
    // The next frame begins with the ad up: a release there lands on the ad.
    EXPECT_EQ(Button::at(world.scene(), 640, 360), nullptr);
    // The button was pressed before the ad and the release is within its rect, so without the ad
    // this would be a complete click.
    EXPECT_EQ(clicks.up(world.scene(), 640, 360), nullptr);
    EXPECT_EQ(draw().count(reddish), 0);
}

TEST_F(RenderTest, AFullScreenAdStaysOverTheSceneLoadedBeneathIt) {
    sdk::SimulatedOptions o;
    o.visible = true;
    auto& sdks = world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>(o));
    sdks.ads().initialize("key", 647, true);
    sdks.ads().makeLoaded(sdk::AdType::Interstitial);
    world.engine().registry().add("Next", 2, [](Scene& s) {
        auto& panel = s.create("Panel").addComponent<Image>();
        panel.rect = {0, 0, 1280, 720};
        panel.color = Color::red();
        auto& start = s.create("StartButton").addComponent<Button>();
        start.rect = {490, 450, 300, 80};
        // Red like the panel, so that the final check can expect all 640 * 360 pixels to be red
        // once the ad is gone.
        start.color = Color::red();
    });
    auto& restart = world.add<ShowAd>("Restart");
    restart.ads = &sdks.ads();
    restart.load = "Next";
    // This one frame shows the ad, loads "Next" and draws it, so the ad has to outlive the scene
    // in which it was started.
    Pixels p = draw();
    ASSERT_EQ(world.scene().name(), "Next");
    EXPECT_EQ(p.count(reddish), 0) << "the ad covers the new scene";
    // The point is the centre of the new scene's start button, which is found there once the ad
    // has ended.
    EXPECT_EQ(Button::at(world.scene(), 640, 490), nullptr);
    world.stepSeconds(3.1);
    EXPECT_FALSE(sdks.ads().fullScreenShowing());
    p = draw();
    EXPECT_EQ(p.count(reddish), kW * kH) << "and goes with its end";
    EXPECT_TRUE(Button::at(world.scene(), 640, 490));
}

TEST(Loops, HeadlessStepsTheFramesAskedAndWritesTheScreenshotAtItsGameTime) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    TestWorld world;
    auto& image = world.add<Image>("Bar");
    image.rect = {0, 0, 1280, 720};
    image.color = Color::red();
    int calls = 0;
    LoopOptions o;
    o.beforeFrame = [&] { ++calls; };
    o.seconds = 1;
    EXPECT_EQ(runHeadless(world.engine(), o), 0);
    EXPECT_EQ(calls, 60);
    // The loop advances the clock by a sixtieth of a second a frame, so one second is exactly 60
    // frames however fast they run.
    EXPECT_EQ(world.engine().clock().frameCount, 60);

    // With no duration given, the screenshot is what ends the run. Its time is absolute game time,
    // and the clock carries on from the run before.
    o.seconds = 0;
    o.screenshotFile = (world.dataDir() / "at.png").string();
    o.screenshotAt = 1.5;  // game time 1 s so far: 30 more frames, then it stops
    EXPECT_EQ(runHeadless(world.engine(), o), 0);
    EXPECT_EQ(world.engine().clock().frameCount, 90);
    EXPECT_TRUE(std::filesystem::exists(o.screenshotFile));

    o.seconds = 0.5;
    o.screenshotAt = 100;  // never reached in the frames asked for
    o.screenshotFile = (world.dataDir() / "late.png").string();
    // A screenshot that was asked for but not reached is a failed run: the 30 frames end long
    // before game time 100, so the result is 1 and no file is left.
    EXPECT_EQ(runHeadless(world.engine(), o), 1);
    EXPECT_FALSE(std::filesystem::exists(o.screenshotFile));
}

TEST(Loops, WindowedStepsAtSixtyAFrameOfGameTimeAndWritesTheScreenshot) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    TestWorld world;
    int calls = 0;
    LoopOptions o;
    o.headless = true;  // a hidden window, drawn in software
    o.seconds = 0.1;
    o.beforeFrame = [&] { ++calls; };
    o.screenshotFile = (world.dataDir() / "win.png").string();
    o.screenshotAt = 0.05;
    EXPECT_EQ(runWindowed(world.engine(), o), 0);
    // The duration decides the end here: the screenshot falls due at half of the 0.1 seconds, and
    // the loop still completes all 6 frames.
    EXPECT_EQ(world.engine().clock().frameCount, 6);
    EXPECT_EQ(calls, 6);
    EXPECT_TRUE(std::filesystem::exists(o.screenshotFile));
}

// An image that turns from red to blue on its third frame.
struct TurnsBlue : ComponentOf<TurnsBlue> {
    Image* image = nullptr;
    void update() override {
        if (Time::frameCount() >= 3) image->color = Color::blue();
    }
};

// Under the offscreen driver nobody sees the window's frames, so only the one read is drawn:
// the screenshot must still show the scene as it is at its game time, whichever renderer the
// window has (the accelerated one here, as the game opens it).
TEST(Loops, AWindowNobodySeesStillShootsTheFrameAtItsGameTime) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    TestWorld world;
    auto& image = world.add<Image>("Bar");
    image.rect = {0, 0, 1280, 720};
    image.color = Color::red();
    image.object().addComponent<TurnsBlue>().image = &image;
    for (double at : {0.0, 0.05}) {
        LoopOptions o;
        o.seconds = 0.1;
        o.screenshotFile = (world.dataDir() / ("at" + std::to_string(at) + ".png")).string();
        // The clock keeps running from one pass to the next, so the offset is added to the current
        // game time. The first shot must still be red although the image turns blue later in that
        // same run.
        o.screenshotAt = world.engine().clock().seconds() + at;
        ASSERT_EQ(runWindowed(world.engine(), o), 0);
        SDL_Surface* shot = IMG_Load(o.screenshotFile.c_str());
        ASSERT_TRUE(shot) << IMG_GetError();
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(shot);
        ASSERT_TRUE(rgba);
        // Goes down by pitch rather than by width * 4, since a surface's rows may be padded, and
        // then across to the middle pixel.
        const auto* px = static_cast<const Uint8*>(rgba->pixels) + (rgba->h / 2) * rgba->pitch +
                         (rgba->w / 2) * 4;
        // The colour is copied out before the surface is freed, as px points into its memory.
        Rgb middle{px[0], px[1], px[2]};
        SDL_FreeSurface(rgba);
        if (at == 0)
            EXPECT_TRUE(reddish(middle)) << "the first frame, before the image turned";
        else
            EXPECT_TRUE(bluish(middle)) << "a frame after it turned";
    }
}

}  // namespace
}  // namespace contrail
