// Assets: finding files by path without extension, text and pictures, and what a missing or
// broken resource gives.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>

#include "platform/services/assets.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;
namespace fs = std::filesystem;

struct ResourcesTest : ::testing::Test {
    TestWorld world;
    fs::path oldRoot = Assets::root();
    // The assets root is a folder inside the temporary one, so a file can lie just outside it.
    test::TempDir tmp{"contrail-res"};
    fs::path dir = tmp / "assets";
    void SetUp() override {
        fs::create_directories(dir / "promo");
        Assets::setRoot(dir);
    }
    void TearDown() override { Assets::setRoot(oldRoot); }
    void write(const fs::path& rel, const std::string& bytes) {
        std::ofstream(dir / rel, std::ios::binary) << bytes;
    }
};

TEST(ResourcesRoot, DefaultsToTheGamesAssets) {
    EXPECT_TRUE(fs::exists(Assets::root() / "sounds" / "shot.wav")) << Assets::root();
}

TEST_F(ResourcesTest, TextTriesXmlThenTxtThenJson) {
    write("promo/developer.json", "{}");
    EXPECT_EQ(Assets::loadText("promo/developer"), "{}");
    write("promo/developer.txt", "plain");
    EXPECT_EQ(Assets::loadText("promo/developer"), "plain");
    write("promo/developer.xml", "<games/>");
    EXPECT_EQ(Assets::loadText("promo/developer"), "<games/>");
}

TEST_F(ResourcesTest, AMissingResourceIsLoggedAndEmpty) {
    EXPECT_FALSE(Assets::loadText("promo/nothing"));
    EXPECT_EQ(Assets::loadPicture("promo/nothing"), nullptr);
    EXPECT_EQ(world.log().count(LogLevel::Warning, "promo/nothing"), 2);
}

TEST_F(ResourcesTest, PathsOutsideTheRootFindNothing) {
    write("promo/x.txt", "inside");
    std::ofstream(tmp / "contrail-outside.txt") << "outside";
    EXPECT_FALSE(Assets::loadText("../contrail-outside"));
    EXPECT_FALSE(Assets::loadText("promo/../../contrail-outside"));
    EXPECT_FALSE(Assets::loadText((dir / "promo/x").string()));
    EXPECT_EQ(Assets::loadText("promo/x"), "inside");
}

TEST_F(ResourcesTest, PicturesLoadAsRgba) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    auto* px = static_cast<std::uint8_t*>(s->pixels);
    px[0] = 255, px[1] = 0, px[2] = 0, px[3] = 255;  // top left: red
    px[s->pitch + 2 * 4 + 2] = 255;                  // bottom right: blue
    px[s->pitch + 2 * 4 + 3] = 255;
    ASSERT_EQ(SDL_SaveBMP(s, (dir / "promo/icon.bmp").string().c_str()), 0);
    SDL_FreeSurface(s);

    auto pic = Assets::loadPicture("promo/icon");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->width, 3);
    EXPECT_EQ(pic->height, 2);
    ASSERT_EQ(pic->pixels.size(), 6u);
    auto bytes = [&](int i) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(&pic->pixels[static_cast<size_t>(i)]);
        return std::array<int, 3>{b[0], b[1], b[2]};
    };
    EXPECT_EQ(bytes(0), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(bytes(5), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(Assets::loadPicture("promo/icon"), pic) << "loaded once, then kept";
}

TEST_F(ResourcesTest, ABrokenPictureIsLoggedAndEmpty) {
    write("promo/broken.png", "not a png at all");
    EXPECT_EQ(Assets::loadPicture("promo/broken"), nullptr);
    EXPECT_EQ(world.log().count(LogLevel::Warning, "broken.png"), 1);
    EXPECT_EQ(world.errors(), 0);
}

}  // namespace
}  // namespace contrail
