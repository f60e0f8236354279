// Fuzzes opening an arbitrary file as the preference store. Whatever the file holds, the store
// opens: from the file, or fresh with the file moved aside byte for byte. A store that says it
// saves gives back what is written to it after a reopen; one that does not leaves the file as it
// was.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/engine/log.h"
#include "platform/services/preferences.h"
#include "store_fuzzing.h"

using namespace contrail;
namespace fs = std::filesystem;

namespace {

// A folder of its own in memory (tmpfs where there is one), so that the syncs cost nothing.
using fuzzing::fail;

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The file a damaged store was moved to, or empty.
fs::path movedAside(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("preferences.db.corrupt-", 0) == 0 && name.find("-wal") == name.npos)
            return entry.path();
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path folder = fuzzing::scratchFolder("contrail-prefs-fuzz");
    const fs::path file = folder / PreferenceStore::kFileName;
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary) << bytes;

    {
        auto store = PreferenceStore::open(file);
        fs::path aside = movedAside(folder);
        if (!aside.empty() && readBytes(aside) != bytes) fail("the damaged file was changed");
        if (!store->saveState().saving()) {
            store.reset();
            if (readBytes(file) != bytes) fail("a store that does not save changed its file");
            return 0;
        }
        // Whatever it read, it must keep and give back what the game writes now.
        store->setInt("Coins", 1234);
        store->setString("Falcon", "Unlocked");
        store->setFloat("BestScore", 2.5f);
    }
    LogCapture log;
    auto store = PreferenceStore::open(file);
    if (!store->saveState().saving()) fail("a store written a moment ago does not save", &log);
    if (log.count(LogLevel::Warning) != 0 || log.count(LogLevel::Error) != 0)
        fail("a store written a moment ago did not open cleanly", &log);
    if (store->getInt("Coins") != 1234 || store->getString("Falcon") != "Unlocked" ||
        store->getFloat("BestScore") != 2.5f)
        fail("what was written did not come back");
    return 0;
}
