// The save notice on the real screens: it tells the player while progress is not saved, on
// every screen, and goes once commits go in again.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/gameplay_scene.h"
#include "content/link_notice.h"
#include "content/menu_scenes.h"
#include "content/save_notice.h"
#include "content/scenes.h"
#include "platform/sdk/simulated_sdk.h"
#include "platform/services/device.h"
#include "platform/services/preferences.h"
#include "platform/ui/text.h"
#include "support/small_disk.h"
#include "support/test_world.h"

namespace contrail {
namespace {

// Drives the real menu and gameplay scenes through simulated frames and reads back the text a
// notice shows on screen. The fixture puts a disk of adjustable size under the world's store, so a
// test can make commits fail and later succeed. SetUp adds the simulated SDKs and registers the
// scenes, which has to happen before a test loads one by name. A separate table test checks the
// wording for each save state without any scene.
struct SaveNoticeTest : ::testing::Test {
    test::SmallDisk disk{1 << 30};  // before the world, whose store it then holds
    test::TestWorld world;
    void SetUp() override {
        world.engine().addSystem(std::make_unique<sdk::SimulatedSdks>());
        registerScenes(world.engine().registry());
    }
    // The notice's words, or "(hidden)".
    std::string shown() {
        // The root is looked up by name and its first child is the box that gets shown or hidden,
        // so "(none)" means the scene has no notice at all, while "(hidden)" means it is there but
        // inactive.
        Ref<SceneObject> root = world.scene().find("SaveNotice");
        if (!root) return "(none)";
        SceneObject& box = root->child(0);
        if (!box.activeInHierarchy()) return "(hidden)";
        return box.child(0).getComponent<Text>()->text;
    }
};

TEST_F(SaveNoticeTest, ShowsWhileTheDiskIsFullOnEveryScreenAndGoesWhenCommitsGoIn) {
    world.engine().loadSceneNow(kMainMenuScene);
    world.step();
    EXPECT_EQ(shown(), "(hidden)");
    // The disk has to be full before the value is set, so that the commit of this very value is
    // the one that fails.
    disk.fillForGood();
    Preferences::setInt("Coins", 40);
    world.step(2);  // the commit at the end of one frame, the notice in the next
    EXPECT_EQ(shown(), "Progress cannot be saved: the disk is full");
    world.engine().loadSceneNow(kGamePlayScene);
    world.step();
    EXPECT_EQ(shown(), "Progress cannot be saved: the disk is full");
    // No new value is set once there is room again, so the notice can go only if the held-back
    // commit is tried again by itself.
    disk.setCapacity(1 << 30);
    world.step(2);
    EXPECT_EQ(shown(), "(hidden)");
    EXPECT_EQ(Preferences::getInt("Coins"), 40);
}

// A link that cannot be opened says so on the screen for a few seconds, on every screen.
TEST_F(SaveNoticeTest, ALinkThatCannotBeOpenedIsToldOnTheScreen) {
    auto linkShown = [&]() -> std::string {
        Ref<SceneObject> root = world.scene().find("LinkNotice");
        if (!root) return "(none)";
        SceneObject& box = root->child(0);
        if (!box.activeInHierarchy()) return "(hidden)";
        return box.child(0).getComponent<Text>()->text;
    };
    Device::setHeadless(false);
    // A spawner that returns false stands for a link program that does not start, and keeps the
    // test from launching a real one.
    Device::setSpawner([](const std::vector<std::string>&) { return false; });
    for (const char* scene : {kMainMenuScene, kGamePlayScene}) {
        SCOPED_TRACE(scene);
        world.engine().loadSceneNow(scene);
        world.step();
        EXPECT_EQ(linkShown(), "(hidden)");
        EXPECT_FALSE(Device::openUrl("https://example.com/more"));
        world.step();
        EXPECT_EQ(linkShown(),
                  "Could not open https://example.com/more: no program to open links with "
                  "(xdg-open) was found");
        EXPECT_EQ(world.log().count(LogLevel::Warning, "Could not open https://example.com/more"),
                  1);
        world.step(LinkNotice::kShownFrames);
        EXPECT_EQ(linkShown(), "(hidden)");
        // The count above is per scene: without clearing, the second scene's warning would make it
        // 2.
        world.log().clear();
    }
}

TEST(SaveNoticeWords, NameWhatIsInTheWay) {
    struct Case {
        SaveState state;
        const char* words;
    };
    // The path appears in the words only where it helps: a full disk or a failed write leaves it
    // out, and the third field, where given, ends up in brackets.
    const Case cases[] = {
        {{SaveState::Saving, ""}, ""},
        {{SaveState::DiskFull, "/data"}, "Progress cannot be saved: the disk is full"},
        {{SaveState::WriteFailed, "/data/preferences.db"},
         "Progress cannot be saved: writing to the disk fails"},
        {{SaveState::ReadOnly, "/data/preferences.db-shm"},
         "Progress will not be saved: /data/preferences.db-shm cannot be written"},
        {{SaveState::AnotherInstance, "/data"},
         "Progress will not be saved: another copy of the game is using /data"},
        {{SaveState::NotOpened, "/data/preferences.db"},
         "Progress will not be saved: /data/preferences.db cannot be opened"},
        {{SaveState::NoLock, "/data", "instance.lock is not a file"},
         "Progress will not be saved: /data cannot be locked (instance.lock is not a file)"},
    };
    for (const Case& c : cases) EXPECT_EQ(saveNoticeText(c.state), c.words);
}

}  // namespace
}  // namespace contrail
