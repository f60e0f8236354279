// `Renderer`: draws a scene into an SDL renderer: the sky, the 3-D world from the main camera as
// sun-lit, fogged low-poly shapes with shadows and trails, particle bursts, then the UI
// widgets. It only reads the scene.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/sdl/canvas_mapping.h"

namespace contrail {

class Scene;

// What the last frame drew, for tests and benchmarks.
struct RenderStats {
    int boxesConsidered = 0;  // active, enabled mesh renderers
    int boxesCulled = 0;      // behind the camera, outside the view or beyond the far clip
    int facesDrawn = 0;       // front faces (or pieces of big faces) that reached the screen
    int facesBackCulled = 0;
    int triangles = 0;
    int particles = 0;
    int widgets = 0;  // UI widgets drawn
};

struct RendererOptions {
    // Text is drawn in the bold face where it is found (it reads better over the sky and the
    // track), else in the regular one.
    std::string fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::string fallbackFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // Faces longer than this (world units) are drawn in pieces, so far-to-near ordering holds
    // for long tiles next to small objects.
    float maxPieceSize = 8;
};

class Renderer {
  public:
    // Draws into `target`, which the caller owns and keeps alive longer than this renderer.
    explicit Renderer(SDL_Renderer* target, RendererOptions options = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears to the camera's sky (a default sky without a camera) and draws the frame at the
    // target's output size. Does not present.
    void draw(const Scene& scene);

    const RenderStats& stats() const { return stats_; }
    SDL_Renderer* target() const { return target_; }
    // Where the canvas lies in the current output (letterboxed).
    CanvasMapping canvas() const;
    // Whether a font opened; without one, text is skipped (logged once).
    bool hasFont() const;
    // Drops cached textures (pictures, text), e.g. after the target was reset.
    void clearCaches();

    struct Impl;  // caches and scratch, in renderer.cpp

  private:
    SDL_Renderer* target_;
    RenderStats stats_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace contrail
