// Renderer: a sky gradient, then the world as flat-shaded shapes, shadows and trails sorted far
// to near (SDL's renderer has no depth buffer), particle bursts as small quads, then the UI
// widgets on the letterboxed canvas.
#include "platform/sdl/renderer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/services/assets.h"
#include "platform/services/camera.h"
#include "platform/services/mesh_renderer.h"
#include "platform/services/particle_effect.h"
#include "platform/services/shadow.h"
#include "platform/services/trail.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_layer.h"

namespace contrail {

namespace {

// Draws one frame of a scene on an SDL renderer. draw() clears the output, works out a View from
// the main camera, and hands both to the world pass, which turns components into view-space
// polygons. These become projected vertices plus a list of faces in Impl, and only after the whole
// scene has been walked are the faces sorted and drawn. The UI pass follows and draws each widget
// at once, in the scene's drawing order, so it covers the world. Impl also holds the fonts and
// textures shared from frame to frame; setScale() must run before any text is drawn, and stale
// texts are dropped once the UI is done.
const Color kDefaultSky = Camera{}.background;
// The direction the light travels: from above, a little from the front and the left, so the
// top, the front and one side of a box read as three shades.
const Vec3 kLight = Vec3{0.35f, -1.0f, 0.45f}.normalized();
// With kDiffuse this sums to 1, so a face square to the light keeps its own colour and one turned
// away keeps 45% of it. For an unturned box the light gives about 0.93 on top, 0.67 on the -z side
// and 0.62 on the -x side.
constexpr float kAmbient = 0.45f;
constexpr float kDiffuse = 0.55f;
// Triangles are clipped to a band this many times wider than the view, so vertices stay in a
// range the software rasteriser handles without the clipping itself showing.
constexpr float kGuardBand = 2.0f;
// Caps a box face at 16 x 16 = 256 pieces. Beyond the cap the pieces grow longer than maxPieceSize
// instead of more numerous.
constexpr int kMaxPiecesPerEdge = 16;
constexpr float kSkyBlendDegrees = 35;  // above the horizon, the sky is all skyTop
constexpr int kSkyBands = 64;
constexpr int kShadowSides = 12;
constexpr int kTextKeepFrames = 120;  // a text not drawn for this long gives up its texture

// Clamps before scaling, since a value above 1 or below 0 would wrap round in the cast. Rounds to
// nearest: 0.5 gives 127.5 and so 128.
Uint8 toByte(float v) {
    return static_cast<Uint8>(std::lround(mathf::clamp01(v) * 255.0f));
}
SDL_Color toSdl(Color c) {
    return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
}
// Blends red, green and blue only and keeps the alpha of `a`, so fogging a translucent colour
// towards the sky does not change how solid it is.
Color mix(Color a, Color b, float t) {
    return {mathf::lerp(a.r, b.r, t), mathf::lerp(a.g, b.g, t), mathf::lerp(a.b, b.b, t), a.a};
}

// A convex polygon in view space during clipping (a quad gains at most one corner per plane).
struct Polygon {
    // Four corners and the five planes of clipPolygon make at most 4 + 5 = 9, within the 12 here.
    // Nothing checks the bound while clipping, so more planes or bigger polygons need a larger
    // array.
    std::array<Vec3, 12> v;
    int n = 0;
};

// Keeps the part of `in` where dot(plane, p) + d >= 0.
void clipAgainst(const Polygon& in, Polygon& out, Vec3 plane, float d) {
    out.n = 0;
    for (int i = 0; i < in.n; ++i) {
        Vec3 a = in.v[i];
        Vec3 b = in.v[(i + 1) % in.n];
        float da = dot(plane, a) + d;
        float db = dot(plane, b) + d;
        if (da >= 0) out.v[out.n++] = a;
        // The signs differ here, so da - db cannot be zero. With da = 1 and db = -3 the crossing
        // lies 1 / (1 + 3) = a quarter of the way from a to b. The plane need not have unit
        // length, as its length cancels in the ratio.
        if ((da >= 0) != (db >= 0)) out.v[out.n++] = a + (b - a) * (da / (da - db));
    }
}

// A run of consecutive entries in Impl::vertices, drawn as a fan from its first corner. `depth` is
// the sort key; for world faces it is a distance from the eye, not the z of view space.
struct Face {
    float depth;
    int firstVertex;
    int vertexCount;
    bool translucent;
};

// Where view-space points land on the output, and the planes that bound what is seen.
struct View {
    Vec3 eye;
    Quat toView;  // world to view rotation
    float nearClip = 0.3f, farClip = 600, fogStart = 150;
    Color sky;
    float focal = 1;  // pixels per unit at depth 1
    float halfW = 0, halfH = 0;
    float tanX = 1, tanY = 1;  // half extents of the view at depth 1
    float sideNormX = 1, sideNormY = 1;
    Vec3 light;  // in view space

    Vec3 toViewSpace(Vec3 world) const { return toView * (world - eye); }
    // Perspective division, with y turned over because rows count downwards. v.z must be positive,
    // so callers clip to the near plane or drop what lies in front of it first.
    SDL_FPoint project(Vec3 v) const {
        return {halfW + v.x * focal / v.z, halfH - v.y * focal / v.z};
    }
    // A sphere wholly behind, beyond or beside the view.
    bool outside(Vec3 c, float r) const {
        if (c.z + r < nearClip || c.z - r > farClip) return true;
        // x - z * tanX is how far the centre lies past the side plane, measured along x;
        // sideNormX, the cosine of the half angle, turns that into a true distance to compare with
        // the radius. The second half mirrors it for the other side.
        if ((c.x - c.z * tanX) * sideNormX > r || (-c.x - c.z * tanX) * sideNormX > r) return true;
        if ((c.y - c.z * tanY) * sideNormY > r || (-c.y - c.z * tanY) * sideNormY > r) return true;
        return false;
    }
    float fog(float distance) const {
        // With no room between fogStart and farClip the division below would be by zero or turn
        // the ramp round, so the fog becomes a step at farClip. Otherwise 150 and 600 give a
        // distance of 375 half fog.
        if (farClip <= fogStart) return distance >= farClip ? 1.0f : 0.0f;
        return mathf::clamp01((distance - fogStart) / (farClip - fogStart));
    }
};

// Whatever changes the rendered pixels of a text has to be in this key. Colour is left out because
// it is applied when the texture is drawn.
struct TextKey {
    std::string text;
    int pixelSize;
    int wrap;
    int align;
    bool operator==(const TextKey&) const = default;
};
struct TextKeyHash {
    // Two keys may share a hash; the map then tells them apart with operator==, so this only
    // affects speed.
    std::size_t operator()(const TextKey& k) const {
        std::size_t h = std::hash<std::string>{}(k.text);
        h ^= std::hash<int>{}(k.pixelSize * 7919 + k.wrap * 31 + k.align) + 0x9e3779b9 + (h << 6) +
             (h >> 2);
        return h;
    }
};
// A failed text is cached too, with a null texture, so it is not rendered again and warned about
// on each frame.
struct TextTexture {
    SDL_Texture* texture = nullptr;  // null: nothing to draw (empty or failed)
    int width = 0, height = 0;
    std::uint64_t lastUsed = 0;
};
struct PictureTexture {
    SDL_Texture* texture = nullptr;  // null: the picture could not be had
    int width = 0, height = 0;
};

}  // namespace

// The caches and scratch buffers behind Renderer. Textures belong to the SDL renderer that made
// them, so this must be destroyed, or clear() called, while that renderer still exists.
struct Renderer::Impl {
    RendererOptions options;
    bool ttfStarted = false;
    std::string fontFile;  // the one that opened; empty when none did
    bool fontChecked = false;
    std::unordered_map<int, TTF_Font*> fonts;  // by pixel size
    std::unordered_map<TextKey, TextTexture, TextKeyHash> texts;
    std::unordered_map<std::string, PictureTexture> pictures;
    std::uint64_t frame = 0;
    float textScale = 0;

    // Scratch, kept between frames so drawing does not allocate once warmed up.
    std::vector<SDL_Vertex> vertices;
    std::vector<Face> faces;
    std::vector<int> order;
    std::vector<int> indices;
    std::vector<Vec3> particlePositions;
    struct Particle {
        float depth;
        SDL_FPoint at;
        float half;
        SDL_Color color;
        bool soft;
    };
    std::vector<Particle> particles;
    std::vector<SDL_Vertex> particleVertices;
    std::vector<int> particleIndices;

    ~Impl() { clear(); }

    // A new canvas scale (the window was resized) needs every text at new pixel sizes.
    void setScale(float scale) {
        // An exact comparison is enough: the same output size gives the same float each frame.
        // Pictures stay, since their textures do not depend on the scale.
        if (scale == textScale) return;
        textScale = scale;
        for (auto& [key, t] : texts)
            if (t.texture) SDL_DestroyTexture(t.texture);
        texts.clear();
        for (auto& [size, font] : fonts) TTF_CloseFont(font);
        fonts.clear();
    }

    // Texts change (the distance counts up every frame); keep only those drawn lately.
    void dropStaleTexts() {
        // Looks only once every 60 frames, so an unused text lives for 121 to 180 frames. One last
        // drawn at frame 100 is 80 frames old at frame 180 and stays, then 140 old at frame 240
        // and goes.
        if (frame % 60 != 0) return;
        for (auto it = texts.begin(); it != texts.end();) {
            if (frame - it->second.lastUsed > kTextKeepFrames) {
                if (it->second.texture) SDL_DestroyTexture(it->second.texture);
                // erase() hands back the next entry; stepping an iterator to the erased one would
                // be invalid.
                it = texts.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Releases everything and forgets the font search, so the next text starts the font library
    // again, retries both files and may warn again. Drawing can go on afterwards, with the caches
    // filling anew.
    void clear() {
        for (auto& [key, t] : texts)
            if (t.texture) SDL_DestroyTexture(t.texture);
        texts.clear();
        for (auto& [key, p] : pictures)
            if (p.texture) SDL_DestroyTexture(p.texture);
        pictures.clear();
        // Fonts have to be closed before TTF_Quit(), which takes down the library they live in.
        for (auto& [size, font] : fonts) TTF_CloseFont(font);
        fonts.clear();
        if (ttfStarted) {
            TTF_Quit();
            ttfStarted = false;
        }
        fontChecked = false;
        fontFile.clear();
    }

    // Opens a font at a pixel size on first use and keeps it; returns null when there is none,
    // which callers must handle. The library itself starts with the first text, so a scene without
    // text does not need it.
    TTF_Font* font(int pixelSize) {
        if (auto it = fonts.find(pixelSize); it != fonts.end()) return it->second;
        if (!ttfStarted) {
            if (TTF_Init() != 0) {
                if (!fontChecked)
                    Log::warning(std::string("Text cannot be drawn: ") + TTF_GetError());
                fontChecked = true;
                return nullptr;
            }
            ttfStarted = true;
        }
        TTF_Font* f = nullptr;
        // Once both files have failed, later calls skip the search, so a machine without the fonts
        // does not go to the disk for each new text.
        if (!fontChecked || !fontFile.empty()) {
            for (const std::string* file : {&options.fontFile, &options.fallbackFontFile}) {
                // After one file has opened, other sizes come from that same file, so texts of
                // different sizes do not mix two typefaces.
                if (!fontFile.empty() && *file != fontFile) continue;
                f = TTF_OpenFont(file->c_str(), pixelSize);
                if (f) {
                    fontFile = *file;
                    break;
                }
            }
            if (!f && !fontChecked)
                Log::warning("No font for text (tried " + options.fontFile + " and " +
                             options.fallbackFontFile + "): " + TTF_GetError());
            fontChecked = true;
        }
        if (f) fonts.emplace(pixelSize, f);
        return f;
    }
};

Renderer::Renderer(SDL_Renderer* target, RendererOptions options)
    : target_(target), impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

// Defined here because Impl is complete only in this file, and the unique_ptr needs the whole type
// to delete it.
Renderer::~Renderer() = default;

// Every texture reference handed out by the caches is invalid after this, so it must not be called
// in the middle of draw().
void Renderer::clearCaches() {
    impl_->clear();
}

bool Renderer::hasFont() const {
    // Asks for a real font at an ordinary size, so it may start the font library and log the
    // missing-font warning. A font that opens stays cached.
    return impl_->font(24) != nullptr;
}

// Measured afresh at each call, so it follows a resized window. An output of no size gives the
// plain mapping: scale 1, no offset.
CanvasMapping Renderer::canvas() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(target_, &w, &h);
    return CanvasMapping::fit(static_cast<float>(w), static_cast<float>(h));
}

namespace {

// The world: every visible box face, in pieces where it is long, clipped, lit, fogged, and
// drawn far to near in runs of opaque and translucent faces.
void drawWorld(SDL_Renderer* target, const Scene& scene, const View& view,
               const RendererOptions& options, Renderer::Impl& impl, RenderStats& stats);
// The UI, in the drawing order of its objects (by layer, then as made), on the canvas mapped
// into the output.
void drawUi(SDL_Renderer* target, const Scene& scene, Renderer::Impl& impl, RenderStats& stats);

}  // namespace

namespace {

// From skyTop high up to the background at the horizon; below it the ground covers the rest.
void drawSky(SDL_Renderer* target, const Camera& camera, int w, int h) {
    const Transform& t = camera.transform();
    Vec3 fwd = t.forward();
    // The clamp guards asin(): rounding can leave a unit vector's y slightly above 1, which would
    // give NaN and spoil every row computed from it.
    float pitch = std::asin(mathf::clamp(fwd.y, -1.0f, 1.0f)) / kDegToRad;  // up is positive
    float fov = mathf::clamp(camera.fieldOfView, 1.0f, 179.0f);
    float tanY = std::tan(fov * 0.5f * kDegToRad);
    float fh = static_cast<float>(h), fw = static_cast<float>(w);
    // Screen rows of the horizon and of the view's top, in degrees above the horizon.
    float horizon = fh * 0.5f * (1 + std::tan(pitch * kDegToRad) / tanY);
    // The view's top in degrees decides how much of skyTop is visible. A level camera with a field
    // of view of 60 looks up to 30 degrees, so its top row is 30 / 35 = 86% skyTop.
    float topDegrees = pitch + fov * 0.5f;
    // The horizon is above the screen, so there is no sky to draw. With a field of view of 60 and
    // 720 rows, a pitch of 0 puts it at row 360, 30 up at row 720, and 30 down at row 0, which
    // stops here.
    if (horizon <= 0) return;
    Color topColor =
        mix(camera.background, camera.skyTop, mathf::clamp01(topDegrees / kSkyBlendDegrees));
    // In bands of flat fills: a shaded triangle this big costs the software renderer
    // milliseconds, a fill next to nothing.
    float bottom = std::min(horizon, fh);
    // At least four rows to a band and no more than 64 bands: 100 rows of sky make 25 bands, while
    // 360 rows would make 90 and are held to 64.
    int bands = std::clamp(static_cast<int>(bottom / 4), 1, kSkyBands);
    SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_NONE);
    for (int i = 0; i < bands; ++i) {
        float y0 = bottom * static_cast<float>(i) / static_cast<float>(bands);
        float y1 = bottom * static_cast<float>(i + 1) / static_cast<float>(bands);
        float middle = 0.5f * (y0 + y1);  // rows down from the top; the horizon is at `horizon`
        // Divides by `horizon`, not `bottom`: when the horizon lies below the screen, the last
        // band must stop short of the background colour instead of squeezing the whole gradient
        // into view.
        SDL_Color c = toSdl(mix(topColor, camera.background, middle / horizon));
        SDL_SetRenderDrawColor(target, c.r, c.g, c.b, 255);
        // Rounding outwards makes neighbouring bands overlap by up to a row instead of leaving
        // gaps. The bands are opaque, so the later one simply overwrites.
        SDL_FRect band{0, std::floor(y0), fw, std::ceil(y1) - std::floor(y0)};
        SDL_RenderFillRectF(target, &band);
    }
}

}  // namespace

// Leaves the finished picture in the target without presenting it. Without a main camera the world
// is skipped, but the clear and the UI still happen.
void Renderer::draw(const Scene& scene) {
    Impl& impl = *impl_;
    ++impl.frame;
    stats_ = {};
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(target_, &w, &h);

    Ref<Camera> camera = Camera::main(scene);
    Color sky = camera ? camera->background : kDefaultSky;
    SDL_Color bg = toSdl(sky);
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(target_, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(target_);

    if (camera && w > 0 && h > 0) {
        drawSky(target_, *camera, w, h);
        View view;
        const Transform& t = camera->transform();
        view.eye = t.position();
        // The inverse of the camera's rotation takes world directions into the camera's axes,
        // where z is depth. Faces, light and culling below are all worked out in that space, with
        // the eye at the origin.
        view.toView = t.rotation().inverse();
        // A near distance of zero or less would let project() divide by zero. The far distance is
        // then kept no nearer than this one.
        view.nearClip = std::max(camera->nearClip, 1e-3f);
        view.farClip = std::max(camera->farClip, view.nearClip);
        view.fogStart = camera->fogStart;
        view.sky = sky;
        view.halfW = w * 0.5f;
        view.halfH = h * 0.5f;
        float fov = mathf::clamp(camera->fieldOfView, 1.0f, 179.0f);
        view.tanY = std::tan(fov * 0.5f * kDegToRad);
        view.tanX = view.tanY * static_cast<float>(w) / static_cast<float>(h);
        // Pixels per unit at depth 1: with 720 rows and a field of view of 60, 360 / 0.577 is
        // about 624. The same factor serves x and y, so shapes keep their proportions in a window
        // of any shape.
        view.focal = view.halfH / view.tanY;
        view.sideNormX = 1.0f / std::sqrt(1 + view.tanX * view.tanX);
        view.sideNormY = 1.0f / std::sqrt(1 + view.tanY * view.tanY);
        view.light = view.toView * kLight;
        drawWorld(target_, scene, view, impl.options, impl, stats_);
    }
    drawUi(target_, scene, impl, stats_);
    // Has to follow drawUi(), which stamps the texts it draws; before it, a text needed in this
    // frame could be thrown away and rendered again.
    impl.dropStaleTexts();
}

namespace {

void emitPolygon(const Polygon& poly, const View& view, SDL_Color color, float depth,
                 bool translucent, Renderer::Impl& impl) {
    // Takes the vertex count before adding corners, as that is where this face begins. An index is
    // stored, not a pointer, because the vector may move as it grows.
    Face f{depth, static_cast<int>(impl.vertices.size()), poly.n, translucent};
    for (int i = 0; i < poly.n; ++i)
        impl.vertices.push_back({view.project(poly.v[i]), color, {0, 0}});
    impl.faces.push_back(f);
}

// Clips a convex polygon in view space to the near plane and the guard band; false when
// nothing is left.
bool clipPolygon(Polygon& a, const View& view, Polygon& out) {
    Polygon b;
    clipAgainst(a, b, {0, 0, 1}, -view.nearClip);
    if (b.n < 3) return false;
    // Keeps |x| up to twice tanX * z. On an output 1280 wide, that limits projected x to between
    // -640 and 1920.
    float gx = view.tanX * kGuardBand, gy = view.tanY * kGuardBand;
    clipAgainst(b, a, {-1, 0, gx}, 0);
    if (a.n < 3) return false;
    clipAgainst(a, b, {1, 0, gx}, 0);
    if (b.n < 3) return false;
    clipAgainst(b, a, {0, -1, gy}, 0);
    if (a.n < 3) return false;
    clipAgainst(a, out, {0, 1, gy}, 0);
    return out.n >= 3;
}

bool clipQuad(const std::array<Vec3, 4>& quad, const View& view, Polygon& out) {
    Polygon a;
    a.n = 4;
    std::copy(quad.begin(), quad.end(), a.v.begin());
    return clipPolygon(a, view, out);
}

// Normal and light are both in view space. The light vector points the way light travels, hence
// the minus sign. Glowing things skip the shading, though the callers still fog the result.
Color shade(Color base, Vec3 normal, const View& view, bool glows) {
    if (glows) return base;
    float lit = kAmbient + kDiffuse * std::max(0.0f, -dot(normal, view.light));
    return {base.r * lit, base.g * lit, base.b * lit, base.a};
}

// The corners and faces of the shapes other than the box, in a unit box centred on 0.
struct ShapeModel {
    std::array<Vec3, 6> corner;
    int corners;
    std::array<std::array<int, 4>, 8> face;  // -1 ends a face of three
    int faces;
};
// Full height along the -z edge, sloping down to nothing at +z.
const ShapeModel kWedge{{{{-0.5f, -0.5f, -0.5f},
                          {0.5f, -0.5f, -0.5f},
                          {0.5f, -0.5f, 0.5f},
                          {-0.5f, -0.5f, 0.5f},
                          {-0.5f, 0.5f, -0.5f},
                          {0.5f, 0.5f, -0.5f}}},
                        6,
                        {{{0, 1, 2, 3}, {0, 4, 5, 1}, {3, 2, 5, 4}, {0, 3, 4, -1}, {1, 5, 2, -1}}},
                        5};
const ShapeModel kPyramid{
    {{{-0.5f, -0.5f, -0.5f},
      {0.5f, -0.5f, -0.5f},
      {0.5f, -0.5f, 0.5f},
      {-0.5f, -0.5f, 0.5f},
      {0, 0.5f, 0}}},
    5,
    {{{0, 1, 2, 3}, {0, 4, 1, -1}, {1, 4, 2, -1}, {2, 4, 3, -1}, {3, 4, 0, -1}}},
    5};
// Eight triangles between six points, one in the middle of each side of the unit box.
const ShapeModel kDiamond{
    {{{0.5f, 0, 0}, {-0.5f, 0, 0}, {0, 0.5f, 0}, {0, -0.5f, 0}, {0, 0, 0.5f}, {0, 0, -0.5f}}},
    6,
    {{{0, 2, 4, -1},
      {4, 2, 1, -1},
      {1, 2, 5, -1},
      {5, 2, 0, -1},
      {0, 4, 3, -1},
      {4, 1, 3, -1},
      {1, 5, 3, -1},
      {5, 0, 3, -1}}},
    8};

// A wedge, pyramid or diamond: small shapes, drawn whole (never in pieces).
void drawShape(const ShapeModel& model, Vec3 centre, const std::array<Vec3, 3>& axis, Color base,
               bool glows, const View& view, Renderer::Impl& impl, RenderStats& stats) {
    // `axis` holds the box's full edges in view space, so a corner at 0.5 ends up half an edge
    // from the centre.
    std::array<Vec3, 6> at;
    for (int i = 0; i < model.corners; ++i) {
        Vec3 u = model.corner[static_cast<std::size_t>(i)];
        at[static_cast<std::size_t>(i)] = centre + axis[0] * u.x + axis[1] * u.y + axis[2] * u.z;
    }
    bool translucent = base.a < 0.999f;
    for (int f = 0; f < model.faces; ++f) {
        const auto& idx = model.face[static_cast<std::size_t>(f)];
        Polygon poly;
        poly.n = idx[3] < 0 ? 3 : 4;
        Vec3 middle;
        for (int i = 0; i < poly.n; ++i) {
            poly.v[static_cast<std::size_t>(i)] = at[static_cast<std::size_t>(idx[i])];
            middle = middle + poly.v[static_cast<std::size_t>(i)];
        }
        middle = middle / static_cast<float>(poly.n);
        Vec3 n = cross(poly.v[1] - poly.v[0], poly.v[2] - poly.v[0]);
        // Less area than this means the size is zero along some axis. Normalising such a normal
        // would give garbage.
        if (n.length() < 1e-9f) continue;  // a flat shape's edge-on face
        n = n.normalized();
        if (dot(n, middle - centre) < 0) n = n * -1.0f;  // outwards, whatever the winding
        // The eye is at the origin, so `middle` is also the line of sight to the face; a normal
        // that does not point against it shows its back. Translucent shapes lose their far sides
        // here as well.
        if (dot(n, middle) >= 0) {
            ++stats.facesBackCulled;
            continue;
        }
        float distance = middle.length();
        Polygon clipped;
        if (!clipPolygon(poly, view, clipped)) continue;
        Color c = mix(shade(base, n, view, glows), view.sky, view.fog(distance));
        emitPolygon(clipped, view, toSdl(c), distance, translucent, impl);
        ++stats.facesDrawn;
        stats.triangles += clipped.n - 2;
    }
}

void drawBox(const MeshRenderer& mesh, const View& view, const RendererOptions& options,
             Renderer::Impl& impl, RenderStats& stats) {
    const Transform& t = mesh.transform();
    Quat rotation = t.rotation();
    Vec3 s = t.worldScale();
    Quat toView = view.toView * rotation;
    // The mesh's offset is in the object's own units, so it is scaled and rotated with the object
    // before being added to its position.
    Vec3 centre = view.toViewSpace(t.position() + rotation * scale(s, mesh.offset));
    Vec3 full = scale(s, mesh.size);
    float radius = 0.5f * full.length();
    // Finiteness is tested first because comparisons with NaN are false: outside() would answer
    // no, and the bad numbers would reach the sort and SDL.
    if (!centre.isFinite() || !std::isfinite(radius) || view.outside(centre, radius)) {
        ++stats.boxesCulled;
        return;
    }
    // The shape's axes in view space: turned within the object, then scaled with it.
    std::array<Vec3, 3> axis;
    std::array<float, 3> length;
    const bool turned = !(mesh.turn == Quat::identity());
    for (int i = 0; i < 3; ++i) {
        Vec3 e{i == 0 ? mesh.size.x : 0, i == 1 ? mesh.size.y : 0, i == 2 ? mesh.size.z : 0};
        // Each axis is a full edge of the box, length included. Skipping an identity turn gives
        // the same result for less work.
        axis[static_cast<std::size_t>(i)] = toView * scale(s, turned ? mesh.turn * e : e);
        length[static_cast<std::size_t>(i)] = axis[static_cast<std::size_t>(i)].length();
    }
    const Color base = mesh.drawnColor();
    bool translucent = base.a < 0.999f;
    switch (mesh.shape) {
        case MeshRenderer::Shape::Box:
            break;
        case MeshRenderer::Shape::Wedge:
            return drawShape(kWedge, centre, axis, base, mesh.glows, view, impl, stats);
        case MeshRenderer::Shape::Pyramid:
            return drawShape(kPyramid, centre, axis, base, mesh.glows, view, impl, stats);
        case MeshRenderer::Shape::Diamond:
            return drawShape(kDiamond, centre, axis, base, mesh.glows, view, impl, stats);
    }

    // Takes the box as three pairs of opposite faces: i is the axis a face looks along, and j and
    // k are the edges it spans.
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3, k = (i + 2) % 3;
        Vec3 normal =
            length[i] > 1e-6f ? axis[i] / length[i] : cross(axis[j], axis[k]).normalized();
        for (float side : {-1.0f, 1.0f}) {
            Vec3 n = normal * side;
            Vec3 faceCentre = centre + axis[i] * (0.5f * side);
            if (dot(n, faceCentre) >= 0) {
                ++stats.facesBackCulled;
                continue;
            }
            Color shaded = shade(base, n, view, mesh.glows);
            // Pieces give a long face several sorting distances and fog values instead of one.
            // With a maxPieceSize of 8, an edge of 20 makes 3 pieces and an edge of 200 makes 16
            // instead of 25. The lower limit of 1 keeps an edge of length zero from dividing by
            // zero below.
            int pj = std::clamp(static_cast<int>(std::ceil(length[j] / options.maxPieceSize)), 1,
                                kMaxPiecesPerEdge);
            int pk = std::clamp(static_cast<int>(std::ceil(length[k] / options.maxPieceSize)), 1,
                                kMaxPiecesPerEdge);
            Vec3 stepJ = axis[j] / static_cast<float>(pj);
            Vec3 stepK = axis[k] / static_cast<float>(pk);
            Vec3 corner = faceCentre - axis[j] * 0.5f - axis[k] * 0.5f;
            for (int a = 0; a < pj; ++a) {
                for (int b = 0; b < pk; ++b) {
                    Vec3 p0 =
                        corner + stepJ * static_cast<float>(a) + stepK * static_cast<float>(b);
                    std::array<Vec3, 4> quad = {p0, p0 + stepJ, p0 + stepJ + stepK, p0 + stepK};
                    Vec3 middle = p0 + (stepJ + stepK) * 0.5f;
                    float distance = middle.length();
                    // Subtracts half the piece's diagonal, so a piece is dropped only when it lies
                    // wholly past the far distance. One that straddles it is drawn whole.
                    if (distance - 0.5f * (stepJ + stepK).length() > view.farClip) continue;
                    Polygon clipped;
                    if (!clipQuad(quad, view, clipped)) continue;
                    Color c = mix(shaded, view.sky, view.fog(distance));
                    emitPolygon(clipped, view, toSdl(c), distance, translucent, impl);
                    ++stats.facesDrawn;
                    stats.triangles += clipped.n - 2;
                }
            }
        }
    }
}

// Runs after the world's faces are drawn, so particles lie over the world and are sorted only
// against each other. The whole batch goes out in one geometry call.
void drawParticles(SDL_Renderer* target, const Scene& scene, const View& view, Renderer::Impl& impl,
                   RenderStats& stats) {
    impl.particles.clear();
    scene.forEachObject([&](SceneObject& o) {
        if (!o.activeInHierarchy() || o.destroyRequested()) return;
        for (const auto& component : o.components()) {
            auto* ps = dynamic_cast<ParticleEffect*>(component.get());
            if (!ps || !ps->isActiveAndEnabled() || !ps->isPlaying()) continue;
            ps->particles(impl.particlePositions);
            const Color c = ps->colorNow();
            const float size = ps->sizeNow();
            for (Vec3 p : impl.particlePositions) {
                Vec3 v = view.toViewSpace(p);
                if (v.z < view.nearClip || v.z > view.farClip) continue;
                // `size` is used as half the width. At a focal length of 624, a size of 0.5 at
                // depth 10 reaches 31 pixels each way. The lower limit keeps far particles
                // visible; the upper one bounds the fill cost of those close to the eye.
                float half = std::clamp(size * view.focal / v.z, 1.0f, ps->soft ? 160.0f : 60.0f);
                SDL_FPoint at = view.project(v);
                // 2 * halfW is the output's width; a particle is dropped only when its whole
                // square is off the screen.
                if (at.x < -half || at.y < -half || at.x > 2 * view.halfW + half ||
                    at.y > 2 * view.halfH + half)
                    continue;
                Color faded = mix(c, view.sky, view.fog(v.length()));
                impl.particles.push_back({v.z, at, half, toSdl(faded), ps->soft});
            }
        }
    });
    // Leaves stats.particles at the 0 set by draw().
    if (impl.particles.empty()) return;
    // The far ones must come first in the index list, since that is the order they are blended in.
    // Stable, so equal depths do not flicker between frames.
    std::stable_sort(impl.particles.begin(), impl.particles.end(),
                     [](const auto& a, const auto& b) { return a.depth > b.depth; });
    impl.particleVertices.clear();
    impl.particleIndices.clear();
    for (const auto& p : impl.particles) {
        int first = static_cast<int>(impl.particleVertices.size());
        float x = p.at.x, y = p.at.y, h = p.half;
        if (p.soft) {
            // A puff: a faint disc of eight sides with a stronger one inside it. Each is one
            // flat colour: SDL's software renderer fills those far faster than shaded ones.
            SDL_Color outer = p.color, inner = p.color;
            // The discs overlap, so the middle builds up: for an opaque colour, 1 - 0.55 * 0.4
            // gives about 78% cover inside and 45% at the rim.
            outer.a = static_cast<Uint8>(p.color.a * 0.45f);
            inner.a = static_cast<Uint8>(p.color.a * 0.6f);
            for (auto [radius, color] : {std::pair{h, outer}, std::pair{h * 0.55f, inner}}) {
                const int centre = static_cast<int>(impl.particleVertices.size());
                impl.particleVertices.push_back({{x, y}, color, {0, 0}});
                for (int i = 0; i < 8; ++i) {
                    // An eighth of a full turn, in radians.
                    const float a = 0.7853982f * static_cast<float>(i);
                    impl.particleVertices.push_back(
                        {{x + radius * std::cos(a), y + radius * std::sin(a)}, color, {0, 0}});
                }
                // Joins the centre to each pair of neighbouring rim points. The remainder closes
                // the disc: for i = 7 the corners are 0, 8 and 1.
                for (int i = 0; i < 8; ++i)
                    for (int k : {0, 1 + i, 1 + (i + 1) % 8})
                        impl.particleIndices.push_back(centre + k);
            }
            continue;
        }
        impl.particleVertices.push_back({{x - h, y - h}, p.color, {0, 0}});
        impl.particleVertices.push_back({{x + h, y - h}, p.color, {0, 0}});
        impl.particleVertices.push_back({{x + h, y + h}, p.color, {0, 0}});
        impl.particleVertices.push_back({{x - h, y + h}, p.color, {0, 0}});
        for (int i : {0, 1, 2, 0, 2, 3}) impl.particleIndices.push_back(first + i);
    }
    stats.particles = static_cast<int>(impl.particles.size());
    SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(target, nullptr, impl.particleVertices.data(),
                       static_cast<int>(impl.particleVertices.size()), impl.particleIndices.data(),
                       static_cast<int>(impl.particleIndices.size()));
}

// A translucent polygon with a colour at each corner, already in front of the near plane.
void emitShaded(const Vec3* corners, const SDL_Color* colors, int n, const View& view, float depth,
                Renderer::Impl& impl) {
    impl.faces.push_back({depth, static_cast<int>(impl.vertices.size()), n, true});
    for (int i = 0; i < n; ++i)
        impl.vertices.push_back({view.project(corners[i]), colors[i], {0, 0}});
}

// A soft patch under the object: a dark middle fading to nothing at its rim. It sorts as if a
// piece of ground nearer than the ground around it, so the ground never covers it.
void drawShadow(const Shadow& shadow, const View& view, const RendererOptions& options,
                Renderer::Impl& impl) {
    const Transform& t = shadow.transform();
    Vec3 p = t.position();
    float height = p.y - shadow.groundHeight;
    // Nothing is cast by an object below its ground height.
    if (height < 0 || shadow.darkness <= 0) return;
    Vec3 fwd = t.forward();
    fwd.y = 0;
    // An object pointing straight up or down has no direction left once y is removed, so the patch
    // falls back to the world's z axis.
    fwd = fwd.length() > 1e-4f ? fwd.normalized() : Vec3{0, 0, 1};
    Vec3 side{fwd.z, 0, -fwd.x};
    float shrink = 1.0f / (1.0f + 0.04f * height);  // higher up, a smaller patch
    Vec3 centre = view.toViewSpace({p.x, shadow.groundHeight + 0.03f, p.z});
    float reach = 0.75f * std::max(shadow.width, shadow.length);
    if (view.outside(centre, reach)) return;
    // Height also thins the patch: 10 units up it has 1 / 1.4 = 71% of its size and half its
    // darkness.
    float darkness = mathf::clamp01(shadow.darkness) / (1.0f + 0.1f * height);
    SDL_Color dark = toSdl(mix(Color{0, 0, 0, darkness}, view.sky, view.fog(centre.length())));
    // Replaces the alpha set just above, so fog makes the patch fade out and not only turn
    // sky-coloured.
    dark.a = toByte(darkness * (1.0f - view.fog(centre.length())));
    SDL_Color clear = dark;
    clear.a = 0;
    float depth = centre.length() - options.maxPieceSize;
    for (int i = 0; i < kShadowSides; ++i) {
        float a0 = static_cast<float>(i) / kShadowSides * 2 * kPi;
        float a1 = static_cast<float>(i + 1) / kShadowSides * 2 * kPi;
        auto rim = [&](float a) {
            Vec3 w = side * (std::cos(a) * 0.5f * shadow.width * shrink) +
                     fwd * (std::sin(a) * 0.5f * shadow.length * shrink);
            return view.toView * w + centre;
        };
        Vec3 tri[3] = {centre, rim(a0), rim(a1)};
        // Drops the whole triangle when one corner is too near, as projecting that corner would
        // divide by a tiny or negative depth.
        if (tri[0].z < view.nearClip || tri[1].z < view.nearClip || tri[2].z < view.nearClip)
            continue;
        SDL_Color colors[3] = {dark, clear, clear};
        emitShaded(tri, colors, 3, view, depth, impl);
    }
}

// A ribbon through the trail's points, facing the eye, its alpha falling with each point's age.
void drawTrail(const Trail& trail, const View& view, Renderer::Impl& impl, RenderStats& stats) {
    int n = trail.pointCount();
    if (n < 2 || trail.lifetime <= 0) return;
    double now = trail.now();
    for (int i = 1; i < n; ++i) {
        const Trail::Point& a = trail.point(i - 1);
        const Trail::Point& b = trail.point(i);
        // The trail was broken between these two points, so no ribbon may bridge them.
        if (b.startsAfresh) continue;
        // Subtracts in double before narrowing: late in a long run, float times would be too
        // coarse for the small difference.
        float ageA = static_cast<float>(now - a.time) / trail.lifetime;
        float ageB = static_cast<float>(now - b.time) / trail.lifetime;
        if (ageA >= 1) continue;
        Vec3 va = view.toViewSpace(a.at), vb = view.toViewSpace(b.at);
        if (va.z < view.nearClip || vb.z < view.nearClip) continue;
        Vec3 mid = (va + vb) * 0.5f;
        if (mid.length() > view.farClip || view.outside(mid, (vb - va).length() + trail.width))
            continue;
        // At right angles to both the segment and the line of sight, which is what turns the
        // ribbon's flat side to the eye. It vanishes when the segment points at the eye or has no
        // length, and such segments are skipped.
        Vec3 across = cross(vb - va, mid);
        if (across.length() < 1e-6f) continue;
        across = across.normalized() * (0.5f * trail.width);
        Vec3 quad[4] = {va - across, vb - across, vb + across, va + across};
        auto tint = [&](float age, float distance) {
            Color c = mix(trail.color, view.sky, view.fog(distance));
            float fresh = 1.0f - mathf::clamp01(age);  // fades fast, then lingers faintly
            // Squared, so a point halfway through its life has 0.5 * 0.5 = 25% of the trail's
            // alpha left.
            c.a = trail.color.a * fresh * fresh * (1.0f - view.fog(distance));
            return toSdl(c);
        };
        SDL_Color ca = tint(ageA, va.length()), cb = tint(ageB, vb.length());
        // Must match the corner order of `quad`: a, b, b, a.
        SDL_Color colors[4] = {ca, cb, cb, ca};
        emitShaded(quad, colors, 4, view, mid.length(), impl);
        ++stats.facesDrawn;
        stats.triangles += 2;
    }
}

// Works in two stages: first every component adds its faces to the shared lists, then the lists
// are sorted and drawn. Nothing reaches the screen in the first stage, so the order of objects
// matters only for equal depths.
void drawWorld(SDL_Renderer* target, const Scene& scene, const View& view,
               const RendererOptions& options, Renderer::Impl& impl, RenderStats& stats) {
    impl.vertices.clear();
    impl.faces.clear();
    scene.forEachObject([&](SceneObject& o) {
        if (!o.activeInHierarchy() || o.destroyRequested()) return;
        // Straight over the components: getComponents would allocate for every object.
        for (const auto& component : o.components()) {
            Component* c = component.get();
            if (auto* mesh = dynamic_cast<MeshRenderer*>(c)) {
                if (!mesh->isActiveAndEnabled()) continue;
                ++stats.boxesConsidered;
                drawBox(*mesh, view, options, impl, stats);
            } else if (auto* shadow = dynamic_cast<Shadow*>(c)) {
                if (shadow->isActiveAndEnabled()) drawShadow(*shadow, view, options, impl);
            } else if (auto* trail = dynamic_cast<Trail*>(c)) {
                if (trail->isActiveAndEnabled()) drawTrail(*trail, view, impl, stats);
            }
        }
    });

    // Sorts small indices instead of the faces, so each face keeps its place beside its vertices.
    impl.order.resize(impl.faces.size());
    for (std::size_t i = 0; i < impl.order.size(); ++i) impl.order[i] = static_cast<int>(i);
    // Far to near; equal depths keep the scene's order, so a frame draws the same every time.
    std::stable_sort(impl.order.begin(), impl.order.end(),
                     [&](int a, int b) { return impl.faces[a].depth > impl.faces[b].depth; });

    // One geometry call per run of faces that share a blend mode; blending costs the software
    // renderer, and most of the world is opaque.
    std::size_t i = 0;
    // A new run starts at each change between opaque and translucent: opaque, opaque, translucent,
    // opaque makes three calls. Drawing all the opaque faces together first would be wrong,
    // because without a depth buffer the far-to-near order is what hides things.
    while (i < impl.order.size()) {
        bool translucent = impl.faces[impl.order[i]].translucent;
        impl.indices.clear();
        for (; i < impl.order.size() && impl.faces[impl.order[i]].translucent == translucent; ++i) {
            const Face& f = impl.faces[impl.order[i]];
            // A fan from the first corner: four corners give (0, 1, 2) and (0, 2, 3), and n
            // corners give n - 2 triangles. This relies on the polygons being convex.
            for (int v = 1; v + 1 < f.vertexCount; ++v) {
                impl.indices.push_back(f.firstVertex);
                impl.indices.push_back(f.firstVertex + v);
                impl.indices.push_back(f.firstVertex + v + 1);
            }
        }
        SDL_SetRenderDrawBlendMode(target, translucent ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_RenderGeometry(target, nullptr, impl.vertices.data(),
                           static_cast<int>(impl.vertices.size()), impl.indices.data(),
                           static_cast<int>(impl.indices.size()));
    }
    drawParticles(target, scene, view, impl, stats);
}

SDL_FRect toOutput(const CanvasMapping& m, const Rect& r) {
    return {m.toOutputX(r.x), m.toOutputY(r.y), r.width * m.scale, r.height * m.scale};
}

void fillRect(SDL_Renderer* target, const SDL_FRect& r, Color c) {
    if (r.w <= 0 || r.h <= 0 || c.a <= 0) return;
    SDL_Color s = toSdl(c);
    // Decided on the rounded byte, so a colour that comes out fully opaque takes the cheaper
    // unblended fill.
    SDL_SetRenderDrawBlendMode(target, s.a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(target, s.r, s.g, s.b, s.a);
    SDL_RenderFillRectF(target, &r);
}

// A rectangle with round corners (a radius of half the shorter side makes a disc or a pill):
// plain fills for the body and a small fan of triangles for each corner, since filling
// rectangles is much the cheaper where it is drawn in software.
void fillRoundRect(SDL_Renderer* target, const SDL_FRect& r, Color c, float radius) {
    // Held to half the shorter side so that opposite corners cannot overlap; below 0.75 of a pixel
    // the rounding would not show, so a plain fill does.
    radius = std::min({radius, r.w * 0.5f, r.h * 0.5f});
    if (radius < 0.75f) return fillRect(target, r, c);
    if (r.w <= 0 || r.h <= 0 || c.a <= 0) return;
    // Three rectangles that do not overlap, a middle band and strips above and below it between
    // the corners. An overlap would show as a darker stripe in a translucent colour.
    fillRect(target, {r.x, r.y + radius, r.w, r.h - 2 * radius}, c);
    fillRect(target, {r.x + radius, r.y, r.w - 2 * radius, radius}, c);
    fillRect(target, {r.x + radius, r.y + r.h - radius, r.w - 2 * radius, radius}, c);
    constexpr int kSteps = 5;  // per quarter circle
    SDL_Color s = toSdl(c);
    // Corner centres in the order the angle runs: top right, top left, bottom left, bottom right.
    // It must agree with rim(), which starts quarter q at q * 90 degrees and subtracts the sine
    // because y grows downwards.
    const float cx[4] = {r.x + r.w - radius, r.x + radius, r.x + radius, r.x + r.w - radius};
    const float cy[4] = {r.y + radius, r.y + radius, r.y + r.h - radius, r.y + r.h - radius};
    std::array<SDL_Vertex, 4 * kSteps * 3> tris;
    std::size_t n = 0;
    for (int q = 0; q < 4; ++q) {
        SDL_Vertex centre{{cx[q], cy[q]}, s, {0, 0}};
        auto rim = [&](int i) {
            float a = (static_cast<float>(q) + static_cast<float>(i) / kSteps) * 1.5707964f;
            return SDL_Vertex{
                {cx[q] + radius * std::cos(a), cy[q] - radius * std::sin(a)}, s, {0, 0}};
        };
        for (int i = 0; i < kSteps; ++i) {
            tris[n++] = centre;
            tris[n++] = rim(i);
            tris[n++] = rim(i + 1);
        }
    }
    SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(target, nullptr, tris.data(), static_cast<int>(n), nullptr, 0);
}

PictureTexture& pictureTexture(SDL_Renderer* target, const std::string& path,
                               Renderer::Impl& impl) {
    // Looks up failures as well, so a missing file is tried once and not on each frame until
    // clearCaches(). The reference returned stays valid while other pictures are added, as
    // unordered_map does not move its elements.
    if (auto it = impl.pictures.find(path); it != impl.pictures.end()) return it->second;
    PictureTexture entry;
    if (auto picture = Assets::loadPicture(path); picture && picture->width > 0) {
        entry.texture = SDL_CreateTexture(target, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                          picture->width, picture->height);
        if (entry.texture) {
            // The last argument is the length of a row in bytes: four for each RGBA pixel.
            SDL_UpdateTexture(entry.texture, nullptr, picture->pixels.data(), picture->width * 4);
            SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
            entry.width = picture->width;
            entry.height = picture->height;
        } else {
            Log::warning("Picture '" + path + "' cannot be drawn: " + SDL_GetError());
        }
    }
    return impl.pictures.emplace(path, entry).first->second;
}

void drawImage(SDL_Renderer* target, const Image& image, const CanvasMapping& m,
               Renderer::Impl& impl) {
    SDL_FRect dst = toOutput(m, image.rect);
    float fill = image.fillAmount();
    // The fill amount narrows the target here and the source below by the same share, so a picture
    // is uncovered from the left, not squeezed. At 0.25, a picture 200 wide shows its first 50
    // columns.
    dst.w *= fill;
    PictureTexture* picture =
        image.picture.empty() ? nullptr : &pictureTexture(target, image.picture, impl);
    if (!picture || !picture->texture) {
        // A missing picture still shows its rectangle, so the layout stays readable.
        fillRoundRect(target, dst, image.color, image.cornerRadius * m.scale);
        return;
    }
    if (dst.w <= 0 || dst.h <= 0) return;
    SDL_Color c = toSdl(image.color);
    // Set before each draw, because images with the same path share one texture and would
    // otherwise inherit each other's tint.
    SDL_SetTextureColorMod(picture->texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(picture->texture, c.a);
    SDL_Rect src{0, 0, static_cast<int>(std::lround(picture->width * fill)), picture->height};
    if (src.w <= 0) return;
    SDL_RenderCopyF(target, picture->texture, &src, &dst);
}

void drawText(SDL_Renderer* target, const Text& text, const CanvasMapping& m,
              Renderer::Impl& impl) {
    if (text.text.empty() || text.color.a <= 0) return;
    SDL_FRect box = toOutput(m, text.rect);
    // Text is rendered at the size it will have in the output, not stretched from the canvas: a
    // font size of 24 at scale 1.5 is opened at 36. The floor of 4 keeps tiny windows from asking
    // for a size of zero.
    int pixelSize = std::max(4, static_cast<int>(std::lround(text.fontSize * m.scale)));
    int wrap = std::max(0, static_cast<int>(box.w));
    TextKey key{text.text, pixelSize, wrap, static_cast<int>(text.align)};
    auto it = impl.texts.find(key);
    if (it == impl.texts.end()) {
        TextTexture entry;
        if (TTF_Font* font = impl.font(pixelSize)) {
            // Alignment is a setting of the font, which texts of the same size share, so it has to
            // be set before each rendering.
            TTF_SetFontWrappedAlign(font, text.align == Text::Align::Left ? TTF_WRAPPED_ALIGN_LEFT
                                          : text.align == Text::Align::Right
                                              ? TTF_WRAPPED_ALIGN_RIGHT
                                              : TTF_WRAPPED_ALIGN_CENTER);
            // Drawn in white and tinted at each draw, so a colour change costs no new texture.
            SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(
                font, text.text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrap));
            if (surface) {
                entry.texture = SDL_CreateTextureFromSurface(target, surface);
                entry.width = surface->w;
                entry.height = surface->h;
                SDL_FreeSurface(surface);
                if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
            } else {
                Log::warning("Text '" + text.text + "' cannot be drawn: " + TTF_GetError());
            }
        }
        // Stored even when rendering failed. `key` is moved from here and must not be used
        // afterwards.
        it = impl.texts.emplace(std::move(key), entry).first;
    }
    TextTexture& t = it->second;
    t.lastUsed = impl.frame;
    if (!t.texture) return;
    float w = static_cast<float>(t.width), h = static_cast<float>(t.height);
    // Places the block of text in its box; the lines within the block were aligned when it was
    // rendered.
    float x = text.align == Text::Align::Left    ? box.x
              : text.align == Text::Align::Right ? box.x + box.w - w
                                                 : box.x + (box.w - w) * 0.5f;
    // Keeps the texture's own size and centres it vertically, so a text taller than its box sticks
    // out evenly above and below.
    SDL_FRect dst{x, box.y + (box.h - h) * 0.5f, w, h};
    SDL_Color c = toSdl(text.color);
    SDL_SetTextureColorMod(t.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t.texture, c.a);
    SDL_RenderCopyF(target, t.texture, nullptr, &dst);
}

void drawUi(SDL_Renderer* target, const Scene& scene, Renderer::Impl& impl, RenderStats& stats) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(target, &w, &h);
    CanvasMapping m = CanvasMapping::fit(static_cast<float>(w), static_cast<float>(h));
    // Must come before any text is drawn: it may destroy the text textures and fonts of the old
    // scale.
    impl.setScale(m.scale);
    forEachInDrawOrder(scene, [&](SceneObject& o) {
        if (!o.activeInHierarchy() || o.destroyRequested()) return;
        for (const auto& component : o.components()) {
            Component* c = component.get();
            if (!c->isActiveAndEnabled()) continue;
            if (auto* slider = dynamic_cast<Slider*>(c)) {
                SDL_FRect r = toOutput(m, slider->rect);
                fillRect(target, r, slider->backColor);
                // The background is already drawn at full width; the same rectangle is then
                // shortened to the slider's share.
                r.w *= slider->normalizedValue();
                fillRect(target, r, slider->fillColor);
            } else if (auto* image = dynamic_cast<Image*>(c)) {
                drawImage(target, *image, m, impl);
            } else if (auto* text = dynamic_cast<Text*>(c)) {
                drawText(target, *text, m, impl);
            } else if (auto* button = dynamic_cast<Button*>(c)) {
                SDL_FRect r = toOutput(m, button->rect);
                float radius = button->cornerRadius * m.scale;
                // The ring is a larger shape drawn first, with the button then covering its
                // middle. Adding the ring's width to the radius keeps the two outlines parallel
                // round the corners, and the minimum of 2 pixels keeps focus visible in a small
                // window.
                if (button->focused && button->interactable) {
                    float ring = std::max(2.0f, 3 * m.scale);
                    fillRoundRect(target, {r.x - ring, r.y - ring, r.w + 2 * ring, r.h + 2 * ring},
                                  button->focusColor, radius + ring);
                }
                fillRoundRect(target, r, button->lookColor(), radius);
            } else {
                // Other components pass by without being counted as widgets.
                continue;
            }
            ++stats.widgets;
        }
    });
}

}  // namespace

}  // namespace contrail
