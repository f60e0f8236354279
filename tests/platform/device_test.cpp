// Device: which addresses open and how the opener is started, vibration, quitting, settings.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/device.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;
namespace fs = std::filesystem;

struct DeviceTest : ::testing::Test {
    TestWorld world;
    std::vector<std::vector<std::string>> spawned;
    // Sends opened addresses into "spawned" in place of a real process. Headless has to be off,
    // because a headless device never reaches the spawner. The callback holds the fixture's this
    // pointer, so it must not be called once the fixture is gone.
    void useFakeSpawner() {
        Device::setHeadless(false);
        Device::setSpawner([this](const std::vector<std::string>& argv) {
            spawned.push_back(argv);
            return true;
        });
    }
};

TEST_F(DeviceTest, OnlyHttpAndHttpsAddressesAreAccepted) {
    useFakeSpawner();
    // Beyond the scheme, which may be in either case, an address needs a host and may hold no
    // space or line break. It must also begin with the scheme itself, so a leading dash or space
    // is refused.
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/store/apps/details?id=com.contrail.game", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/x", true},
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"", false},
        {"https://", false},
        {"http:///no-host", false},
        {"https://exa mple.com", false},
        {"https://example.com/\nsecond-line", false},
        {"-https://example.com", false},
        {" https://example.com", false},
    };
    int accepted = 0;
    for (auto [url, ok] : cases) {
        EXPECT_EQ(Device::openUrl(url), ok) << url;
        // A bool adds one or zero. Of the 14 cases 3 are accepted, so the spawner must have run 3
        // times and the log must hold 11 refusals.
        accepted += ok;
    }
    ASSERT_EQ(static_cast<int>(spawned.size()), accepted);
    EXPECT_EQ(Device::openedUrls().size(), spawned.size());
    EXPECT_EQ(world.log().count(LogLevel::Warning, "Refused to open"),
              static_cast<int>(std::size(cases)) - accepted);
}

TEST_F(DeviceTest, TheOpenerGetsTheAddressAsOneArgumentNeverAShellLine) {
    useFakeSpawner();
    // Semicolon, dollar, backquote and bar all mean something to a shell. The address must reach
    // the argument list character for character.
    const std::string url = "https://example.com/?q=1;rm$(echo)-rf&x=`id`|cat";
    ASSERT_TRUE(Device::openUrl(url));
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", url}));
}

TEST_F(DeviceTest, HeadlessLogsAndRecordsButOpensNothing) {
    useFakeSpawner();
    // Switched on after the fake spawner is in place, so the empty list below shows that the
    // spawner was not called. The call still returns true and the address is still recorded.
    Device::setHeadless(true);
    EXPECT_TRUE(Device::openUrl("https://example.com/privacy"));
    EXPECT_TRUE(spawned.empty());
    EXPECT_EQ(Device::openedUrls(), std::vector<std::string>{"https://example.com/privacy"});
    EXPECT_TRUE(world.log().contains("https://example.com/privacy"));
}

// The real opener path: a stand-in `xdg-open` on PATH writes down the arguments it got. Had a
// shell seen the address, the command inside it would have made the marker file.
TEST_F(DeviceTest, TheDefaultSpawnerStartsTheOpenerWithoutAShell) {
    test::TempDir dir{"contrail-opener"};
    fs::path out = dir / "args", marker = dir / "pwned";
    {
        // The inner block closes the script before it is run. Linux refuses to execute a file that
        // is still open for writing.
        std::ofstream script(dir / "xdg-open");
        // The script writes the number of its arguments and the first one, a line each, to a
        // temporary name and then renames it. The final name therefore appears only once the
        // content is complete, and the wait below can go by its existence.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << out.string() << ".tmp\"\nmv \""
               << out.string() << ".tmp\" \"" << out.string() << "\"\n";
    }
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.path().string() + ":" + oldPath).c_str(), 1);

    Device::setHeadless(false);
    // ${IFS} takes the place of a space, since an address with a space would be refused before it
    // got to the opener. A shell would expand it and run touch on the marker.
    const std::string url = "https://example.com/?a=1;touch${IFS}" + marker.string() +
                            ";$(touch${IFS}" + marker.string() + ")";
    bool opened = Device::openUrl(url);
    // Put back before the first ASSERT, which would otherwise leave the test with the changed path
    // still set.
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(opened);
    // The opener runs in its own process and openUrl does not wait for it. The loop allows up to
    // 500 times 10 ms, five seconds, and leaves as soon as the file is there.
    for (int i = 0; i < 500 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(out)) << "the stand-in opener never ran";
    std::ifstream in(out);
    std::string count, arg;
    std::getline(in, count);
    std::getline(in, arg);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(arg, url);
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(DeviceTest, AMissingOpenerIsLoggedNotFatal) {
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // No spawner is set here, so the default one looks for xdg-open on a path that holds none.
    // This failure is known at once and makes openUrl itself return false.
    setenv("PATH", "/nonexistent-contrail-dir", 1);
    Device::setHeadless(false);
    bool opened = Device::openUrl("https://example.com");
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_FALSE(opened);
    EXPECT_EQ(world.log().count(LogLevel::Error, "xdg-open"), 1);
    // Taking the failures also empties the list, so the second call finds nothing.
    auto failures = Device::takeOpenFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].url, "https://example.com");
    EXPECT_NE(failures[0].why.find("xdg-open"), std::string::npos) << failures[0].why;
    EXPECT_TRUE(Device::takeOpenFailures().empty()) << "each failure is told once";
}

// An opener that starts but finds no browser answers later, from its own process: the failure
// waits for the game to take it. One that opens the address leaves nothing to tell. What either
// prints stays off the game's terminal.
TEST_F(DeviceTest, AnOpenerThatFindsNoBrowserIsToldLater) {
    test::TempDir dir{"contrail-opener"};
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.path().string() + ":" + oldPath).c_str(), 1);
    Device::setHeadless(false);
    // The exit codes and the reasons they must be turned into. Zero is success and has no reason.
    // In all three cases openUrl returns true, because the opener did start.
    for (auto [exitCode, why] :
         {std::pair{3, "no web browser was found"},
          std::pair{4, "the web browser could not be started"}, std::pair{0, ""}}) {
        SCOPED_TRACE(exitCode);
        {
            std::ofstream script(dir / "xdg-open");
            script << "#!/bin/sh\necho browser chatter\necho browser chatter >&2\nexit " << exitCode
                   << "\n";
        }
        fs::permissions(dir / "xdg-open", fs::perms::owner_all);
        // Capturing has to begin before the opener starts, or output it inherited from the game
        // would go to the terminal unseen.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        bool opened = Device::openUrl("https://example.com/more-games");
        std::vector<Device::OpenFailure> failures;
        // A failure is awaited for up to five seconds and ends the loop early. For exit code 0
        // there is nothing to wait for, so the loop watches for half a second that none turns up.
        for (int i = 0; i < (exitCode ? 500 : 50) && failures.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            failures = Device::takeOpenFailures();
        }
        // Both captures end before the first ASSERT, so that a failed check can print and the next
        // round can start capturing again.
        std::string printed = testing::internal::GetCapturedStdout();
        printed += testing::internal::GetCapturedStderr();
        ASSERT_TRUE(opened);
        EXPECT_EQ(printed.find("chatter"), std::string::npos) << "the opener's words are its own";
        if (exitCode == 0) {
            EXPECT_TRUE(failures.empty());
            continue;
        }
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].url, "https://example.com/more-games");
        EXPECT_EQ(failures[0].why, why);
    }
    setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(DeviceTest, VibrateCountsAndQuitAsksTheEngine) {
    Device::vibrate();
    Device::vibrate();
    EXPECT_EQ(Device::vibrationCount(), 2);
    EXPECT_FALSE(world.engine().quitRequested());
    // Quitting only leaves a request with the engine. Nothing stops here, and the test goes on to
    // read it.
    Device::quit();
    EXPECT_TRUE(world.engine().quitRequested());
}

TEST_F(DeviceTest, SettingsAndHeadlessResolution) {
    EXPECT_EQ(Device::platform(), Device::Platform::Other);
    EXPECT_EQ(Device::resolution().width, 1280);
    EXPECT_EQ(Device::resolution().height, 720);
    Device::setPackageId("com.example.plane");
    EXPECT_EQ(Device::packageId(), "com.example.plane");
}

// Device keeps its state in statics that outlive a world. The first world changes as many of them
// as it can, and the second must find the starting values.
TEST(DeviceReset, AProgramStartForgetsEverything) {
    {
        TestWorld world;
        Device::vibrate();
        Device::setPlatform(Device::Platform::Android);
        Device::setPackageId("x");
        Device::setHeadless(false);
        // A spawner that claims success lets the address be recorded without starting a process,
        // so there is something to forget.
        Device::setSpawner([](const std::vector<std::string>&) { return true; });
        Device::openUrl("https://example.com");
    }
    TestWorld world;
    EXPECT_EQ(Device::vibrationCount(), 0);
    EXPECT_TRUE(Device::openedUrls().empty());
    EXPECT_EQ(Device::platform(), Device::Platform::Other);
    EXPECT_EQ(Device::packageId(), "com.contrail.game");
    EXPECT_TRUE(Device::headless());
}

}  // namespace
}  // namespace contrail
