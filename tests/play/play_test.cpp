// Long play-throughs of the real game from launch, by every scripted player, with the frame
// checks of app/play_checks.h on every frame. The short mode runs in scripts/check; the long
// mode (CONTRAIL_PLAY=long) plays 200 seeds of 30 game minutes each. CONTRAIL_PLAY_SEEDS=a-b
// and CONTRAIL_PLAY_SECONDS=S choose other seeds and lengths. A launch with violations is kept
// as a replay in play-replays/ beside where the tests run, and its violations name it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/play_session.h"
#include "app/players.h"
#include "platform/engine/log.h"
#include "platform/engine/shared_state.h"
#include "platform/services/data_folder.h"
#include "support/temp_dir.h"

namespace contrail {
namespace {

namespace fs = std::filesystem;

struct Mode {
    std::uint64_t firstSeed = 1, lastSeed = 5;
    double seconds = 300;
};

Mode mode() {
    Mode m;
    const char* play = std::getenv("CONTRAIL_PLAY");
    if (play && std::string(play) == "long") {
        m.lastSeed = 200;
        m.seconds = 1800;
    }
    if (const char* seeds = std::getenv("CONTRAIL_PLAY_SEEDS")) {
        std::string s = seeds;
        auto dash = s.find('-');
        m.firstSeed = std::stoull(s.substr(0, dash));
        m.lastSeed = dash == std::string::npos ? m.firstSeed : std::stoull(s.substr(dash + 1));
    }
    if (const char* seconds = std::getenv("CONTRAIL_PLAY_SECONDS")) m.seconds = std::stod(seconds);
    return m;
}

// One session on fresh saved progress, quiet unless CONTRAIL_TEST_LOG=1.
PlayResult play(const std::string& player, std::uint64_t seed, double seconds) {
    test::TempDir dir{"contrail-play"};
    bool echo = Log::echo();
    const char* show = std::getenv("CONTRAIL_TEST_LOG");
    Log::setEcho(show && *show == '1');
    PlayOptions o;
    o.player = player;
    o.seed = seed;
    o.seconds = seconds;
    o.dataDir = dir.path().string();
    // Kept where the tests run (build/ under ctest), for the violations that name them.
    o.replayDir = (fs::current_path() / "play-replays").string();
    PlayResult r = playSession(o);
    Log::setEcho(echo);
    DataFolder::clear();
    SharedState::resetAll();
    return r;
}

class PlayThrough : public ::testing::TestWithParam<std::string> {};

TEST_P(PlayThrough, EveryFrameOfEverySeedPassesTheChecks) {
    Mode m = mode();
    int failed = 0;
    int revives = 0;
    for (std::uint64_t seed = m.firstSeed; seed <= m.lastSeed; ++seed) {
        PlayResult r = play(GetParam(), seed, m.seconds);
        ASSERT_EQ(r.exitCode, 0);
        revives += r.summary.revives;
        EXPECT_EQ(r.summary.frames, std::lround(m.seconds * 60)) << "seed " << seed;
        if (r.summary.violations == 0) continue;
        ++failed;
        // The first violation of each kind, where it began.
        std::map<std::string, const Violation*> first;
        for (const Violation& v : r.violations) first.emplace(v.kind, &v);
        std::string report;
        for (const auto& [kind, v] : first) report += "\n  " + v->describe();
        ADD_FAILURE() << r.summary.violations << " violations; first of each kind:" << report;
    }
    std::cout << GetParam() << ": " << failed << " of " << (m.lastSeed - m.firstSeed + 1)
              << " seeds with violations, " << revives << " revives\n";
    // The idle and menu players press WATCH A VIDEO when the revive offer shows, so their runs
    // meet the revived plane too.
    if (GetParam() == "idle" || GetParam() == "menu") {
        EXPECT_GT(revives, 0);
    }
}

TEST_P(PlayThrough, TheSameSeedPlaysTheSameFrames) {
    Mode m = mode();
    double seconds = std::min(m.seconds, 120.0);
    PlayResult a = play(GetParam(), m.firstSeed, seconds);
    PlayResult b = play(GetParam(), m.firstSeed, seconds);
    ASSERT_EQ(a.digests.size(), static_cast<std::size_t>(seconds));
    ASSERT_EQ(a.digests.size(), b.digests.size());
    for (std::size_t i = 0; i < a.digests.size(); ++i)
        ASSERT_EQ(a.digests[i], b.digests[i]) << "the state differs at second " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Players, PlayThrough, ::testing::ValuesIn(playerNames()),
                         [](const auto& info) { return info.param; });

TEST(MenuPlayer, PressesEveryButtonItMeets) {
    PlayResult r = play("menu", 1, 300);
    std::string missed;
    for (const auto& m : r.missed) missed += "\n  " + m;
    EXPECT_TRUE(r.missed.empty()) << "seen and never pressed:" << missed;
    EXPECT_GE(r.summary.launches, 2) << "its QUIT starts the program again";
}

}  // namespace
}  // namespace contrail
