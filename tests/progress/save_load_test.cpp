// The save file: creation, the hash check and its reset, files that are edited, reordered,
// extended or broken, and the hash itself.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/services/files.h"
#include "progress/tavo_save_load.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using nlohmann::ordered_json;
using test::TestWorld;
namespace fs = std::filesystem;

const char* const kCreated = "New Game Creation Successful --> ";
const char* const kLoaded = "Game Load Successful --> ";
const char* const kReset = "Save file modification detected, Resetting your progress !";

// Replaces `SaveData::Instance` as a side effect, since `SaveObjectJSON` writes out the current
// record. A test that calls this, or `validFile`, must set its own record afterwards.
std::string hashOf(bool ads, int level, int coins) {
    SaveData::Instance = std::make_shared<SaveData>(ads, level, coins);
    return Tavo_SaveLoad::HashGenerator(Tavo_SaveLoad::SaveObjectJSON());
}

// A save file as the game writes it, for these values.
ordered_json validFile(bool ads, int level, int coins) {
    // `ordered_json` keeps members in the order they are added, which has to match the order in
    // which the game writes them.
    ordered_json doc;
    doc["RemoveAds"] = ads;
    doc["Level"] = level;
    doc["Coins"] = coins;
    doc["hashOfSaveData"] = hashOf(ads, level, coins);
    return doc;
}

// `Loaded` means the file is accepted and left as it is, `Reset` that it is replaced by one with
// the default values after a warning, and `Untouched` that it cannot be read, which logs an error
// and leaves both the file and the default record alone.
struct Expect {
    enum Outcome { Loaded, Reset, Untouched } outcome;
    SaveData record;  // SaveData::Instance after the load
};

struct Case {
    const char* name;
    // A function, so that the text is made inside the loop, after the case's own `TestWorld`
    // exists.
    std::function<std::string()> fileText;  // what is on disk before the load
    Expect expect;
};

TEST(SaveLoad, LoadingSaveFiles) {
    const SaveData defaults;
    const SaveData earned(true, 7, 250);
    const std::vector<Case> cases = {
        {"as written", [] { return validFile(true, 7, 250).dump(4); }, {Expect::Loaded, earned}},
        {"Coins edited without a new hash",
         [] {
             // The hash still belongs to 0 coins while the record read from the file has 100, so
             // the two no longer agree.
             auto doc = validFile(false, 1, 0);
             doc["Coins"] = 100;
             return doc.dump(4);
         },
         {Expect::Reset, defaults}},
        {"Level edited",
         [] {
             auto doc = validFile(true, 7, 250);
             doc["Level"] = 8;
             return doc.dump(4);
         },
         {Expect::Reset, defaults}},
        {"hash deleted",
         [] {
             auto doc = validFile(true, 7, 250);
             doc.erase("hashOfSaveData");
             return doc.dump(4);
         },
         {Expect::Reset, defaults}},
        {"hash empty",
         [] {
             // The values equal the defaults, so the record alone could not show a reset; the
             // warning and the rewritten hash do. An empty hash must not pass as "nothing to
             // check".
             auto doc = validFile(false, 1, 0);
             doc["hashOfSaveData"] = "";
             return doc.dump(4);
         },
         {Expect::Reset, defaults}},
        {"hash in capitals",
         [] {
             auto doc = validFile(true, 7, 250);
             std::string hash = doc["hashOfSaveData"];
             // The same digest in other letters: the comparison is exact, and only lower case is
             // accepted.
             for (char& c : hash) c = static_cast<char>(std::toupper(c));
             doc["hashOfSaveData"] = hash;
             return doc.dump(4);
         },
         {Expect::Reset, defaults}},
        {"members reordered, other whitespace",
         [] {
             // The hash is taken over the record's own JSON, not over the text of the file, so the
             // order of members and the whitespace have no influence on it.
             auto doc = validFile(true, 7, 250);
             ordered_json reordered;
             for (const char* key : {"hashOfSaveData", "Coins", "RemoveAds", "Level"})
                 reordered[key] = doc[key];
             return reordered.dump() + "\r\n\t ";
         },
         {Expect::Loaded, earned}},
        {"extra member",
         [] {
             auto doc = validFile(true, 7, 250);
             doc["Cheats"] = {1, 2, 3};
             return doc.dump(2);
         },
         {Expect::Loaded, earned}},
        // A member of the wrong type counts as absent; the hash then decides.
        {"Coins of the wrong type, hash of other coins",
         [] {
             // Coins falls back to 0, but the hash was made for 250, so the check fails.
             auto doc = validFile(false, 1, 250);
             doc["Coins"] = "many";
             return doc.dump(4);
         },
         {Expect::Reset, defaults}},
        {"Coins of the wrong type, hash of the defaults",
         [] {
             // Here the fallback of 0 is just what the hash was made for, so the file loads
             // without a warning and keeps its odd member.
             auto doc = validFile(false, 1, 0);
             doc["Coins"] = "many";
             return doc.dump(4);
         },
         {Expect::Loaded, defaults}},
        {"values out of range or fractional",
         [] {
             auto doc = validFile(false, 1, 0);
             // 2^32 does not fit a 32-bit int, 1.5 is not a whole number and 1 is not a boolean.
             // The record ends up with 0, 1 and false, the values under the hash, so the load
             // succeeds.
             doc["Coins"] = 4294967296LL;
             doc["Level"] = 1.5;
             doc["RemoveAds"] = 1;
             return doc.dump(4);
         },
         {Expect::Loaded, defaults}},
        {"not JSON",
         [] { return std::string("{\"Coins\": 100, oops"); },
         {Expect::Untouched, defaults}},
        {"empty file", [] { return std::string(); }, {Expect::Untouched, defaults}},
        // A save file is a few lines; one over 64 KB is not read at all.
        {"valid, padded to 64 KB",
         [] {
             std::string text = validFile(true, 7, 250).dump(4);
             // Trailing spaces are valid JSON, so only the size is tested: exactly 65536 bytes
             // here is still read, and one more in the next case is not.
             return text + std::string(64 * 1024 - text.size(), ' ');
         },
         {Expect::Loaded, earned}},
        {"valid, a byte over 64 KB",
         [] {
             std::string text = validFile(true, 7, 250).dump(4);
             return text + std::string(64 * 1024 + 1 - text.size(), ' ');
         },
         {Expect::Untouched, defaults}},
        {"not an object",
         [] { return std::string("[true, 1, 0]"); },
         {Expect::Untouched, defaults}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        const std::string path = (world.dataDir() / "SavedGame.json").string();
        const std::string text = c.fileText();
        ASSERT_TRUE(files::writeTextAtomic(path, text));
        // Drops whatever was logged during the setup, so the counts below belong to the load
        // alone.
        world.log().clear();

        // Needed after `fileText`, which leaves its own values in the record. Without a fresh one,
        // a load that read nothing could still show the expected 7 and 250.
        SaveData::Instance = std::make_shared<SaveData>();
        Tavo_SaveLoad::LoadProgress();

        // The record is compared before the switch, because `validFile` in the `Reset` branch
        // replaces it.
        EXPECT_EQ(SaveData::Instance->RemoveAds, c.expect.record.RemoveAds);
        EXPECT_EQ(SaveData::Instance->Level, c.expect.record.Level);
        EXPECT_EQ(SaveData::Instance->Coins, c.expect.record.Coins);
        const auto onDisk = files::readText(path);
        ASSERT_TRUE(onDisk);
        auto& log = world.log();
        switch (c.expect.outcome) {
            case Expect::Loaded:
                EXPECT_EQ(log.count(LogLevel::Warning), 0);
                EXPECT_EQ(log.count(LogLevel::Info, kLoaded + path), 1);
                EXPECT_EQ(*onDisk, text);
                break;
            case Expect::Reset: {
                EXPECT_EQ(log.count(LogLevel::Warning, kReset), 1);
                int warning = log.find(kReset);
                EXPECT_GT(log.find(kLoaded + path), warning);  // the warning, then success
                auto doc = ordered_json::parse(*onDisk);
                // The file must hold the defaults with a matching hash, or the next launch would
                // reset it again.
                EXPECT_EQ(doc, validFile(false, 1, 0));
                break;
            }
            case Expect::Untouched:
                EXPECT_EQ(log.count(LogLevel::Error, path), 1);
                EXPECT_FALSE(log.contains(kLoaded));
                EXPECT_FALSE(log.contains(kReset));
                EXPECT_EQ(*onDisk, text);
                break;
        }
        // Covers every outcome: an unreadable file logs one error and no more, and a reset is a
        // warning, not an error.
        EXPECT_EQ(log.count(LogLevel::Error), c.expect.outcome == Expect::Untouched ? 1 : 0);
    }
}

TEST(SaveLoad, FirstLaunchCreatesTheFileAndReloadKeepsIt) {
    TestWorld world;
    const std::string path = (world.dataDir() / "SavedGame.json").string();
    SaveData::Instance = std::make_shared<SaveData>();
    Tavo_SaveLoad::LoadProgress();
    EXPECT_EQ(world.log().count(LogLevel::Info, kCreated + path), 1);

    auto text = files::readText(path);
    ASSERT_TRUE(text);
    auto doc = ordered_json::parse(*text);
    std::vector<std::string> members;
    // Collected in file order, so the comparison below fails on a moved member as well as on a
    // missing one.
    for (auto& [key, value] : doc.items()) members.push_back(key);
    EXPECT_EQ(members, (std::vector<std::string>{"RemoveAds", "Level", "Coins", "hashOfSaveData"}));
    EXPECT_EQ(doc["RemoveAds"], false);
    EXPECT_EQ(doc["Level"], 1);
    EXPECT_EQ(doc["Coins"], 0);
    const std::string hash = doc["hashOfSaveData"];
    EXPECT_EQ(hash.size(), 64u);
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos) << hash;
    EXPECT_EQ(SaveData::Instance->hashOfSaveData, hash);
    EXPECT_NE(text->find("\n    \"Level\": 1"), std::string::npos) << "indented";

    world.log().clear();
    // A new record without a hash, so that the second load has to take everything from the file.
    SaveData::Instance = std::make_shared<SaveData>();
    Tavo_SaveLoad::LoadProgress();
    EXPECT_EQ(world.log().count(LogLevel::Info, kLoaded + path), 1);
    EXPECT_EQ(world.log().count(LogLevel::Warning), 0);
    EXPECT_EQ(files::readText(path), text);
}

TEST(SaveLoad, ExtraMemberIsDroppedOnTheNextWrite) {
    TestWorld world;
    const fs::path path = world.dataDir() / "SavedGame.json";
    auto doc = validFile(true, 3, 40);
    doc["Cheats"] = true;
    ASSERT_TRUE(files::writeTextAtomic(path, doc.dump(4)));
    SaveData::Instance = std::make_shared<SaveData>();
    Tavo_SaveLoad::LoadProgress();
    // Saving writes the record and not the document that was read, so a member that the record has
    // no field for is lost here.
    Tavo_SaveLoad::SaveProgress();
    auto written = ordered_json::parse(*files::readText(path));
    EXPECT_FALSE(written.contains("Cheats"));
    EXPECT_EQ(written, validFile(true, 3, 40));
}

TEST(SaveLoad, HashCoversTheValuesOnly) {
    TestWorld world;
    SaveData::Instance = std::make_shared<SaveData>(true, 2, 30);
    // Taken before the save, while the record has no hash yet; the same text must come out again
    // once it has one.
    const std::string json = Tavo_SaveLoad::SaveObjectJSON();
    Tavo_SaveLoad::SaveProgress();
    EXPECT_EQ(SaveData::Instance->hashOfSaveData, Tavo_SaveLoad::HashGenerator(json));
    // The stored hash is not part of what is hashed.
    EXPECT_EQ(Tavo_SaveLoad::SaveObjectJSON(), json);
    SaveData copy = Tavo_SaveLoad::SaveObjectCreator();
    EXPECT_EQ(copy, SaveData(true, 2, 30));
    EXPECT_FALSE(copy.hashOfSaveData);
    // Each value changes it.
    EXPECT_NE(hashOf(false, 2, 30), hashOf(true, 2, 30));
    EXPECT_NE(hashOf(true, 3, 30), hashOf(true, 2, 30));
    EXPECT_NE(hashOf(true, 2, 31), hashOf(true, 2, 30));
}

// Fixed digests pin the algorithm itself, since the other tests make their hashes with the same
// function they check. The plane sign takes three bytes in UTF-8, so its case fails if anything
// but those bytes is hashed.
TEST(SaveLoad, HashGeneratorGivesTheSha256OfTheUtf8Bytes) {
    struct Case {
        std::string text;
        const char* digest;
    };
    for (const Case& c : {
             Case{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
             Case{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
             Case{"✈ Contrail", "6d89f1f2b63340d46a11997c69b89b9da534e505ba1fd1f85989d023e89e0565"},
         }) {
        EXPECT_EQ(Tavo_SaveLoad::HashGenerator(c.text), c.digest) << c.text;
    }
}

TEST(SaveLoad, DeleteProgressAndAMissingRecordAreSafe) {
    TestWorld world;
    const fs::path path = world.dataDir() / "SavedGame.json";
    Tavo_SaveLoad::DeleteProgress();  // nothing there: nothing happens
    SaveData::Instance = std::make_shared<SaveData>();
    Tavo_SaveLoad::SaveProgress();
    EXPECT_TRUE(fs::exists(path));
    Tavo_SaveLoad::DeleteProgress();
    EXPECT_FALSE(fs::exists(path));

    // With no record at all, loading and saving log one error each and create no file. The total
    // of 2 also shows that the deletes above, the one without a file included, logged none.
    SaveData::Instance.reset();
    Tavo_SaveLoad::LoadProgress();
    Tavo_SaveLoad::SaveProgress();
    EXPECT_EQ(world.errors(), 2);
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace contrail
