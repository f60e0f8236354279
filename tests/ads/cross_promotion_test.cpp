// The cross-promotion panel: set-up by layout, the rotation's timing, the list shared by every
// panel of a run, the store link, reading developer files, and what a broken one does.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ads/tavo_cross_promotion.h"
#include "content/cross_promotion_panel.h"
#include "platform/services/assets.h"
#include "platform/services/device.h"
#include "platform/ui/button.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;
namespace fs = std::filesystem;

// The text starts right after the opening parenthesis because an XML declaration is allowed only
// at the very beginning of a document.
constexpr const char* kThreeGames = R"(<?xml version="1.0"?>
<games>
  <game><name>Alpha</name><bundleid>com.test.alpha</bundleid><appid>101</appid></game>
  <game><name>Beta</name><bundleid>com.test.beta</bundleid><appid>102</appid></game>
  <game><name>Gamma</name><bundleid>com.test.gamma</bundleid><appid>103</appid></game>
</games>)";

// The same form as the Icon value the panel stores: relative to the assets folder and without an
// extension. The icon() helper adds .bmp when it writes the file.
std::string iconOf(const std::string& developer, const std::string& bundle) {
    return "CrossPromotion/Icons/" + developer + "/" + bundle;
}

// A temporary assets folder holding the three games of kThreeGames for NimbusForge, with icons
// for Alpha and Beta only.
struct CrossPromotionTest : ::testing::Test {
    // Read while the fixture is being constructed, before SetUp() points the assets elsewhere, so
    // TearDown() can restore the real folder.
    fs::path oldRoot = Assets::root();
    test::TempDir dir{"contrail-promo"};
    // Optional so that a test with several cases can replace the world in the middle. A new world
    // also starts with the shared game list empty and unread, which those cases depend on.
    std::optional<TestWorld> world{std::in_place};

    void SetUp() override {
        fs::create_directories(dir / "CrossPromotion/Developers");
        Assets::setRoot(dir.path());
        developerFile("NimbusForge", kThreeGames);
        icon("NimbusForge", "com.test.alpha");
        icon("NimbusForge", "com.test.beta");
    }
    void TearDown() override {
        // The world goes first, while the folder its panels read from is still the current root.
        // The temporary folder itself is removed later, with the fixture's members.
        world.reset();
        Assets::setRoot(oldRoot);
    }
    // Opening the stream truncates, so a test can call this again to replace the file that SetUp()
    // wrote, as long as it does so before the step in which the panel reads it.
    void developerFile(const std::string& name, const std::string& xml) {
        std::ofstream(dir / "CrossPromotion/Developers" / (name + ".xml"), std::ios::binary) << xml;
    }
    void icon(const std::string& developer, const std::string& bundle) {
        fs::create_directories(dir / "CrossPromotion/Icons" / developer);
        // Two by two pixels are enough: the fixture's tests compare the icon's path and whether a
        // picture was found, not what it shows.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(s, nullptr);
        fs::path file = dir / (iconOf(developer, bundle) + ".bmp");
        ASSERT_EQ(SDL_SaveBMP(s, file.string().c_str()), 0);
        SDL_FreeSurface(s);
    }
    // Returns a panel that has been built but not set up. Its set-up runs in the next step, so
    // fields changed before that step still count.
    Tavo_CrossPromotion& panel(Developers developer = Developers::NimbusForge,
                               Promo type = Promo::Banner) {
        Tavo_CrossPromotion& p =
            buildCrossPromotionPanel(world->scene(), nullptr, {900, 440, 340, 240});
        p.Developr = developer;
        p.PromoType = type;
        return p;
    }
};

TEST_F(CrossPromotionTest, SetUpByLayout) {
    struct Case {
        bool enabled;
        Promo type;
        bool panel, banner, frame;  // active after set-up; both layouts start active
        bool bannerShows, frameShows;
    };
    // The third layout value, 7, is neither banner nor frame: set-up leaves both layouts as they
    // were, and the rotation still advances without writing to either.
    const Case cases[] = {
        {false, Promo::Banner, false, true, true, false, false},
        {true, Promo::Banner, true, true, false, true, false},
        {true, Promo::Frame, true, false, true, false, true},
        {true, static_cast<Promo>(7), true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type) + 10 * c.enabled);
        world.emplace();
        Tavo_CrossPromotion& p = panel(Developers::NimbusForge, c.type);
        p.EnabePromotion = c.enabled;
        // Both layouts are switched on by hand first, so that one found inactive afterwards must
        // have been switched off by the set-up.
        p.BannerPanel->setActive(true);
        p.FramePanel->setActive(true);
        world->step();
        // The list is read whether or not the panel shows.
        EXPECT_TRUE(Tavo_CrossPromotion::Initialized);
        EXPECT_EQ(Tavo_CrossPromotion::PromoGames.size(), 3u);
        EXPECT_EQ(p.PromotionPanel->activeSelf(), c.panel);
        EXPECT_EQ(p.BannerPanel->activeSelf(), c.banner);
        EXPECT_EQ(p.FramePanel->activeSelf(), c.frame);

        // The first game appears one second after set-up, so this reaches exactly one turn of the
        // rotation: index goes from 0 to 1 and the link is Alpha's.
        world->stepSeconds(1);
        const std::string alphaIcon = iconOf("NimbusForge", "com.test.alpha");
        EXPECT_EQ(p.Icon_banner->picture, c.bannerShows ? alphaIcon : "");
        EXPECT_EQ(p.Name_banner->text, c.bannerShows ? "Alpha" : "");
        EXPECT_EQ(p.Icon_frame->picture, c.frameShows ? alphaIcon : "");
        EXPECT_EQ(p.promoName, c.bannerShows || c.frameShows ? "Alpha" : "");
        // Hidden: no step at all. Any other layout: nothing shown, but the link still moves on.
        EXPECT_EQ(p.promoLink.empty(), !c.enabled);
        // A disabled panel schedules no turn, so its index stays at 0 even though the list was
        // read.
        EXPECT_EQ(p.index, c.enabled ? 1 : 0);
        EXPECT_EQ(world->errors(), 0);
    }
}

TEST_F(CrossPromotionTest, RotatesAfterOneSecondThenEveryRepeatRateAndWraps) {
    Tavo_CrossPromotion& p = panel(Developers::NimbusForge, Promo::Frame);
    p.RepeatRate = 5;
    world->step();  // set-up
    std::vector<std::pair<int, std::string>> shown;
    // At 60 frames a second the first turn falls on frame 60 and the others 300 frames apart: 360,
    // 660, 960. The loop stops at 1020, before the turn at 1260, so four changes are expected and
    // the last one wraps to Alpha.
    for (int frame = 1; frame <= 17 * 60; ++frame) {
        std::string before = p.promoName;
        world->step();
        if (p.promoName != before) shown.emplace_back(frame, p.promoName);
    }
    const std::vector<std::pair<int, std::string>> expected = {
        {60, "Alpha"}, {360, "Beta"}, {660, "Gamma"}, {960, "Alpha"}};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(p.Icon_frame->picture, iconOf("NimbusForge", "com.test.alpha"));
    EXPECT_EQ(p.Name_banner->text, "");  // the frame layout has no name
}

TEST_F(CrossPromotionTest, TheListIsReadOncePerRunAndALaterPanelReusesIt) {
    world->loadScene("MenuA", [this](Scene&) { panel(); });
    world->step();
    ASSERT_TRUE(Tavo_CrossPromotion::Initialized);
    // The log is emptied so that the counts below concern the second panel alone.
    world->log().clear();
    // The file goes away and the next panel names an account that has no file here at all.
    fs::remove(dir / "CrossPromotion/Developers/NimbusForge.xml");
    Tavo_CrossPromotion* second = nullptr;
    world->loadScene("MenuB", [&](Scene&) { second = &panel(Developers::HarborLark); });
    world->step();  // set-up
    // One second to the first game and five more to the second, so the new panel shows Beta. Had
    // it continued the first panel's rotation or read a file of its own, the result would differ.
    world->stepSeconds(6);
    EXPECT_EQ(world->errors(), 0);
    EXPECT_EQ(world->log().count(LogLevel::Warning), 0);
    // The field stays empty because the second panel finds the list already read and never gets as
    // far as working out a file.
    EXPECT_EQ(second->DeveloperFile, "");
    EXPECT_EQ(Tavo_CrossPromotion::PromoGames.size(), 3u);
    EXPECT_EQ(second->Name_banner->text, "Beta");  // its own rotation, from the first game
    EXPECT_EQ(second->Icon_banner->picture, iconOf("NimbusForge", "com.test.beta"));
}

TEST_F(CrossPromotionTest, TheButtonOpensTheStorePageOfTheGameShownLast) {
    Tavo_CrossPromotion& p = panel();
    world->step();
    Button& open = *p.PromotionPanel->getComponentInChildren<Button>();
    // Nothing shown yet: nothing to open.
    EXPECT_TRUE(open.click());
    EXPECT_TRUE(Device::openedUrls().empty());
    EXPECT_EQ(world->log().count(LogLevel::Warning, "nothing to open"), 1);

    const std::string page = std::string(kAppStoreHost) + "/store/apps/details?id=";
    // Alpha is shown at one second and Beta at six. The link follows the game on display, and two
    // clicks on the same game open its page twice.
    world->stepSeconds(1);
    open.click();
    world->stepSeconds(5);
    open.click();
    open.click();
    EXPECT_EQ(Device::openedUrls(),
              (std::vector<std::string>{page + "com.test.alpha", page + "com.test.beta",
                                        page + "com.test.beta"}));
}

TEST(CrossPromotionLink, BundleIdsStayOneQueryValue) {
    const std::string page = std::string(kAppStoreHost) + "/store/apps/details?id=";
    EXPECT_EQ(appDetailsLink("com.some_studio.Game2"), page + "com.some_studio.Game2");
    // The characters that would end or split a query value are percent-encoded, while letters,
    // digits, dots and underscores pass unchanged. An empty id adds nothing after the equals sign.
    EXPECT_EQ(appDetailsLink("a&b=c#d e"), page + "a%26b%3Dc%23d%20e");
    EXPECT_EQ(appDetailsLink(""), page);
}

TEST_F(CrossPromotionTest, GameNodesAreReadByElementNameWhateverTheirOrder) {
    // Only the inner element names matter here. The root and game elements have other names, the
    // fields come in another order, spaces around an id are trimmed, text inside a nested tag is
    // joined (Al and pha give Alpha), CDATA is taken as it stands, and the first of two names
    // wins.
    developerFile("NimbusForge", R"(<?xml version="1.0"?>
<!-- a note before the list -->
<promoted>
  <entry kind="x"><appid>7</appid><bundleid> com.test.alpha </bundleid><name>Al<b>pha</b></name></entry>
  <!-- between games -->
  <g><bundleid>com.test.beta</bundleid><name><![CDATA[Beta & Co]]></name><appid>8</appid>
     <name>Ignored second name</name></g>
</promoted>
<!-- a note after it -->)");
    panel();
    world->step();
    ASSERT_TRUE(Tavo_CrossPromotion::Initialized);
    const auto& games = Tavo_CrossPromotion::PromoGames;
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].Name, "Alpha");
    EXPECT_EQ(games[0].BundleID, "com.test.alpha");
    EXPECT_EQ(games[0].AppID, "7");
    EXPECT_EQ(games[0].Icon, iconOf("NimbusForge", "com.test.alpha"));
    EXPECT_EQ(games[1].Name, "Beta & Co");
    EXPECT_EQ(games[1].BundleID, "com.test.beta");
    EXPECT_EQ(games[1].AppID, "8");
}

TEST_F(CrossPromotionTest, AGameWithoutAPictureShowsNone) {
    Tavo_CrossPromotion& p = panel();
    world->step();
    EXPECT_EQ(Tavo_CrossPromotion::PromoGames.at(2).Icon, "");
    EXPECT_EQ(world->log().count(LogLevel::Warning, "com.test.gamma"), 1);
    // Beta's turn comes at six seconds and Gamma's at eleven, so a picture that was not cleared
    // would still be visible after the next wait.
    world->stepSeconds(6);
    EXPECT_EQ(p.Icon_banner->picture, iconOf("NimbusForge", "com.test.beta"));
    world->stepSeconds(5);
    // Gamma's name, and no leftover of Beta's picture.
    EXPECT_EQ(p.Name_banner->text, "Gamma");
    EXPECT_EQ(p.Icon_banner->picture, "");
    EXPECT_EQ(world->errors(), 0);
}

TEST_F(CrossPromotionTest, AnEmptyListShowsThePanelAndChangesNothing) {
    developerFile("NimbusForge", "<games>\n</games>\n");
    Tavo_CrossPromotion& p = panel();
    world->step();
    // A list without games is a successful read, not an error: it counts as initialised and the
    // panel stays up. The turns at one, six and eleven seconds find nothing to choose and leave
    // the index at 0.
    EXPECT_TRUE(Tavo_CrossPromotion::Initialized);
    EXPECT_TRUE(p.PromotionPanel->activeSelf());
    world->stepSeconds(12);
    EXPECT_EQ(p.promoLink, "");
    EXPECT_EQ(p.Name_banner->text, "");
    EXPECT_EQ(p.index, 0);
    p.OpenPromoGame();
    EXPECT_TRUE(Device::openedUrls().empty());
    EXPECT_EQ(world->errors(), 0);
}

TEST_F(CrossPromotionTest, ABrokenDeveloperFileHidesThePanelAndLeavesTheListForTheNextOne) {
    struct Case {
        const char* what;
        Developers developer;
        std::optional<std::string> xml;  // none: no file
        const char* message;
    };
    // Left without its closing tags on purpose. It serves as the file that is cut short, and the
    // no-appid case completes it with a second game. That game is reported as game 1 because the
    // count starts from 0.
    const std::string good = "<games><game><name>A</name><bundleid>a</bundleid><appid>1</appid>";
    const Case cases[] = {
        {"missing", Developers::NimbusForge, std::nullopt, "is missing"},
        {"cut short", Developers::NimbusForge, good, "is not well-formed XML"},
        {"not XML", Developers::NimbusForge, "just words", "well-formed"},
        {"no appid", Developers::NimbusForge,
         good + "</game><game><name>B</name><bundleid>b</bundleid></game></games>",
         "game 1 <game> has no <appid> element"},
        {"no such account", static_cast<Developers>(9), std::nullopt, "names no publisher"},
    };
    developerFile("HarborLark", kThreeGames);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears away the file of the previous case. Removing one that is not there is no error,
        // so the order of the cases does not matter.
        fs::remove(dir / "CrossPromotion/Developers/NimbusForge.xml");
        if (c.xml) developerFile("NimbusForge", *c.xml);
        world.emplace();
        Tavo_CrossPromotion* p = nullptr;
        world->loadScene("Menu", [&](Scene&) { p = &panel(c.developer); });
        world->stepSeconds(2);
        EXPECT_EQ(world->log().count(LogLevel::Error, c.message), 1);
        EXPECT_EQ(world->errors(), 1);
        // The value 9 belongs to no account, so in that case there is no file name for the message
        // to carry.
        if (c.developer == Developers::NimbusForge) {
            EXPECT_EQ(world->log().count(LogLevel::Error, "CrossPromotion/Developers/NimbusForge"),
                      1);
        }
        EXPECT_FALSE(p->PromotionPanel->activeSelf());
        EXPECT_FALSE(Tavo_CrossPromotion::Initialized);
        // In the no-appid case the first game was complete, yet it is not kept: a file that fails
        // part of the way leaves the shared list empty, and so the next panel starts from nothing.
        EXPECT_TRUE(Tavo_CrossPromotion::PromoGames.empty());
        // No turn may be left scheduled on the hidden panel, since it would have no list to work
        // on.
        EXPECT_FALSE(p->isCallPending("RepeatPromo"));

        // The next panel tries again with its own account and keeps exactly its games.
        world->loadScene("Menu2", [&](Scene&) { p = &panel(Developers::HarborLark); });
        world->stepSeconds(2);
        EXPECT_TRUE(Tavo_CrossPromotion::Initialized);
        EXPECT_EQ(Tavo_CrossPromotion::PromoGames.size(), 3u);
        EXPECT_EQ(p->Name_banner->text, "Alpha");
    }
}

// The strings go in without any XML escaping, so the reader meets a bundle id exactly as the test
// wrote it.
std::string gameXml(const std::string& name, const std::string& bundle) {
    return "<game><name>" + name + "</name><bundleid>" + bundle +
           "</bundleid><appid>1</appid></game>";
}

// Files no publisher would ship (nested out of reach, too big, too many games) are refused or
// cut with one error naming the file; nothing is read without bound and nothing recurses.
TEST_F(CrossPromotionTest, AnOutsizedDeveloperFileIsRefusedOrCutWithAnErrorNamingIt) {
    std::string nested;
    // Opening and closing tags match, so the file is well formed and depth is the sole ground for
    // refusing it.
    for (int i = 0; i < 60000; ++i) nested += "<b>";
    nested += "deep";
    for (int i = 0; i < 60000; ++i) nested += "</b>";
    std::string many;
    for (int i = 0; i < 150; ++i)
        many += gameXml("G" + std::to_string(i), "com.test.g" + std::to_string(i));
    struct Case {
        const char* what;
        std::string xml;
        const char* message;
        std::size_t kept;  // games read; 0 with the panel hidden
    };
    // Each file breaks one limit and is otherwise acceptable. The big one holds a single good game
    // and a comment of 1048576 characters. The long list has 150 games, of which the first limit
    // of 100 is kept and the panel still shows.
    const Case cases[] = {
        {"nested",
         "<games><game><name>" + nested +
             "</name><bundleid>com.test.alpha</bundleid><appid>1</appid></game></games>",
         "nests deeper than", 0},
        {"too big",
         "<games>" + gameXml("Alpha", "com.test.alpha") + "<!--" + std::string(1 << 20, 'x') +
             "--></games>",
         "larger than", 0},
        {"too many", "<games>" + many + "</games>", "more than 100 games", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        developerFile("NimbusForge", c.xml);
        world.emplace();
        Tavo_CrossPromotion& p = panel();
        p.EnabePromotion = true;
        world->stepSeconds(2);
        EXPECT_EQ(world->log().count(LogLevel::Error, c.message), 1);
        EXPECT_EQ(world->log().count(LogLevel::Error, "CrossPromotion/Developers/NimbusForge"), 1);
        EXPECT_EQ(world->errors(), 1);
        EXPECT_EQ(Tavo_CrossPromotion::PromoGames.size(), c.kept);
        EXPECT_EQ(Tavo_CrossPromotion::Initialized, c.kept > 0);
        EXPECT_EQ(p.PromotionPanel->activeSelf(), c.kept > 0);
        // A hundred missing icons are a hundred warnings at most, not one per game in the file.
        EXPECT_LE(world->log().count(LogLevel::Warning), 100);
    }
}

// A bundle id builds a store link and an icon path: only the shape of a package identifier
// may do either. Other entries are skipped with a warning; the rest of the list stays.
TEST_F(CrossPromotionTest, EntriesWhoseBundleIdIsNoPackageIdentifierAreSkipped) {
    // Each entry breaks the shape in its own way: no dot, an empty part, a leading digit, a
    // character outside letters, digits and underscores, or, for the last, too great a length with
    // 304 characters.
    const std::vector<std::string> bad = {
        "",
        "alpha",
        "com..alpha",
        "1com.alpha",
        "com.alpha.",
        ".com.alpha",
        "com.al pha",
        "com.alpha&id=evil",
        "com.alpha/../../../../etc/passwd",
        "../../Developers/NimbusForge",
        "com.alpha#top",
        "com.\xc3\xa9t\xc3\xa9",
        "com." + std::string(300, 'a'),
    };
    // Good games stand both before and after the bad ones, so the test notices a reader that stops
    // at the first bad entry as well as one that lets it through.
    std::string xml = "<games>" + gameXml("Alpha", "com.test.alpha");
    for (const std::string& id : bad) xml += gameXml("Bad", id);
    xml +=
        gameXml("Beta", "com.test.beta") + gameXml("Snake", "org.snake_case.Game_2") + "</games>";
    developerFile("NimbusForge", xml);
    Tavo_CrossPromotion& p = panel();
    p.EnabePromotion = true;
    world->step();
    ASSERT_TRUE(Tavo_CrossPromotion::Initialized);
    std::vector<std::string> kept;
    for (const Games& g : Tavo_CrossPromotion::PromoGames) kept.push_back(g.BundleID);
    EXPECT_EQ(kept, (std::vector<std::string>{"com.test.alpha", "com.test.beta",
                                              "org.snake_case.Game_2"}));
    EXPECT_EQ(world->log().count(LogLevel::Warning, "not a package identifier"),
              static_cast<int>(bad.size()));
    EXPECT_EQ(world->log().count(LogLevel::Warning, "CrossPromotion/Developers/NimbusForge"),
              static_cast<int>(bad.size()));
    // No picture was looked for under a skipped id.
    EXPECT_EQ(world->log().count(LogLevel::Warning, "Picture"), 1);  // Snake has none
    EXPECT_EQ(world->errors(), 0);
    // Turns come at one, six and eleven seconds, so twelve seconds reach the third game. Snake
    // being third shows that skipped entries leave no gaps in the rotation.
    world->stepSeconds(12);
    EXPECT_EQ(p.Name_banner->text, "Snake");
}

// The files the game ships: every account has a list, every game its picture.
TEST(CrossPromotionAssets, EveryAccountHasReadableGamesWithIcons) {
    // Shared by the accounts on purpose: insert() reports a duplicate, so a game may be listed
    // just once across the whole set.
    std::set<std::string> bundles;
    for (int d = 0; d < 5; ++d) {
        auto developer = static_cast<Developers>(d);
        SCOPED_TRACE(std::string(developerName(developer)));
        // A new world for each account empties the shared list; otherwise the later panels would
        // reuse the first account's games.
        TestWorld world;
        Tavo_CrossPromotion& p =
            buildCrossPromotionPanel(world.scene(), nullptr, {900, 440, 340, 240});
        p.Developr = developer;
        world.step();
        ASSERT_TRUE(Tavo_CrossPromotion::Initialized);
        const auto& games = Tavo_CrossPromotion::PromoGames;
        EXPECT_GE(games.size(), d == 0 ? 3u : 1u);
        for (const Games& g : games) {
            EXPECT_FALSE(g.Name.empty());
            EXPECT_TRUE(bundles.insert(g.BundleID).second) << g.BundleID;
            auto picture = Assets::loadPicture(g.Icon);
            // Stops the test here on a missing picture, because the next two lines read through
            // the pointer.
            ASSERT_NE(picture, nullptr) << g.BundleID;
            EXPECT_EQ(picture->width, 128);
            EXPECT_EQ(picture->height, 128);
        }
        EXPECT_EQ(world.log().count(LogLevel::Warning), 0);
        EXPECT_EQ(world.errors(), 0);
    }
}

}  // namespace
}  // namespace contrail
