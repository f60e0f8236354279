// Fuzzes the layouts a store's tables may be found in (a newer build's, another program's) and
// the values in them. The input picks a table layout and a marker table, then gives rows: keys,
// kinds, and values of every SQLite type. Whatever they are, the store opens; a store table
// whose key and value columns are there by name is read, never moved aside; a whole number
// stored under the integer kind reads back as it was; and the store, written to and opened
// again, opens cleanly, reads every value as it did and gives back what was written.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/services/preferences.h"
#include "store_fuzzing.h"

using namespace contrail;
namespace fs = std::filesystem;

namespace {

struct Layout {
    const char* create;
    const char* insert;  // ?1 key, ?2 kind, ?3 value
    bool readable;       // key and value columns there by name
};

const Layout kLayouts[] = {
    {"CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) "
     "WITHOUT ROWID",
     "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)", true},
    {"CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value, more) "
     "WITHOUT ROWID",
     "INSERT INTO prefs (key, kind, value, more) VALUES (?1, ?2, ?3, ?2)", true},
    {"CREATE TABLE prefs (value, kind, key TEXT PRIMARY KEY) WITHOUT ROWID",
     "INSERT INTO prefs (value, kind, key) VALUES (?3, ?2, ?1)", true},
    {"CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)",
     "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)", true},
    {"CREATE TABLE prefs (key, kind, value)",
     "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)", true},
    {"CREATE TABLE prefs (Key TEXT, VALUE)", "INSERT INTO prefs (Key, VALUE) VALUES (?1, ?3)",
     true},
    {"CREATE TABLE prefs (\"key\" BLOB, \"kind\" TEXT, \"value\" TEXT, PRIMARY KEY (kind, key))",
     "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)", true},
    {"CREATE TABLE prefs (name TEXT, data)", "INSERT INTO prefs (name, data) VALUES (?1, ?3)",
     false},
    {"CREATE TABLE prefs (key TEXT)", "INSERT INTO prefs (key) VALUES (?1)", false},
};
const char* const kMarkers[] = {
    "",
    "CREATE TABLE wal_marker (id INTEGER PRIMARY KEY, n INTEGER NOT NULL);"
    "INSERT INTO wal_marker VALUES (1, 0)",
    "CREATE TABLE wal_marker (note TEXT); INSERT INTO wal_marker VALUES ('theirs')",
    "CREATE TABLE wal_marker (id TEXT PRIMARY KEY, n) WITHOUT ROWID",
};

using fuzzing::fail;

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    std::string text(size_t most) {
        size_t n = byte() % (most + 1);
        std::string out;
        while (n-- && more()) out += static_cast<char>(byte());
        return out;
    }
    std::int64_t number() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = v << 8 | byte();
        return static_cast<std::int64_t>(v);
    }
};

// Equal, a float by its bits (a NaN is the NaN it was).
bool same(const std::optional<std::variant<int, float, std::string>>& a,
          const std::optional<std::variant<int, float, std::string>>& b) {
    if (!a || !b) return !a && !b;
    if (a->index() != b->index()) return false;
    if (auto* f = std::get_if<float>(&*a)) {
        float g = std::get<float>(*b);
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): a NaN read back is the same bits
        return std::memcmp(f, &g, sizeof g) == 0;
    }
    return *a == *b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path folder = fuzzing::scratchFolder("contrail-layout-fuzz");
    const fs::path file = folder / PreferenceStore::kFileName;
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    Input in{data, size};
    const Layout& layout = kLayouts[in.byte() % std::size(kLayouts)];
    const char* marker = kMarkers[in.byte() % std::size(kMarkers)];

    // The whole numbers stored under the integer kind, by key, in a table where keys are one
    // row each: these read back as they were.
    std::map<std::string, std::int64_t> wholes;
    std::map<std::string, int> rowsOfKey;
    {
        sqlite3* db = nullptr;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) abort();
        if (sqlite3_exec(db, layout.create, nullptr, nullptr, nullptr) != SQLITE_OK) abort();
        if (*marker && sqlite3_exec(db, marker, nullptr, nullptr, nullptr) != SQLITE_OK) abort();
        sqlite3_stmt* insert = nullptr;
        if (sqlite3_prepare_v2(db, layout.insert, -1, &insert, nullptr) != SQLITE_OK) abort();
        for (int row = 0; row < 32 && in.more(); ++row) {
            std::string key = in.text(12);
            int kind = in.byte() % 5;  // 3 and 4: kinds no build writes
            int type = in.byte() % 5;
            sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 2, kind);
            std::int64_t whole = 0;
            switch (type) {
                case 0:
                    sqlite3_bind_null(insert, 3);
                    break;
                case 1:
                    whole = in.byte() & 1 ? in.number() : static_cast<int8_t>(in.byte());
                    sqlite3_bind_int64(insert, 3, whole);
                    break;
                case 2: {
                    std::int64_t bits = in.number();
                    double d = 0;
                    std::memcpy(&d, &bits, sizeof d);
                    sqlite3_bind_double(insert, 3, d);
                    break;
                }
                case 3: {
                    std::string t = in.text(20);
                    sqlite3_bind_text(insert, 3, t.data(), static_cast<int>(t.size()),
                                      SQLITE_TRANSIENT);
                    break;
                }
                default: {
                    std::string b = in.text(20);
                    sqlite3_bind_blob(insert, 3, b.data(), static_cast<int>(b.size()),
                                      SQLITE_TRANSIENT);
                    break;
                }
            }
            if (sqlite3_step(insert) == SQLITE_DONE) {
                ++rowsOfKey[key];
                bool kindColumn = std::string(layout.insert).find("kind") != std::string::npos;
                if (type == 1 && (kind == 0 || kind >= 3 || !kindColumn) && whole >= INT32_MIN &&
                    whole <= INT32_MAX)
                    wholes[key] = whole;
                else
                    wholes.erase(key);
            }
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }

    std::map<std::string, std::optional<std::variant<int, float, std::string>>> first;
    {
        LogCapture log;
        auto store = PreferenceStore::open(file);
        if (!store->saveState().saving()) fail("a store of any layout does not save", &log);
        bool movedAside = log.count(LogLevel::Warning, "moved it to") != 0;
        if (layout.readable && movedAside) fail("a readable layout was moved aside", &log);
        if (!layout.readable && !movedAside) fail("a layout without key and value was kept", &log);
        if (log.count(LogLevel::Error) != 0) fail("an error opening a store", &log);
        if (layout.readable)
            for (const auto& [key, whole] : wholes)
                if (rowsOfKey[key] == 1 && store->getInt(key, -1) != whole)
                    fail("a whole number under the integer kind did not read back", &log);
        for (const auto& [key, rows] : rowsOfKey) first[key] = store->stored(key);
        store->setInt("Coins", 1234);
        store->setString("Falcon", "Unlocked");
    }
    LogCapture log;
    auto store = PreferenceStore::open(file);
    if (!store->saveState().saving()) fail("a store written a moment ago does not save", &log);
    if (log.count(LogLevel::Warning) != 0 || log.count(LogLevel::Error) != 0)
        fail("a store written a moment ago did not open cleanly", &log);
    if (store->getInt("Coins") != 1234 || store->getString("Falcon") != "Unlocked")
        fail("what was written did not come back", &log);
    for (const auto& [key, value] : first) {
        if (key == "Coins" || key == "Falcon") continue;
        if (!same(store->stored(key), value)) fail("a value read at the first open changed", &log);
    }
    return 0;
}
