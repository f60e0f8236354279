// The models. Sizes are in the object's local units: +z is forward, +y up, +x right.
#include "content/models.h"

#include "content/scene_kit.h"
#include "platform/services/mesh_renderer.h"

namespace contrail::models {

namespace {

using Shape = MeshRenderer::Shape;
using namespace kit;

// Adds one renderer to the object through the kit's box, then swaps in the shape and the turn.
// Offsets are written in the object's own axes even for a turned shape, while the size is given
// before the turn. The returned reference lets a caller set more, such as glows.
MeshRenderer& part(SceneObject& o, Shape shape, Vec3 size, Color color, Vec3 offset = {},
                   Quat turn = Quat::identity()) {
    MeshRenderer& m = box(o, size, color, offset);
    m.shape = shape;
    m.turn = turn;
    return m;
}

// Scales the colour channels and keeps the alpha, so a see-through colour stays as faint as it
// was. A k below 1 darkens and one above 1 brightens, as the tree's 1.15 does; nothing clamps the
// result.
Color shaded(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// A pyramid's tip points up; this points it forwards. Its size's y is then its
// length along z, and its z its height.
const Quat kForward = Quat::fromEuler(90, 0, 0);
// A wedge laid flat as a swept wing half: full chord at the root, narrowing to the tip. Its
// size is then (thickness, span, chord).
const Quat kRightWing = Quat::fromEuler(0, 0, -90);
// The mirror image of the right wing: the opposite quarter turn lays the wedge's tip towards -x,
// so both halves take the same size and differ in turn and in the sign of x.
const Quat kLeftWing = Quat::fromEuler(0, 0, 90);

constexpr Color kDark{0.16f, 0.16f, 0.18f};
constexpr Color kGlass{0.12f, 0.16f, 0.22f};

// Both plane builders must add the fuselage first, because the plane rig takes the body's first
// renderer as the plane's look.
void propPlane(SceneObject& body, const PlanePaint& paint) {
    box(body, {0.9f, 0.8f, 3.6f}, paint.body);  // fuselage
    // The turned pyramid's length is its y, 0.7. Half the fuselage plus half the nose is 1.8 +
    // 0.35 = 2.15, which sets the base flush against the fuselage. A longer fuselage means moving
    // the nose, spinner and propeller too.
    part(body, Shape::Pyramid, {0.9f, 0.7f, 0.8f}, paint.body, {0, 0, 2.15f}, kForward);  // nose
    box(body, {0.35f, 0.35f, 0.2f}, paint.tail, {0, 0, 2.55f});                           // spinner
    // The propeller, turning too fast to see: a faint disc.
    part(body, Shape::Diamond, {2.4f, 2.4f, 0.05f}, Color{0.6f, 0.6f, 0.62f, 0.18f}, {0, 0, 2.7f});
    box(body, {5.6f, 0.16f, 1.2f}, paint.wings, {0, -0.1f, 0.3f});  // wings
    // The tip caps are slightly thicker and longer than the wing, so they enclose its ends instead
    // of sharing faces with it. They reach x = 2.75 + 0.15 = 2.9, where the plane rig hangs this
    // shape's wingtip trails.
    for (float x : {-2.75f, 2.75f}) box(body, {0.3f, 0.2f, 1.25f}, paint.tail, {x, -0.1f, 0.3f});
    box(body, {2.0f, 0.12f, 0.7f}, paint.wings, {0, 0.1f, -1.5f});                 // tailplane
    part(body, Shape::Wedge, {0.12f, 0.8f, 0.9f}, paint.tail, {0, 0.75f, -1.4f});  // fin
    for (float x : {-0.8f, 0.8f}) box(body, {0.25f, 0.4f, 0.4f}, kDark, {x, -0.6f, 0.7f});
    // Wider than the fuselage by 0.02, so the stripe stands 0.01 proud on each side; at equal
    // width the two surfaces would coincide and flicker.
    box(body, {0.92f, 0.1f, 3.0f}, paint.tail, {0, 0.1f, 0});  // a stripe down each side
}

void jetPlane(SceneObject& body, const PlanePaint& paint) {
    box(body, {0.8f, 0.7f, 4.0f}, paint.body);  // fuselage
    part(body, Shape::Pyramid, {0.8f, 1.5f, 0.7f}, paint.body, {0, 0, 2.75f}, kForward);  // nose
    // The span is the size's y, 2.4, centred at x = 1.6, so the wing runs from 0.4, the fuselage's
    // side, out to 2.8. The plane rig places the jet's trails at that same 2.8, so the two must
    // change together.
    part(body, Shape::Wedge, {0.14f, 2.4f, 2.8f}, paint.wings, {1.6f, -0.1f, -0.2f}, kRightWing);
    part(body, Shape::Wedge, {0.14f, 2.4f, 2.8f}, paint.wings, {-1.6f, -0.1f, -0.2f}, kLeftWing);
    for (float x : {-0.9f, 0.9f}) {
        part(body, Shape::Wedge, {0.12f, 0.12f, 1.0f}, paint.wings, {x, 0, -1.8f},
             x > 0 ? kRightWing : kLeftWing);
        part(body, Shape::Wedge, {0.1f, 0.8f, 1.1f}, paint.tail, {x * 0.4f, 0.7f, -1.5f});
    }
    for (float x : {-2.75f, 2.75f}) box(body, {0.12f, 0.12f, 0.9f}, paint.tail, {x, -0.1f, -1.2f});
    box(body, {0.6f, 0.55f, 0.3f}, kDark, {0, 0, -2.1f});                        // the nozzle
    // Wider than the fuselage (1.1 against 0.8), so a darker block shows 0.15 out on each side.
    box(body, {1.1f, 0.35f, 1.4f}, shaded(paint.body, 0.8f), {0, -0.3f, 0.2f});  // intakes
}

}  // namespace

// Any shape other than Jet is built as the propeller plane. The builders add renderers and no
// children, which leaves the body's child order to the rig.
void plane(SceneObject& body, const PlanePaint& paint) {
    if (paint.shape == PlaneShape::Jet)
        jetPlane(body, paint);
    else
        propPlane(body, paint);
}

// Both pieces hang on z, so the canopy moves as one when the shape changes. For the jet z is 1.2:
// the wedge covers 0.65 to 1.75 and the box behind it 0.4 to 0.8, overlapping by 0.15 so that no
// gap opens.
void canopy(SceneObject& canopy, const PlanePaint& paint) {
    float z = paint.shape == PlaneShape::Jet ? 1.2f : 0.5f;
    part(canopy, Shape::Wedge, {0.55f, 0.4f, 1.1f}, kCanopyGlass, {0, 0.55f, z},
         Quat::fromEuler(0, 180, 0));
    box(canopy, {0.5f, 0.3f, 0.4f}, kCanopyGlass, {0, 0.5f, z - 0.6f});
}

// Builds one of three looks at the given scale. It changes renderers alone: a collider has to be
// sized by the caller to match.
void enemy(SceneObject& body, EnemyKind kind, float scale) {
    // Sizes and offsets must both go through this, or the parts drift apart. At scale 2 the normal
    // enemy's body is 1.0 to each side, and its wing, centred at 2.4 with a span of 2.8, still
    // starts at 1.0.
    auto s = [scale](Vec3 v) { return v * scale; };
    if (kind == EnemyKind::Heavy) {
        Color c = palette::heavy, dark = shaded(c, 0.65f);
        box(body, s({1.5f, 1.2f, 2.6f}), c);
        part(body, Shape::Pyramid, s({1.5f, 1.0f, 1.2f}), c, s({0, 0, 1.8f}), kForward);
        box(body, s({3.2f, 0.2f, 1.0f}), dark, s({0, 0.1f, 0.1f}));
        for (float x : {-1.1f, 1.1f}) {
            box(body, s({0.45f, 0.45f, 1.3f}), kDark, s({x, -0.2f, 0.2f}));  // engines
            // The factor 0.55 brings the engines' x of 1.1 in to about 0.6, which stands the fins
            // on the body, whose half width is 0.75.
            box(body, s({0.08f, 0.7f, 0.6f}), dark, s({x * 0.55f, 0.7f, -1.1f}));
        }
        box(body, s({1.6f, 0.12f, 0.5f}), dark, s({0, 0.3f, -1.1f}));
        part(body, Shape::Wedge, s({0.7f, 0.35f, 0.9f}), kGlass, s({0, 0.7f, 0.6f}),
             Quat::fromEuler(0, 180, 0));
    } else if (kind == EnemyKind::Moving) {
        // A saucer: it swings from side to side instead of flying straight.
        Color c{0.95f, 0.45f, 0.1f};
        part(body, Shape::Diamond, s({3.0f, 0.9f, 3.0f}), c);
        // The same kind of shape, smaller and turned by 45 degrees, so its corners fall between
        // those of the first and the rim looks rounder.
        part(body, Shape::Diamond, s({2.2f, 0.6f, 2.2f}), shaded(c, 0.7f), {},
             Quat::fromEuler(0, 45, 0));
        box(body, s({0.9f, 0.5f, 0.9f}), kGlass, s({0, 0.4f, 0}));
        for (float x : {-1.3f, 1.3f}) {
            MeshRenderer& lamp =
                box(body, s({0.25f, 0.2f, 0.25f}), Color{1, 0.9f, 0.3f}, s({x, 0, 0}));
            lamp.glows = true;
        }
    } else {
        // Normal lands here, as would any kind added to the enum without a branch of its own.
        Color c = palette::enemy, dark = shaded(c, 0.7f);
        box(body, s({1.0f, 0.8f, 2.2f}), c);
        part(body, Shape::Pyramid, s({1.0f, 0.9f, 0.8f}), c, s({0, 0, 1.55f}), kForward);
        part(body, Shape::Wedge, s({0.14f, 1.4f, 1.6f}), dark, s({1.2f, 0, -0.1f}), kRightWing);
        part(body, Shape::Wedge, s({0.14f, 1.4f, 1.6f}), dark, s({-1.2f, 0, -0.1f}), kLeftWing);
        part(body, Shape::Wedge, s({0.1f, 0.7f, 0.8f}), dark, s({0, 0.7f, -0.8f}));
        part(body, Shape::Wedge, s({0.5f, 0.3f, 0.7f}), kGlass, s({0, 0.5f, 0.4f}),
             Quat::fromEuler(0, 180, 0));
    }
}

// The ship's parts are placed around a hull 12 long, so its stern is at z = -6 and its bow, 6
// long, is centred at 6 + 3 = 9. Turrets and engines sit at the stern.
void giantShip(SceneObject& hull) {
    Color c = palette::ship, dark = shaded(c, 0.7f), red{0.55f, 0.16f, 0.14f};
    box(hull, {12, 3.5f, 12}, c);                                       // the hull
    part(hull, Shape::Pyramid, {12, 6, 3.5f}, c, {0, 0, 9}, kForward);  // its bow
    // Half a turn about z puts the wedge upside down, so the keel narrows downwards. Its top, at y
    // = -1.6, sinks 0.15 into the hull's underside at -1.75.
    part(hull, Shape::Wedge, {8, 2, 14}, dark, {0, -2.6f, 1}, Quat::fromEuler(0, 0, 180));  // keel
    box(hull, {28, 0.7f, 5}, dark, {0, -0.2f, -3});  // sponsons
    box(hull, {5, 3, 5}, red, {0, 3.2f, -1.5f});     // the bridge
    box(hull, {5.2f, 0.6f, 1.2f}, kGlass, {0, 3.8f, 1.1f});
    box(hull, {0.4f, 3, 0.4f}, kDark, {0, 6.2f, -2});  // mast
    part(hull, Shape::Diamond, {2.4f, 0.5f, 0.8f}, kDark, {0, 7.6f, -2});
    // The turrets end at z = -6.8 - 0.8 = -7.6, just short of the gun points at -8, so shots start
    // clear of them.
    for (float x : {-10.0f, -4.0f, 4.0f, 10.0f})  // turrets
        box(hull, {1.6f, 1.1f, 1.6f}, kDark, {x, 0.7f, -6.8f});
    for (float x : {-3.0f, 3.0f}) {  // engines
        box(hull, {2.4f, 2.0f, 1}, kDark, {x, 0, -6.3f});
        // The glow begins at z = -6.8, exactly where the engine block ends; moved forward it would
        // vanish inside the block.
        MeshRenderer& glow = box(hull, {1.8f, 1.4f, 0.2f}, Color{1, 0.55f, 0.15f}, {x, 0, -6.9f});
        glow.glows = true;
    }
}

// Each size and offset is multiplied by the same factor, so the rock keeps its form. At the
// default 2.6 the first shape is 3.12 wide, 2.6 high and 2.86 deep.
void asteroid(SceneObject& rock, float size) {
    Color c = palette::rock;
    part(rock, Shape::Diamond, Vec3{1.2f, 1.0f, 1.1f} * size, c);
    part(rock, Shape::Diamond, Vec3{0.95f, 1.05f, 0.9f} * size, shaded(c, 0.8f), {},
         Quat::fromEuler(30, 45, 10));
    box(rock, Vec3{0.35f, 0.3f, 0.35f} * size, shaded(c, 0.6f), Vec3{0.3f, 0.35f, 0.1f} * size);
}

void hurdle(SceneObject& h) {
    // A barrier of striped planks on two posts, filling its 6 x 4 collider.
    for (float x : {-2.7f, 2.7f}) box(h, {0.5f, 4, 0.5f}, shaded(palette::hurdle, 0.8f), {x, 0, 0});
    // The planks are centred at y = -1.2, 0 and 1.2, each 0.7 high, which leaves gaps of 0.5. The
    // odd one, in the middle, takes the stripe colour.
    for (int i = 0; i < 3; ++i)
        box(h, {6, 0.7f, 0.3f}, i % 2 ? palette::stripe : Color{0.9f, 0.2f, 0.15f},
            {0, -1.2f + 1.2f * static_cast<float>(i), 0.15f});
}

void bushes(SceneObject& hedge) {
    // A hedge of round bushes, 8 wide and 3 high.
    const Color greens[] = {{0.2f, 0.5f, 0.18f}, {0.16f, 0.42f, 0.15f}, {0.24f, 0.55f, 0.2f}};
    for (int i = 0; i < 4; ++i) {
        float x = -3 + 2 * static_cast<float>(i);
        float h = i % 2 ? 2.6f : 3.0f;
        // Half the height less 1.5 keeps each bush's foot at y = -1.5: one 3.0 high is centred at
        // 0, one 2.6 high at -0.2. The centres are 2 apart and the bushes 2.6 wide, so neighbours
        // overlap.
        part(hedge, Shape::Diamond, {2.6f, h, 2.4f}, greens[i % 3], {x, h / 2 - 1.5f, 0},
             Quat::fromEuler(0, 20.0f * static_cast<float>(i), 0));
    }
    // A low box behind the bushes' tapering feet fills the gaps between them.
    box(hedge, {7.6f, 1.2f, 1.8f}, greens[1], {0, -0.9f, 0});
}

void bridge(SceneObject& b, float span) {
    Color stone{0.62f, 0.58f, 0.52f}, steel{0.45f, 0.2f, 0.16f};
    box(b, {span, 0.7f, 6}, stone, {0, 5.35f, 0});  // the deck, above the plane's fin
    box(b, {span, 0.06f, 0.3f}, palette::stripe, {0, 5.72f, 0});
    for (float z : {-2.6f, 2.6f}) {
        // The girders hang from the deck's underside at 5.0 down to 4.6, which is the real
        // headroom beneath the bridge.
        box(b, {span, 0.4f, 0.4f}, steel, {0, 4.8f, z});         // girders
        box(b, {span, 0.6f, 0.2f}, steel, {0, 6.0f, z * 1.1f});  // railings
    }
    // The piers stand at fixed places and ignore the span. Their tops meet the deck at y = 5, and
    // the inner pair leaves 48 clear between x = -24 and 24. A span under 78 would leave the outer
    // piers sticking out past the deck.
    for (float x : {-38.0f, -25.0f, 25.0f, 38.0f}) box(b, {2, 6, 4}, stone, {x, 2, 0});
}

void fuelCan(SceneObject& pickup) {
    // A jerrycan: yellow, with a red cap and a handle.
    box(pickup, {1.3f, 1.6f, 0.7f}, palette::fuel);
    box(pickup, {0.35f, 0.3f, 0.35f}, Color{0.85f, 0.15f, 0.1f}, {0.35f, 0.95f, 0});
    box(pickup, {0.7f, 0.15f, 0.2f}, shaded(palette::fuel, 0.7f), {-0.2f, 0.9f, 0});
    box(pickup, {1.32f, 0.15f, 0.72f}, Color{0.85f, 0.15f, 0.1f}, {0, 0.1f, 0});
}

void shieldGem(SceneObject& pickup) {
    // A bright gem inside a faint bubble.
    MeshRenderer& gem = part(pickup, Shape::Diamond, {1.4f, 2.0f, 1.4f}, palette::shield);
    gem.glows = true;
    // A copy, so thinning its alpha leaves the gem and the shared palette colour solid.
    Color bubble = palette::shield;
    bubble.a = 0.3f;
    part(pickup, Shape::Diamond, {2.4f, 2.6f, 2.4f}, bubble, {}, Quat::fromEuler(0, 45, 0));
}

// The origin is at mid-height. For a height of 10 the trunk runs from -5 to -2, the lower cone
// from -2.75 to 2.75 and the upper one from 0.55 to 5.05, each overlapping the part below. Widths
// stay fixed, so tall trees look slimmer.
void tree(SceneObject& t, float height) {
    float trunk = height * 0.3f;
    box(t, {0.6f, trunk, 0.6f}, Color{0.4f, 0.26f, 0.14f}, {0, trunk / 2 - height / 2, 0});
    part(t, Shape::Pyramid, {3.4f, height * 0.55f, 3.4f}, palette::tree,
         {0, -height / 2 + trunk + height * 0.2f, 0});
    part(t, Shape::Pyramid, {2.4f, height * 0.45f, 2.4f}, shaded(palette::tree, 1.15f),
         {0, height / 2 - height * 0.22f, 0});
}

void hill(SceneObject& h, float height) {
    part(h, Shape::Pyramid, {40, height, 60}, palette::hill);
    // Lowering it by a fifth of the height lines up the bases: at height 20 this peak is 12 high
    // and centred at -4, so both start at -10.
    part(h, Shape::Pyramid, {24, height * 0.6f, 30}, shaded(palette::hill, 0.85f),
         {9, -height * 0.2f, 14});
}

}  // namespace contrail::models
