// The looks a player may choose for the run: a colour-safe palette ("ColourSafe": enemies, their
// shots, the plane's shots and the pickups told apart by shape and brightness as well as hue,
// in hues that stay apart for red-green colour blindness) and a high-contrast HUD
// ("HighContrastHud": solid dark plates, white and yellow words). Both stored, both off unless
// chosen; SETTINGS turns them over, and a run under way takes the change at once.
#pragma once

#include <unordered_map>

#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/services/mesh_renderer.h"

namespace contrail {

bool colourSafe();
void setColourSafe(bool on);
bool highContrastHud();
void setHighContrastHud(bool on);

// What a look makes of each role's colour in the colour-safe palette.
enum class LookRole { None, Enemy, HeavyEnemy, EnemyShot, PlaneShot, Fuel, Shield };
Color colourSafeColour(LookRole role, Color original);

class LookPalette : public ComponentOf<LookPalette> {
  public:
    void start() override { apply(); }
    void update() override;
    // Puts the stored looks on every object of the scene now.
    void apply();

  private:
    struct Original {
        Color color;
        MeshRenderer::Shape shape;
    };
    std::unordered_map<const Component*, Original> meshes_;
    // A HUD colour as it was before the palette, and as the palette last left it: a colour
    // found otherwise was set since by the widget's own component (the lives row greys a life
    // lost), and is the one to keep.
    struct Kept {
        Color original, written;
    };
    std::unordered_map<const Component*, Kept> widgets_;  // HUD texts and images
    std::unordered_map<const Component*, Kept> barBacks_;
    bool safe_ = false, contrast_ = false;
    std::uint64_t changes_ = ~0ull;
    float sinceCheck_ = 0;
};

// The game-play scene's look keeper.
void buildLookPalette(Scene& s);

}  // namespace contrail
