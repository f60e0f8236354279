// The program as a machine drives it: the command line, the way from launch to a run, the
// autopilot's summary, repeatable runs, and a headless screenshot of flight.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "app/app.h"
#include "contrail_version.h"
#include "platform/engine/log.h"
#include "platform/engine/shared_state.h"
#include "platform/services/audio_system.h"
#include "platform/services/data_folder.h"
#include "platform/services/preferences.h"
#include "support/sky_colour.h"
#include "support/temp_dir.h"

namespace contrail {
namespace {

using test::TempDir;

// Runs the program in this process, as a fresh start would, and returns what it printed.
std::string run(AppOptions o, int* rc = nullptr) {
    // Tests share one process, so the shared state is reset before the run as well as after it.
    // Without that, what an earlier test left behind would reach this launch.
    SharedState::resetAll();
    // `o` is this function's own copy, so a test can pass the same options to two launches in
    // turn, as the first-launch test does.
    o.headless = true;
    // Only stdout is captured here. A caller that wants stderr wraps its own capture around the
    // call, which works because gtest allows one capture per stream at a time.
    testing::internal::CaptureStdout();
    int code = runApp(o);
    std::string out = testing::internal::GetCapturedStdout();
    SharedState::resetAll();
    DataFolder::clear();
    if (rc) *rc = code;
    return out;
}

// The summary: the last line of what was printed.
nlohmann::json summaryOf(const std::string& out) {
    // A brace at the start of a line marks the summary. For "hi\n{...}" `rfind` gives 2, so the
    // text starts at 3. With no such line the summary must be the whole output, from 0. No inner
    // line of the JSON may start with a brace.
    auto at = out.rfind("\n{");
    at = at == std::string::npos ? 0 : at + 1;
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failure
    // here `parse` still runs, and throws on text that isn't JSON, which gtest reports too.
    EXPECT_EQ(out.compare(at, 1, "{"), 0) << out;
    return nlohmann::json::parse(out.substr(at));
}

TEST(CommandLine, BadFlagsAndValuesExitTwoWithTheUsage) {
    struct Case {
        std::vector<const char*> args;
        std::optional<int> exit;
    };
    const Case cases[] = {
        {{"--bogus"}, 2},
        {{"--plot", "runs.png", "--seconds", "5"}, 2},  // only after a headless session
        {{"--headless", "--plot", "runs.png", "--replay", "x.replay", "--screenshot", "a.png"}, 2},
        {{"--seconds", "-1"}, 2},
        {{"--seconds", "soon"}, 2},
        {{"--seed", "abc"}, 2},
        {{"--at", "3"}, 2},  // --at needs --screenshot
        {{"--help"}, 0},
        {{"--player", "nobody"}, 2},
        {{"--autopilot", "--player", "idle"}, 2},
        {{"--player", "idle", "--scene", "GamePlay"}, 2},  // players play from launch
        {{"--headless", "--player", "menu", "--seconds", "5"}, std::nullopt},
        {{"--headless", "--autopilot", "--seconds", "5", "--seed", "9"}, std::nullopt},
        // Headless, something has to end the run: a player, a length or a single frame.
        {{"--headless"}, 2},
        {{"--headless", "--scene", "GamePlay"}, 2},
        {{"--headless", "--seconds", "0"}, 2},
        {{"--headless", "--autopilot"}, std::nullopt},
        {{"--headless", "--seconds", "3"}, std::nullopt},
        {{"--headless", "--screenshot", "a.png", "--at", "2"}, std::nullopt},
        {{"--headless", "--verify-replay", "a.replay"}, std::nullopt},
        {{"--headless", "--replay", "a.replay", "--screenshot", "a.png"}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"contrail"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const char* a : c.args) shown += std::string(a) + " ";
        SCOPED_TRACE(shown);
        AppOptions o;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        auto code = parseCommandLine(static_cast<int>(argv.size()), argv.data(), o);
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.exit);
        if (c.exit) {
            EXPECT_NE((out + err).find("Usage:"), std::string::npos);
        }
    }
}

// Values that would run for ever, wrap around, name nothing or fail only at the end are refused
// before anything starts, each with one short line that names the flag.
TEST(CommandLine, OutOfReachValuesAreRefusedAtOnceInOneLine) {
    struct Case {
        std::vector<const char*> args;
        // The flag the message must name. It is kept apart from `args` because the bad value may
        // belong to a later flag, as with `--screenshot a.png --at nan`.
        const char* flag;
    };
    // Several values sit just past an edge: 18446744073709551616 is 2^64, one more than a 64-bit
    // seed holds, and 10000001 is one above the longest run accepted further down.
    const Case cases[] = {
        {{"--seconds", "nan"}, "--seconds"},
        {{"--seconds", "inf"}, "--seconds"},
        {{"--seconds", "1e300"}, "--seconds"},
        {{"--seconds", "-1"}, "--seconds"},
        {{"--seconds", "10000001"}, "--seconds"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "18446744073709551616"}, "--seed"},
        {{"--seed", "99999999999999999999999"}, "--seed"},
        {{"--seed", "1.5"}, "--seed"},
        {{"--screenshot", "a.png", "--at", "nan"}, "--at"},
        {{"--screenshot", "a.png", "--at", "1e300"}, "--at"},
        {{"--screenshot", "a.png", "--seconds", "10", "--at", "50"}, "--at"},
        {{"--data-dir", ""}, "--data-dir"},
    };
    for (const Case& c : cases) {
        // These two flags alone already make a valid command line, as the table in the test above
        // shows, so a refusal can only come from the arguments added after them.
        std::vector<const char*> argv{"contrail", "--headless", "--autopilot"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(std::string(c.args[0]) + " " + c.args[c.args.size() - 1]);
        AppOptions o;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        auto code = parseCommandLine(static_cast<int>(argv.size()), argv.data(), o);
        // The text isn't needed, but the capture has to be ended: gtest aborts when a second
        // capture of the same stream starts on the next pass.
        testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 2);
        const std::string first = err.substr(0, err.find('\n'));
        // `rfind` with position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(first.rfind("contrail: ", 0), 0u) << err;
        EXPECT_NE(first.find(c.flag), std::string::npos) << first;
        EXPECT_LT(first.size(), 120u) << first;
        // The message must be followed by a blank line. If nothing came after it, `first` would be
        // the whole text and the comparison would fail as well.
        EXPECT_EQ(err.compare(first.size(), 2, "\n\n"), 0) << "the message is one line";
        int digits = 0, longest = 0;
        // Finds the longest row of digits: for "a12b345" `digits` goes 0, 1, 2, 0, 1, 2, 3 and
        // `longest` ends at 3. The longest number typed above has 23 digits, while 1e300 written
        // out in full would have 301.
        for (char ch : err) longest = std::max(longest, digits = std::isdigit(ch) ? digits + 1 : 0);
        EXPECT_LE(longest, 23) << "no number longer than what was typed";
    }
    // The edges themselves are fine.
    for (std::vector<const char*> args : {
             // The limits are inclusive: `--at` may equal `--seconds`, and without `--seconds`
             // there is no length for it to exceed. Zero seconds passes here because a player is
             // named; without one, the first table has it refused.
             std::vector<const char*>{"--seed", "18446744073709551615"},
             std::vector<const char*>{"--seed", "0"},
             std::vector<const char*>{"--seconds", "10000000"},
             std::vector<const char*>{"--seconds", "0"},
             std::vector<const char*>{"--screenshot", "a.png", "--seconds", "10", "--at", "10"},
             std::vector<const char*>{"--screenshot", "a.png", "--at", "50"},
             std::vector<const char*>{"--data-dir", "saves"},
         }) {
        std::vector<const char*> argv{"contrail", "--headless", "--autopilot"};
        argv.insert(argv.end(), args.begin(), args.end());
        SCOPED_TRACE(std::string(args[0]) + " " + args[args.size() - 1]);
        AppOptions o;
        EXPECT_EQ(parseCommandLine(static_cast<int>(argv.size()), argv.data(), o), std::nullopt);
    }
    const char* argv[] = {"contrail", "--seed", "18446744073709551615"};
    AppOptions o;
    ASSERT_EQ(parseCommandLine(3, argv, o), std::nullopt);
    // The largest seed must arrive exactly. Going through a double would round it up to 2^64,
    // which no longer fits.
    EXPECT_EQ(o.seed, std::numeric_limits<std::uint64_t>::max());
}

TEST(CommandLine, VersionPrintsTheBuildsVersion) {
    const char* argv[] = {"contrail", "--version"};
    AppOptions o;
    testing::internal::CaptureStdout();
    auto code = parseCommandLine(2, argv, o);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, std::string("contrail ") + CONTRAIL_VERSION + "\n");
}

// The options are filled in directly, so the refusal has to come from `runApp` itself and not from
// `parseCommandLine`.
TEST(CommandLine, AnUnknownSceneExitsTwo) {
    TempDir dir{"contrail-app"};
    AppOptions o;
    o.scene = "Nowhere";
    o.dataDir = dir.path().string();
    int rc = 0;
    testing::internal::CaptureStderr();
    run(o, &rc);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 2);
    EXPECT_NE(err.find("Nowhere"), std::string::npos);
}

// With a device that would open (SDL's dummy driver), a headless run still stays silent and the
// window plays through it.
TEST(Audio, HeadlessIsSilentTheWindowUsesTheDevice) {
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    // Copied before `setenv`, which may invalidate the pointer `getenv` returned. `saved` still
    // tells unset from set-but-empty, so the last line can put back either one.
    std::string restore = saved ? saved : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_NE(dynamic_cast<SilentAudio*>(chooseAudio(true).get()), nullptr);
    EXPECT_EQ(dynamic_cast<SilentAudio*>(chooseAudio(false).get()), nullptr);
    saved ? setenv("SDL_AUDIODRIVER", restore.c_str(), 1) : unsetenv("SDL_AUDIODRIVER");
}

// The data folder's log has the whole text; the terminal only what needs a look, unless
// --verbose asks for the rest.
TEST(LogFile, TheDataFoldersLogHasEverythingTheTerminalTheWarnings) {
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "quiet");
        TempDir dir{"contrail-app"};
        AppOptions o;
        o.player = "autopilot";
        o.seconds = 3;
        o.seed = 2;
        o.verbose = verbose;
        o.dataDir = dir.path().string();
        // The echo setting outlives a single run, so it is kept and put back. It is turned on here
        // because the terminal half of the test would prove nothing with echo off.
        bool echo = Log::echo();
        Log::setEcho(true);
        testing::internal::CaptureStderr();
        run(o);
        std::string err = testing::internal::GetCapturedStderr();
        Log::setEcho(echo);
        std::ifstream in(dir / kLogFileName);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_NE(text.find("[info] "), std::string::npos) << text;
        // Checks both directions at once: info lines must reach the terminal when verbose and must
        // be absent when quiet. The file has to have them in both cases.
        EXPECT_EQ(err.find("[info] ") != std::string::npos, verbose) << err;
    }
}

// A copy that cannot take the data folder's lock (here its lock file is a folder) plays as a
// second copy: it shows the stored progress, and writes neither the store nor its log there.
TEST(LogFile, ACopyWithoutTheFoldersLockWritesNothingThere) {
    TempDir dir{"contrail-app"};
    PreferenceStore::open(dir / PreferenceStore::kFileName)->setInt("Coins", 2523);
    DataFolder::clear();
    std::filesystem::remove(dir / FolderLock::kFileName);
    std::filesystem::create_directory(dir / FolderLock::kFileName);
    std::ifstream stored(dir / PreferenceStore::kFileName, std::ios::binary);
    const std::string before{std::istreambuf_iterator<char>(stored), {}};
    AppOptions o;
    o.player = "autopilot";
    o.seconds = 2;
    o.seed = 3;
    o.dataDir = dir.path().string();
    auto s = summaryOf(run(o));
    EXPECT_EQ(s["totalCoins"], 2523);
    EXPECT_FALSE(std::filesystem::exists(dir / kLogFileName));
    std::ifstream after(dir / PreferenceStore::kFileName, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(after), {}) == before);
    EXPECT_FALSE(std::filesystem::exists(dir / "replays"));
}

TEST(Autopilot, SixtySecondsFlyADistanceAndStoreIt) {
    TempDir dir{"contrail-app"};
    AppOptions o;
    o.player = "autopilot";
    o.seconds = 60;
    o.seed = 5;
    o.dataDir = dir.path().string();
    auto s = summaryOf(run(o));
    // The simulation takes 60 steps a second, so 60 seconds are 3600 frames however long the
    // machine needs for them.
    EXPECT_EQ(s["frames"], 3600);
    EXPECT_GE(s["runs"].get<int>(), 1);
    EXPECT_GT(s["bestDistance"].get<double>(), 30) << "more than half a minute of flight";
    // Opened only after the run has returned, so this reads what was really stored. The folder
    // started empty, so the record can only come from this run.
    auto store = PreferenceStore::open(dir / PreferenceStore::kFileName);
    EXPECT_NEAR(store->getFloat("KilometersRecord"), s["distance"].get<double>(), 0.01);
    // Steering works once the plane leaves the runway: the bot flies through fuel pickups.
    EXPECT_GT(s["fuelPickups"].get<int>(), 0);
}

TEST(Autopilot, FirstLaunchAsksConsentThenTheMenuLaterLaunchesGoStraightOn) {
    TempDir dir{"contrail-app"};
    AppOptions o;
    o.player = "autopilot";
    o.seconds = 20;
    o.seed = 2;
    o.dataDir = dir.path().string();
    auto first = summaryOf(run(o));
    EXPECT_EQ(first["runs"], 1);
    {
        // The inner block closes this store before the second launch opens the same file.
        auto store = PreferenceStore::open(dir / PreferenceStore::kFileName);
        EXPECT_EQ(store->getInt("isConsentdFormOpened"), 1) << "consent was given";
        EXPECT_EQ(store->getInt("showAds"), 1);
        EXPECT_GT(store->getFloat("KilometersRecord"), 5);
    }
    // The second launch shows the loading panel for five seconds instead of the question, so
    // its run starts later and flies less far in the same time.
    auto second = summaryOf(run(o));
    EXPECT_EQ(second["runs"], 1);
    EXPECT_GT(second["distance"].get<double>(), 5);
    // Both launches use the same seed and length, and only the data folder's contents differ, so
    // the shorter flight comes from the later start.
    EXPECT_LT(second["distance"].get<double>(), first["distance"].get<double>());
}

TEST(Autopilot, OneSeedGivesOneSummary) {
    auto once = [](std::uint64_t seed) {
        // A new folder for each call. In a shared one the second call would be a later launch,
        // with stored progress and a different opening, and the summaries would differ.
        TempDir dir{"contrail-app"};
        AppOptions o;
        o.player = "autopilot";
        o.seconds = 30;
        o.seed = seed;
        o.dataDir = dir.path().string();
        auto s = summaryOf(run(o));
        // Real elapsed time varies between runs, so it is dropped. Everything else is compared as
        // text, down to the last digit.
        s.erase("wallSeconds");
        return s.dump();
    };
    EXPECT_EQ(once(11), once(11));
}

TEST(Players, TheSummaryCountsLivesByCauseAndTheFramesChecked) {
    TempDir dir{"contrail-app"};
    AppOptions o;
    o.player = "idle";  // it never steers: it crashes, revives and restarts
    o.seconds = 120;
    o.seed = 1;
    o.dataDir = dir.path().string();
    auto s = summaryOf(run(o));
    EXPECT_EQ(s["player"], "idle");
    EXPECT_EQ(s["frames"], 7200);
    int lost = 0;
    for (const char* cause : {"hurdle", "collision", "enemyFire", "giantShip", "other"}) {
        // Checked first because `[]` on a missing key would insert a null, and `get<int>` would
        // then throw instead of naming the cause.
        ASSERT_TRUE(s["crashes"].contains(cause)) << cause;
        lost += s["crashes"][cause].get<int>();
    }
    EXPECT_EQ(s["crashes"]["other"], 0) << "every life lost has a known cause";
    EXPECT_GT(lost, 0);
    // The causes must add up to the total, so a life counted twice or under no cause shows as a
    // mismatch.
    EXPECT_EQ(s["livesLost"], lost);
    const std::set<std::string> endings{"none",   "time",      "left",      "fuel",
                                        "hurdle", "collision", "enemyFire", "giantShip"};
    EXPECT_TRUE(endings.count(s["ended"].get<std::string>())) << s["ended"];
    // Violations are counted, and the first one is told with its player, seed and frame.
    ASSERT_TRUE(s["violations"].is_number());
    // A violation doesn't fail this test; only the way it is reported is checked.
    if (s["violations"].get<int>() > 0) {
        EXPECT_EQ(s["firstViolation"].get<std::string>().rfind("idle seed 1, frame ", 0), 0u);
    }
    EXPECT_EQ(s["digest"].get<std::string>().size(), 16u);
}

TEST(Screenshot, FlightShowsTheHudBarsAndThePlane) {
    TempDir dir{"contrail-app"};
    AppOptions o;
    o.player = "autopilot";
    o.seed = 3;
    o.dataDir = dir.path().string();
    o.screenshot = (dir / "flight.png").string();
    o.screenshotAt = 12;
    run(o);
    SDL_Surface* raw = IMG_Load(o.screenshot.c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    // RGBA32 puts the bytes in memory as red, green, blue, alpha on any byte order, which is what
    // `pixel` relies on.
    SDL_Surface* img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    // Fatal, because the fixed coordinates below would read outside a smaller picture.
    ASSERT_EQ(img->w, 1280);
    ASSERT_EQ(img->h, 720);
    auto pixel = [&](int x, int y) {
        // Rows are `pitch` bytes apart, which may be more than four times the width. With a pitch
        // of 5120, pixel (10, 2) starts at byte 2 * 5120 + 40 = 10280.
        auto* p = static_cast<Uint8*>(img->pixels) + y * img->pitch + x * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    auto isSky = [](std::array<int, 3> c) { return test::looksLikeSky(c[0], c[1], c[2]); };
    auto notSky = [&](SDL_Rect r) {
        int n = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) n += !isSky(pixel(x, y));
        // The share of the rectangle that isn't sky; the cast avoids integer division. The fuel
        // bar covers 260 * 22 = 5720 pixels, so more than 5434 of them must differ from sky.
        return static_cast<double>(n) / (r.w * r.h);
    };
    EXPECT_GT(notSky({108, 16, 260, 22}), 0.95) << "fuel bar";
    EXPECT_GT(notSky({440, 14, 400, 14}), 0.95) << "distance bar";
    EXPECT_LT(notSky({200, 110, 880, 60}), 0.05) << "open sky above the horizon";
    // The plane: white body and blue wings in the middle of the lower half.
    int planePixels = 0;
    for (int y = 360; y < 520; ++y)
        for (int x = 500; x < 780; ++x) {
            auto c = pixel(x, y);
            // Blue needs red below 90 and white needs it above 200, so a pixel counts once at
            // most. (60, 120, 220) counts as wing, while a paler (120, 180, 230) counts as
            // neither. The 800 asked for is under 2% of the 280 by 160 area.
            planePixels += (c[2] > 180 && c[0] < 90) || (c[0] > 200 && c[1] > 200 && c[2] > 200);
        }
    EXPECT_GT(planePixels, 800);
    SDL_FreeSurface(img);
}

// --plot: the session's runs drawn as the STATS panel draws them, after the session.
TEST(Plot, AScriptedSessionsRunsAreDrawnAsBarsAfterIt) {
    TempDir dir{"contrail-app"};
    AppOptions o;
    o.player = "autopilot";
    o.seed = 4;
    o.seconds = 400;
    o.dataDir = dir.path().string();
    o.plot = (dir / "runs.png").string();
    int rc = -1;
    nlohmann::json s = summaryOf(run(o, &rc));
    EXPECT_EQ(rc, 0);
    ASSERT_GE(s["runs"].get<int>(), 2);
    SDL_Surface* raw = IMG_Load(o.plot.c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    SDL_Surface* img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    ASSERT_EQ(img->w, 1280);
    // A column of the chart holds a bar when some pixel of it, just above the chart's floor,
    // is far brighter than the chart's dark ground.
    auto bright = [&](int x, int y) {
        auto* p = static_cast<Uint8*>(img->pixels) + y * img->pitch + x * 4;
        return p[0] + p[1] + p[2] > 300;
    };
    int bars = 0;
    bool inBar = false;
    for (int x = 200; x < 1100; ++x) {
        bool b = bright(x, 375);
        bars += b && !inBar;
        inBar = b;
    }
    SDL_FreeSurface(img);
    // Every run ended or left is one bar; the run flying at the end is left when it stops.
    EXPECT_GE(bars, s["runs"].get<int>());
    EXPECT_LE(bars, s["runs"].get<int>() + 1);

    o.plot = (dir / "no-such-folder" / "runs.png").string();
    testing::internal::CaptureStderr();
    run(o, &rc);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 1);
    EXPECT_NE(err.find("could not be written"), std::string::npos) << err;
}

}  // namespace
}  // namespace contrail
