// Assets: finding files by path without extension, text and pictures, and what a missing or
// broken resource gives.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/services/assets.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;
namespace fs = std::filesystem;

// Points the shared assets root at a fresh temporary folder for each test. Members are built in
// order of declaration, so `tmp` has to stand before `dir`, whose initializer uses it.
struct ResourcesTest : ::testing::Test {
    TestWorld world;
    // Read while the fixture is built, before SetUp moves the root. The root is static and
    // outlives the test, so TearDown has to put this value back.
    fs::path oldRoot = Assets::root();
    // The assets root is a folder inside the temporary one, so a file can lie just outside it.
    test::TempDir tmp{"contrail-res"};
    fs::path dir = tmp / "assets";
    void SetUp() override {
        fs::create_directories(dir / "promo");
        Assets::setRoot(dir);
    }
    void TearDown() override { Assets::setRoot(oldRoot); }
    // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
    // next load. The parent folder must exist already; SetUp makes only `promo`.
    void write(const fs::path& rel, const std::string& bytes) {
        std::ofstream(dir / rel, std::ios::binary) << bytes;
    }
};

TEST(ResourcesRoot, DefaultsToTheGamesAssets) {
    EXPECT_TRUE(fs::exists(Assets::root() / "sounds" / "shot.wav")) << Assets::root();
}

// A tree shaped like an installation: <top>/usr/bin holds the program.
struct AssetSearchTest : ::testing::Test {
    // The process id keeps test programs running side by side apart. Tests within one process
    // share the name, so SetUp clears the folder first.
    fs::path top = fs::temp_directory_path() / ("contrail-search-" + std::to_string(getpid()));
    fs::path program = top / "usr" / "bin";
    fs::path beside = program / "assets";
    // The search is given only the program's folder, so it has to reach this one from there: from
    // usr/bin up to usr, then down to share/contrail.
    fs::path installed = top / "usr" / "share" / "contrail";
    fs::path custom = top / "custom";
    void SetUp() override {
        fs::remove_all(top);
        fs::create_directories(program);
    }
    void TearDown() override { fs::remove_all(top); }
    // A `sounds` folder, even an empty one, is what makes a folder count as holding the assets;
    // the folder's mere existence does not.
    static void holds(const fs::path& folder) { fs::create_directories(folder / "sounds"); }
};

TEST_F(AssetSearchTest, TakesTheFirstFolderThatHoldsTheAssets) {
    struct Case {
        const char* name;
        std::vector<std::string> holding;
        bool setEnvironment;
        std::string expected;
    };
    const Case cases[] = {
        {"installed only", {"installed"}, false, "installed"},
        {"beside wins over installed", {"installed", "beside"}, false, "beside"},
        {"the variable wins", {"installed", "beside", "custom"}, true, "custom"},
        {"a variable naming a folder without assets is passed over",
         {"installed"},
         true,
         "installed"},
    };
    std::map<std::string, fs::path> folders{
        {"beside", beside}, {"installed", installed}, {"custom", custom}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty tree. Otherwise the `beside` folder made for the second
        // case would still be there in the fourth and win over `installed`.
        fs::remove_all(top);
        fs::create_directories(program);
        fs::create_directories(custom);  // there, but holding nothing unless listed
        for (const std::string& which : c.holding) holds(folders.at(which));
        // The variable's value goes in as an argument, so these cases leave the process
        // environment alone.
        auto found = Assets::search(c.setEnvironment ? custom.string() : "", program).found;
        EXPECT_EQ(found, folders.at(c.expected));
    }
}

TEST_F(AssetSearchTest, NamesEveryFolderItTriedWhenNoneHoldsThem) {
    fs::create_directories(installed);  // there, but empty
    Assets::Search s = Assets::search((top / "missing").string(), program);
    EXPECT_FALSE(s.found);
    std::string message = s.notFound();
    std::size_t env = message.find((top / "missing").string() + " (CONTRAIL_ASSETS_DIR)");
    std::size_t near = message.find(beside.string() + " (beside the program)");
    std::size_t far = message.find(installed.string() + " (installed)");
    // These checks come before the order checks because npos is the largest size_t: a missing last
    // entry would still pass as coming after the others.
    EXPECT_NE(env, std::string::npos) << message;
    EXPECT_NE(near, std::string::npos) << message;
    EXPECT_NE(far, std::string::npos) << message;
    EXPECT_LT(env, near);
    EXPECT_LT(near, far);
}

// The real variable, read when the root is searched for again.
TEST(ResourcesRoot, FollowsContrailAssetsDir) {
    TestWorld world;
    fs::path gameAssets = Assets::root();
    fs::path dir = fs::temp_directory_path() / ("contrail-env-" + std::to_string(getpid()));
    fs::create_directories(dir / "sounds");
    setenv("CONTRAIL_ASSETS_DIR", dir.c_str(), 1);
    Assets::searchAgain();
    EXPECT_EQ(Assets::root(), dir);

    // A folder without assets: the search goes on to the game's own, and says so.
    setenv("CONTRAIL_ASSETS_DIR", (dir / "nothing-here").c_str(), 1);
    Assets::searchAgain();
    EXPECT_EQ(Assets::root(), gameAssets);
    // Two searches have run by now, and just one warns: the one that passed over the variable's
    // folder.
    EXPECT_EQ(world.log().count(LogLevel::Warning, "CONTRAIL_ASSETS_DIR"), 1);

    // Unset and searched again before the folder goes, so that later tests in this process do not
    // inherit a root that no longer exists.
    unsetenv("CONTRAIL_ASSETS_DIR");
    Assets::searchAgain();
    EXPECT_EQ(Assets::root(), gameAssets);
    fs::remove_all(dir);
}

// Without an assets folder, nothing is found, not even a file of the working folder.
TEST(ResourcesRoot, NoRootFindsNothing) {
    TestWorld world;
    fs::path gameAssets = Assets::root();
    std::ofstream("contrail-probe.txt") << "working folder";
    // Joining an empty root to a name gives a plain relative path, which would open the probe in
    // the working folder. The load has to stop before that.
    Assets::setRoot({});
    EXPECT_FALSE(Assets::loadText("contrail-probe"));
    EXPECT_EQ(world.log().count(LogLevel::Warning, "no assets folder"), 1);
    Assets::setRoot(gameAssets);
    fs::remove("contrail-probe.txt");
}

// The files are added from the last choice to the first, so each load must switch to the newer
// one. It also shows that text is read anew each time, where a picture is kept.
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
    // One warning from the text and one from the picture.
    EXPECT_EQ(world.log().count(LogLevel::Warning, "promo/nothing"), 2);
}

TEST_F(ResourcesTest, PathsOutsideTheRootFindNothing) {
    write("promo/x.txt", "inside");
    std::ofstream(tmp / "contrail-outside.txt") << "outside";
    // The file lies right beside the root, so a plain join would find it. The third path is
    // absolute and names a file inside the root, yet is refused too. The last check shows that
    // this same file loads by its relative path.
    EXPECT_FALSE(Assets::loadText("../contrail-outside"));
    EXPECT_FALSE(Assets::loadText("promo/../../contrail-outside"));
    EXPECT_FALSE(Assets::loadText((dir / "promo/x").string()));
    EXPECT_EQ(Assets::loadText("promo/x"), "inside");
}

TEST_F(ResourcesTest, PicturesLoadAsRgba) {
    // Width and height differ, so swapping them would show. RGBA32 means the bytes lie in memory
    // as red, green, blue, alpha on any machine.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    auto* px = static_cast<std::uint8_t*>(s->pixels);
    px[0] = 255, px[1] = 0, px[2] = 0, px[3] = 255;  // top left: red
    // Row 1, column 2: one pitch down, two pixels of 4 bytes across, then byte 2 for blue. With a
    // pitch of 12 that is byte 22.
    px[s->pitch + 2 * 4 + 2] = 255;                  // bottom right: blue
    px[s->pitch + 2 * 4 + 3] = 255;
    ASSERT_EQ(SDL_SaveBMP(s, (dir / "promo/icon.bmp").string().c_str()), 0);
    SDL_FreeSurface(s);

    auto pic = Assets::loadPicture("promo/icon");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->width, 3);
    EXPECT_EQ(pic->height, 2);
    ASSERT_EQ(pic->pixels.size(), 6u);
    // Gives the red, green and blue bytes of pixel `i`, counting along the rows without padding:
    // the bottom right one is 1 * 3 + 2 = 5.
    auto bytes = [&](int i) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(&pic->pixels[static_cast<size_t>(i)]);
        return std::array<int, 3>{b[0], b[1], b[2]};
    };
    EXPECT_EQ(bytes(0), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(bytes(5), (std::array<int, 3>{0, 0, 255}));
    // Compares pointers, not contents: the second load must return the same picture.
    EXPECT_EQ(Assets::loadPicture("promo/icon"), pic) << "loaded once, then kept";
}

// A picture that says it is huge is refused from its header, before anything is decoded; so is
// a file too long for a picture, and anything that is not a regular file.
TEST_F(ResourcesTest, AHugeOrOddPictureIsRefusedBeforeItIsDecoded) {
    // Most significant byte first, as PNG stores its numbers: 16000 becomes 00 00 3E 80.
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    // A PNG signature and header chunk followed by zeros, with no image data to decode. The 13 is
    // the header's length: two sizes of 4 bytes and 5 more. Those 5 need an explicit length, since
    // a plain literal would end at the first zero.
    auto png = [&](std::uint32_t w, std::uint32_t h) {
        return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) +
               std::string("\x08\x06\0\0\0", 5) + std::string(200, '\0');
    };
    write("promo/huge.png", png(16000, 16000));
    // One pixel too wide is enough, however few pixels there are in all; 2048 on both sides still
    // passes below.
    write("promo/wide.png", png(2049, 1));
    EXPECT_EQ(Assets::loadPicture("promo/huge"), nullptr);
    EXPECT_EQ(Assets::loadPicture("promo/wide"), nullptr);
    EXPECT_EQ(world.log().count(LogLevel::Warning, "16000 x 16000 pixels"), 1);
    EXPECT_EQ(world.log().count(LogLevel::Warning, "2049 x 1 pixels"), 1);
    // Asked directly, since loading this file would fail anyway for want of image data.
    EXPECT_EQ(Assets::pictureRefusal(png(2048, 2048)), "");
    // A BMP keeps its width at byte 18, which is 2 + 16, least significant byte first: 80 3E is
    // 0x3E80. The height of 1 follows.
    std::string bmp = "BM" + std::string(16, '\0');
    bmp += std::string{'\x80', '\x3e', 0, 0};  // 16000 wide
    bmp += std::string{'\x01', 0, 0, 0} + std::string(100, '\0');
    EXPECT_NE(Assets::pictureRefusal(bmp), "");
    // Longer than a picture may be: not read past the bound.
    fs::path longFile = dir / "promo/long.png";
    { std::ofstream(longFile) << png(16, 16); }
    // Grows the file to one byte over the bound. Its header says 16 x 16, so only the length can
    // be the reason to refuse it.
    fs::resize_file(longFile, Assets::kMaxPictureBytes + 1);
    EXPECT_EQ(Assets::loadPicture("promo/long"), nullptr);
    EXPECT_EQ(world.log().count(LogLevel::Warning, "longer than"), 1);
    // The game's own icons are small enough.
    Assets::setRoot(oldRoot);
    EXPECT_NE(Assets::loadPicture("CrossPromotion/Icons/NimbusForge/com.nimbusforge.glacierdash"),
              nullptr);
    EXPECT_EQ(world.errors(), 0);
}

TEST_F(ResourcesTest, ABrokenPictureIsLoggedAndEmpty) {
    write("promo/broken.png", "not a png at all");
    EXPECT_EQ(Assets::loadPicture("promo/broken"), nullptr);
    // The warning names the file with its extension, though the caller gave none.
    EXPECT_EQ(world.log().count(LogLevel::Warning, "broken.png"), 1);
    EXPECT_EQ(world.errors(), 0);
}

}  // namespace
}  // namespace contrail
