// The table of stored keys: every fixed key once, the absent values of a fresh store, typed
// reads through the table, values the game cannot use, and the keys built from plane and upgrade
// names.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>

#include "platform/engine/shared_state.h"
#include "platform/services/preference_database.h"
#include "platform/services/preferences.h"
#include "progress/stored_keys.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;

TEST(StoredKeys, FixedKeysAreDistinct) {
    auto keys = stored::fixedKeys();
    std::set<std::string_view> distinct(keys.begin(), keys.end());
    EXPECT_EQ(distinct.size(), keys.size());
    EXPECT_EQ(keys.size(), 38u);
    for (std::string_view key : {"Coins", "isConsentdFormOpened", "result_gdpr_sdk", "pause",
                                 "MusicVolume", "ReducedMotion"})
        EXPECT_TRUE(distinct.count(key)) << key;
}

TEST(StoredKeys, FreshStoreReadsTheAbsentValues) {
    TestWorld world;
    EXPECT_EQ(stored::Coins.get(), 0);
    EXPECT_EQ(stored::Player.get(), 0);
    EXPECT_EQ(stored::MaxValue.get(), 0.0f);
    EXPECT_EQ(stored::result_gdpr.get(0), 0);
    EXPECT_FALSE(stored::once.exists());
    const std::string falcon = stored::planeNameKey("Falcon");
    const TextPref plane{falcon};
    EXPECT_EQ(plane.get(), "");
    for (std::string_view key : stored::fixedKeys()) EXPECT_FALSE(Preferences::hasKey(key)) << key;
}

TEST(StoredKeys, TypedHandlesGoThroughTheStore) {
    TestWorld world;
    stored::Coins.set(500);
    stored::KilometersRecord.set(12.5f);
    stored::once.set(1);
    EXPECT_EQ(world.prefs().getInt("Coins"), 500);
    EXPECT_EQ(world.prefs().getFloat("KilometersRecord"), 12.5f);
    EXPECT_TRUE(stored::once.exists());
    // Written under another type, the key reads as its value where that converts exactly, else
    // as absent, through its typed handle.
    Preferences::setFloat("Player", 2.0f);
    EXPECT_EQ(stored::Player.get(3), 2);
    Preferences::setFloat("Player", 2.5f);
    EXPECT_EQ(stored::Player.get(3), 3);
    EXPECT_EQ(stored::Player.get(), 0);
}

// Nothing the game does with an infinity or a NaN ends well: such a float reads as never
// stored, with one warning a program run, and the key is left as it is.
TEST(StoredKeys, AFloatThatIsNotFiniteReadsAsNeverStored) {
    for (float bad :
         {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
          std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        TestWorld world;
        stored::BestScore.set(bad);
        stored::MaxValue.set(bad);
        EXPECT_EQ(stored::BestScore.get(), 0.0f);
        EXPECT_EQ(stored::BestScore.get(4.5f), 4.5f);
        EXPECT_TRUE(stored::BestScore.exists());
        const float kept = world.prefs().getFloat("BestScore");
        EXPECT_TRUE(std::isnan(bad) ? std::isnan(kept) : kept == bad) << kept;
        EXPECT_EQ(world.log().count(LogLevel::Warning, "\"BestScore\""), 1);
        EXPECT_EQ(stored::MaxValue.get(), 0.0f);
        EXPECT_EQ(world.log().count(LogLevel::Warning, "\"MaxValue\""), 1) << "its own warning";
        SharedState::resetAll();  // the next program run warns again
        EXPECT_EQ(stored::BestScore.get(), 0.0f);
        EXPECT_EQ(world.log().count(LogLevel::Warning, "\"BestScore\""), 2);
    }
}

TEST(StoredKeys, APlaneIndexThatNamesNoPlaneIsStoredAsPlaneZero) {
    TestWorld world;
    for (int bad : {-1, 3, INT_MAX}) {
        stored::Player.set(bad);
        EXPECT_EQ(stored::selectedPlane(3), 0);
        EXPECT_EQ(stored::Player.get(), 0);
    }
    EXPECT_EQ(world.log().count(LogLevel::Warning, "\"Player\""), 3);
    stored::Player.set(2);
    EXPECT_EQ(stored::selectedPlane(3), 2);
    EXPECT_EQ(world.log().count(LogLevel::Warning), 3);
}

// A coin balance below 0 is repaired to 0, said once, and the store as found is kept beside
// its file before the repair goes in.
TEST(StoredKeys, CoinsBelowZeroAreRepairedToZero) {
    for (int bad : {-1, -5000, INT_MIN}) {
        SCOPED_TRACE(bad);
        TestWorld world;
        stored::Coins.set(bad);
        world.prefs().commit();
        for (int read = 0; read < 3; ++read) EXPECT_EQ(stored::Coins.get(), 0);
        EXPECT_EQ(world.prefs().getInt("Coins"), 0);
        EXPECT_EQ(world.log().count(LogLevel::Warning, "\"Coins\""), 1);
        world.prefs().commit();
        const std::filesystem::path copy = world.prefs().file().string() + ".before-repair";
        EXPECT_TRUE(std::filesystem::exists(copy));
        std::vector<PreferenceRow> found;
        std::string why;
        ASSERT_TRUE(PreferenceDatabase::read(copy, found, why)) << why;
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].value, PreferenceValue(bad));
    }
    // A default below 0 for a balance never stored is the caller's, and stays.
    TestWorld world;
    EXPECT_EQ(stored::Coins.get(-3), -3);
    EXPECT_EQ(world.log().count(LogLevel::Warning), 0);
}

TEST(StoredKeys, BuiltKeys) {
    EXPECT_EQ(stored::planeNameKey("Falcon"), "Falcon");
    EXPECT_EQ(stored::upgradeLevelKey("Falcon", "Speed"), "FalconSpeedUpgradedLevel");
    EXPECT_EQ(stored::upgradeValueKey("Falcon", "Fuel"), "FalconFuelValue");
    EXPECT_EQ(stored::upgradeDefaultKey("Falcon", "Shield"), "FalconShield");
    // Built keys never land on a fixed key, nor on each other, for the upgrades there are.
    std::set<std::string> seen(stored::fixedKeys().begin(), stored::fixedKeys().end());
    for (const char* plane : {"Falcon", "Plane1", "Jet"}) {
        EXPECT_TRUE(seen.insert(stored::planeNameKey(plane)).second) << plane;
        for (const char* upgrade : {"Speed", "Fuel", "Fever", "Shield"}) {
            EXPECT_TRUE(seen.insert(stored::upgradeLevelKey(plane, upgrade)).second);
            EXPECT_TRUE(seen.insert(stored::upgradeValueKey(plane, upgrade)).second);
            EXPECT_TRUE(seen.insert(stored::upgradeDefaultKey(plane, upgrade)).second);
        }
    }
}

}  // namespace
}  // namespace contrail
