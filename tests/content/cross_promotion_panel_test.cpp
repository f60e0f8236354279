// The cross-promotion panel as drawn: its icon tile before the first game shows, with a game's
// icon, and for a game that has none.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/cross_promotion_panel.h"
#include "platform/sdl/window.h"
#include "platform/services/assets.h"
#include "platform/services/camera.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

namespace contrail {
namespace {

namespace fs = std::filesystem;
using test::TestWorld;

// Alpha has a red icon; Beta has none.
constexpr const char* kTwoGames = R"(<?xml version="1.0"?>
<games>
  <game><name>Alpha</name><bundleid>com.test.alpha</bundleid><appid>1</appid></game>
  <game><name>Beta</name><bundleid>com.test.beta</bundleid><appid>2</appid></game>
</games>)";

// Draws the panel into a hidden software window and judges it by the pixels read back. SetUp()
// writes a game list and one icon into a temporary directory and makes that the asset root, so the
// panel loads real files. The video driver is chosen once for the suite, before SDL is first
// started here.
struct PromoTile : ::testing::Test {
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    void SetUp() override {
        fs::create_directories(dir / "CrossPromotion/Developers");
        fs::create_directories(dir / "CrossPromotion/Icons/NimbusForge");
        std::ofstream(dir / "CrossPromotion/Developers/NimbusForge.xml", std::ios::binary)
            << kTwoGames;
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(icon, nullptr);
        SDL_FillRect(icon, nullptr, SDL_MapRGBA(icon->format, 255, 0, 0, 255));
        // The icon file is named after the game's bundle id, so Alpha finds this one. No file is
        // written for Beta, which gives the case without an icon.
        fs::path file = dir / "CrossPromotion/Icons/NimbusForge/com.test.alpha.bmp";
        ASSERT_EQ(SDL_SaveBMP(icon, file.string().c_str()), 0);
        SDL_FreeSurface(icon);
        Assets::setRoot(dir.path());

        WindowOptions o;
        o.hidden = true;
        o.software = true;
        o.vsync = false;
        window = GameWindow::open(o);
        ASSERT_TRUE(window);
    }
    void TearDown() override {
        // The window goes before the world whose scene it has drawn. Restoring the root keeps
        // later tests from looking in a temporary directory that is about to vanish.
        window.reset();
        world.reset();
        Assets::setRoot(oldRoot);
    }

    // Pixels of the canvas rect `r` (the window is the canvas's size) that satisfy `pred`.
    template <class Pred>
    int count(Rect r, Pred pred) {
        // Every call draws a new frame first, so the result reflects the scene as it is now.
        window->draw(world->scene());
        int w = 0, h = 0;
        window->outputSize(w, h);
        std::vector<Uint8> px(static_cast<std::size_t>(w) * h * 4);
        EXPECT_EQ(SDL_RenderReadPixels(window->sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGBA32,
                                       px.data(), w * 4),
                  0);
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
                // Rows are packed with no padding and RGBA32 puts red first in memory on any byte
                // order. In a window 1000 wide, pixel (2, 3) starts at byte (3 * 1000 + 2) * 4 =
                // 12008. Nothing is clipped, so the rect must lie inside the window.
                const Uint8* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
                n += pred(p[0], p[1], p[2]);
            }
        return n;
    }

    // Read while the fixture is being constructed, before SetUp() replaces the root.
    fs::path oldRoot = Assets::root();
    test::TempDir dir{"contrail-promo-tile"};
    std::optional<TestWorld> world{std::in_place};
    std::unique_ptr<GameWindow> window;
};

bool white(int r, int g, int b) {
    return r > 235 && g > 235 && b > 235;
}
bool red(int r, int g, int b) {
    return r > 235 && g < 20 && b < 20;
}

TEST_F(PromoTile, ShowsAPlainTileUntilTheGameHasAnIconAndTheIconOnceItHasOne) {
    for (Promo layout : {Promo::Banner, Promo::Frame}) {
        SCOPED_TRACE(static_cast<int>(layout));
        // A new world for each layout restarts the panel's timing from zero; the window is kept
        // and draws whichever world is current.
        world.emplace();
        world->create("Main Camera").addComponent<Camera>();
        Tavo_CrossPromotion& promo = buildCrossPromotionPanel(
            world->scene(), nullptr, {920, 460, kCrossPromotionWidth, kCrossPromotionHeight});
        // Set before the first step, so the panel starts in this layout. Each layout has its own
        // icon image, hence the choice below.
        promo.PromoType = layout;
        Ref<Image> icon = layout == Promo::Banner ? promo.Icon_banner : promo.Icon_frame;
        const Rect tile = icon->rect;
        const int all = static_cast<int>(tile.width) * static_cast<int>(tile.height);

        // The checks fall at 0.5, 1.5, 6.5 and 11.5 seconds, clear of the first change at 1
        // second.
        world->stepSeconds(0.5);  // the first game shows after a second
        ASSERT_TRUE(icon->object().activeInHierarchy());
        EXPECT_EQ(count(tile, white), 0) << "a blank white square before the first game";
        world->stepSeconds(1);  // Alpha
        ASSERT_FALSE(icon->picture.empty());
        EXPECT_EQ(count(tile, red), all) << "Alpha's icon, untinted";
        world->stepSeconds(5);  // Beta, which has no icon
        // Confirms that the panel has moved on, so the absence of red below means Alpha's icon was
        // dropped and not merely that nothing was drawn yet.
        ASSERT_EQ(promo.promoName, "Beta");
        EXPECT_EQ(count(tile, white), 0);
        EXPECT_EQ(count(tile, red), 0);
        world->stepSeconds(5);  // Alpha again
        // Whatever was done to the tile for Beta must be undone, or the icon would come back
        // missing or tinted.
        EXPECT_EQ(count(tile, red), all);
    }
}

}  // namespace
}  // namespace contrail
