// Fuzzes the save-file loader with arbitrary file text, and checks that a load after a save
// gives back the record: whatever the loader ends with, saving it and loading again keeps it.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/engine/log.h"
#include "platform/services/data_folder.h"
#include "platform/services/files.h"
#include "progress/tavo_save_load.h"

using namespace contrail;

namespace {

// A folder of its own in memory (tmpfs where there is one), so that the syncs of the atomic
// writes cost nothing.
std::filesystem::path setUp() {
    Log::setEcho(false);
    std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::string pattern = (base / "contrail-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) abort();
    DataFolder::set(pattern);
    return std::filesystem::path(pattern) / "SavedGame.json";
}

[[noreturn]] void fail(const char* what) {
    fprintf(stderr, "property broken: %s\n", what);
    abort();
}

void checkSaveThenLoad(const SaveData& record) {
    SaveData::Instance = std::make_shared<SaveData>(record);
    Tavo_SaveLoad::SaveProgress();
    SaveData saved = *SaveData::Instance;
    LogCapture log;
    SaveData::Instance = std::make_shared<SaveData>();
    Tavo_SaveLoad::LoadProgress();
    if (log.count(LogLevel::Warning) != 0 || log.count(LogLevel::Error) != 0)
        fail("a file just saved did not load cleanly");
    if (!(*SaveData::Instance == saved)) fail("load after save changed the record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path file = setUp();
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Arbitrary text as the save file.
    if (!files::writeTextAtomic(file, text)) abort();
    LogCapture log;
    SaveData::Instance = std::make_shared<SaveData>();
    Tavo_SaveLoad::LoadProgress();
    if (log.count(LogLevel::Error) != 0) {
        // Unreadable or unparsable: the file stays exactly as it was.
        if (files::readText(file) != text) fail("a file that failed to load was changed");
    } else if (log.count(LogLevel::Warning) == 0 && files::readText(file) != text) {
        fail("a file that loaded without a reset was rewritten");
    }
    checkSaveThenLoad(*SaveData::Instance);

    // The first bytes as a record of their own, extreme values included.
    if (size >= 9) {
        SaveData record;
        record.RemoveAds = data[0] & 1;
        std::memcpy(&record.Level, data + 1, sizeof(int));
        std::memcpy(&record.Coins, data + 5, sizeof(int));
        checkSaveThenLoad(record);
    }
    return 0;
}
