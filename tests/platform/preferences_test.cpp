// The preference store: read and write semantics, commits at the frame's end, persistence,
// a busy database, crash safety under SIGKILL and damaged files.
#include <gtest/gtest.h>

#include <functional>

#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <atomic>
#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/services/preferences.h"
#include "support/child_process.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;
namespace fs = std::filesystem;

// A temporary folder of its own, for tests that open stores by hand.
struct TempFolder : test::TempDir {
    TempFolder() : TempDir("contrail-prefs") {}
    fs::path file() const { return path() / "preferences.db"; }
};

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// What a second connection reads from the file: committed values only.
std::optional<std::string> readCommitted(const fs::path& file, const std::string& key) {
    sqlite3* db = nullptr;
    std::optional<std::string> out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

// Runs `sql` on the store's file as another program would, through a connection of its own.
void runElsewhere(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 1000);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST(Preferences, AbsentKeysAndTypes) {
    TestWorld world;
    PreferenceStore& p = world.prefs();
    // Never written: 0, 0.0, "" or the default given.
    EXPECT_EQ(p.getInt("Coins"), 0);
    EXPECT_EQ(p.getFloat("MaxValue"), 0.0f);
    EXPECT_EQ(p.getString("Falcon"), "");
    EXPECT_EQ(p.getInt("Coins", 7), 7);
    EXPECT_EQ(p.getFloat("MaxValue", 2.5f), 2.5f);
    EXPECT_EQ(p.getString("Falcon", "none"), "none");
    EXPECT_FALSE(p.hasKey("Coins"));

    // Stored with another type: converted where nothing is lost (5 is 5.0), else absent for
    // the other reads, but the key exists. A number is never text.
    struct Case {
        const char* key;
        std::variant<int, float, std::string> value;
    };
    for (const Case& c : {Case{"i", 5}, Case{"f", 1.5f}, Case{"s", std::string("Unlocked")}}) {
        SCOPED_TRACE(c.key);
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, int>) p.setInt(c.key, v);
                if constexpr (std::is_same_v<T, float>) p.setFloat(c.key, v);
                if constexpr (std::is_same_v<T, std::string>) p.setString(c.key, v);
            },
            c.value);
        EXPECT_TRUE(p.hasKey(c.key));
        EXPECT_EQ(p.getInt(c.key, -1), c.value.index() == 0 ? 5 : -1);
        EXPECT_EQ(p.getFloat(c.key, -1), c.value.index() == 0   ? 5.0f
                                         : c.value.index() == 1 ? 1.5f
                                                                : -1);
        EXPECT_EQ(p.getString(c.key, "-"), c.value.index() == 2 ? "Unlocked" : "-");
    }
    // A write with another type replaces the value and its type.
    p.setInt("s", 3);
    EXPECT_EQ(p.getInt("s"), 3);
    EXPECT_EQ(p.getString("s"), "");
}

TEST(Preferences, WritesAreVisibleAtOnceAndCommittedAtTheFrameEnd) {
    TestWorld world;
    fs::path file = world.dataDir() / PreferenceStore::kFileName;
    world.prefs().setInt("Coins", 120);
    EXPECT_EQ(world.prefs().getInt("Coins"), 120);  // before any commit
    EXPECT_EQ(readCommitted(file, "Coins"), std::nullopt);
    EXPECT_GT(world.prefs().pendingWrites(), 0u);
    world.step();
    EXPECT_EQ(world.prefs().pendingWrites(), 0u);
    EXPECT_EQ(readCommitted(file, "Coins"), "120");
    // Preferences is the same store.
    Preferences::setInt("Coins", 130);
    EXPECT_EQ(world.prefs().getInt("Coins"), 130);
    Preferences::save();
    EXPECT_EQ(readCommitted(file, "Coins"), "130");
}

// Frames closer together than the spacing commit together: the first frame's writes at once,
// those of the frames after it once the spacing has passed since that commit; saving, or closing
// the store, commits whatever waits.
TEST(Preferences, FramesCloserThanTheSpacingCommitTogether) {
    TempFolder dir;
    auto store = PreferenceStore::open(dir.file());
    store->setCommitSpacing(std::chrono::hours(1));
    store->setFloat("KilometersRecord", 1.5f);
    store->frameEnd();
    EXPECT_EQ(readCommitted(dir.file(), "KilometersRecord"), "1.5");
    store->setFloat("KilometersRecord", 1.75f);
    store->setInt("Coins", 10);
    store->frameEnd();
    EXPECT_EQ(store->pendingWrites(), 2u);
    EXPECT_EQ(readCommitted(dir.file(), "KilometersRecord"), "1.5");
    store->setCommitSpacing(std::chrono::milliseconds(5));
    store->frameEnd();  // too soon, unless this machine stalled for 5 ms
    std::this_thread::sleep_for(std::chrono::milliseconds(6));
    store->setFloat("KilometersRecord", 2.0f);
    store->frameEnd();
    EXPECT_EQ(store->pendingWrites(), 0u);
    EXPECT_EQ(readCommitted(dir.file(), "KilometersRecord"), "2.0");
    EXPECT_EQ(readCommitted(dir.file(), "Coins"), "10");
    // Saving does not wait for the spacing, and closing commits what is left.
    store->setCommitSpacing(std::chrono::hours(1));
    store->setInt("Coins", 20);
    store->frameEnd();
    Preferences::save();
    EXPECT_EQ(readCommitted(dir.file(), "Coins"), "20");
    store->setInt("Coins", 30);
    store->frameEnd();
    store.reset();
    EXPECT_EQ(readCommitted(dir.file(), "Coins"), "30");
}

// A value written again as it is stored commits nothing: a game that stores its figures every
// frame makes no commit, and no copy to a browser's storage, while they stand still.
TEST(Preferences, WritingTheStoredValueAgainCommitsNothing) {
    TestWorld world;
    PreferenceStore& store = world.prefs();
    store.setInt("Coins", 120);
    store.setFloat("Distance", 2.5f);
    store.setString("Plane", "Blue");
    world.step();
    ASSERT_EQ(store.pendingWrites(), 0u);
    store.setInt("Coins", 120);
    store.setFloat("Distance", 2.5f);
    store.setString("Plane", "Blue");
    EXPECT_EQ(store.pendingWrites(), 0u);
    // Another value, or the same number under another type, is a write.
    store.setInt("Coins", 121);
    store.setInt("Distance", 2);
    store.setString("Plane", "Red");
    EXPECT_EQ(store.pendingWrites(), 3u);
    // Back to what is stored before the commit: still written, the last value wins.
    store.setInt("Coins", 120);
    world.step();
    EXPECT_EQ(readCommitted(world.dataDir() / PreferenceStore::kFileName, "Coins"), "120");
}

// A commit of routine keys alone (a distance stored every frame) may wait to reach a browser's
// lasting storage; one holding any other write, a removal or a clearing may not.
TEST(Preferences, OnlyRoutineKeysLetTheirCommitWait) {
    struct Case {
        const char* what;
        std::function<void(PreferenceStore&)> write;
        bool matters;
    };
    const std::vector<Case> cases = {
        {"the distance", [](PreferenceStore& s) { s.setFloat("Distance", 3); }, false},
        {"the distance, removed", [](PreferenceStore& s) { s.deleteKey("Distance"); }, false},
        {"coins", [](PreferenceStore& s) { s.setInt("Coins", 5); }, true},
        {"the distance and coins",
         [](PreferenceStore& s) {
             s.setFloat("Distance", 4);
             s.setInt("Coins", 6);
         },
         true},
        {"a setting removed", [](PreferenceStore& s) { s.deleteKey("MusicOn"); }, true},
        {"everything cleared", [](PreferenceStore& s) { s.deleteAll(); }, true},
    };
    for (const Case& c : cases) {
        TestWorld world;
        PreferenceStore& store = world.prefs();
        store.setRoutineKeys({"Distance"});
        store.setFloat("Distance", 1);
        store.setInt("MusicOn", 1);
        world.step();
        c.write(store);
        EXPECT_EQ(store.pendingMatters(), c.matters) << c.what;
    }
}

TEST(Preferences, PersistAcrossReopenWithAnyKeyText) {
    TempFolder folder;
    struct Case {
        std::string key;
        std::variant<int, float, std::string> value;
    };
    const std::vector<Case> cases = {
        {"Coins", INT_MAX},
        {"coins", INT_MIN},  // keys are case-sensitive
        {"KilometersRecord", 123.456f},
        {"tiny", 1e-30f},
        {"it's \"quoted\"", std::string("a 'quoted' \"value\"")},
        {"  spaces around  ", std::string(" ")},
        {"Größe ✈ 飛行機", std::string("Ünlocked ✈")},
        {"'); DROP TABLE prefs; --", 1},
        {"", std::string("empty key")},
        {std::string("nul\0inside", 10), std::string("value\0with nul", 14)},
        {"long", std::string(10000, 'x')},
        {"emptyText", std::string()},
    };
    auto write = [](PreferenceStore& p, const Case& c) {
        if (auto* i = std::get_if<int>(&c.value)) p.setInt(c.key, *i);
        if (auto* f = std::get_if<float>(&c.value)) p.setFloat(c.key, *f);
        if (auto* s = std::get_if<std::string>(&c.value)) p.setString(c.key, *s);
    };
    {
        auto store = PreferenceStore::open(folder.file());
        for (const Case& c : cases) write(*store, c);
        store->setInt("gone", 1);
        store->commit();
        store->deleteKey("gone");
        store->setInt("setThenDeleted", 1);
        store->deleteKey("setThenDeleted");
        store->deleteKey("Coins");
        store->setInt("Coins", INT_MAX);  // deleted and written again in one frame
        // No commit: closing the store commits the rest, as quitting does.
    }
    auto store = PreferenceStore::open(folder.file());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(store->hasKey(c.key));
        if (auto* i = std::get_if<int>(&c.value)) {
            EXPECT_EQ(store->getInt(c.key), *i);
        } else if (auto* f = std::get_if<float>(&c.value)) {
            EXPECT_EQ(store->getFloat(c.key), *f);
        } else {
            EXPECT_EQ(store->getString(c.key), std::get<std::string>(c.value));
        }
    }
    EXPECT_FALSE(store->hasKey("gone"));
    EXPECT_FALSE(store->hasKey("setThenDeleted"));
}

// Counts the syncs SQLite asks of the disk, on every connection (the checkpoint thread's too),
// while it lives: a shim over the default file system that passes every call through.
class SyncCounter {
  public:
    SyncCounter() {
        base_ = sqlite3_vfs_find(nullptr);
        vfs_ = *base_;
        vfs_.zName = "contrail-sync-counter";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
        vfs_.xOpen = &open;
        sqlite3_vfs_register(&vfs_, /*makeDflt=*/1);
    }
    ~SyncCounter() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(base_, 1);
    }
    static int syncs() { return syncs_.load(); }

  private:
    struct File {
        sqlite3_file shim;
        const sqlite3_io_methods* methods;  // the inner file's
        sqlite3_file* inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    static sqlite3_file* in(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner(); }
    static const sqlite3_io_methods* of(sqlite3_file* f) {
        return reinterpret_cast<File*>(f)->methods;
    }
    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
        auto* file = reinterpret_cast<File*>(f);
        int rc = base_->xOpen(base_, name, file->inner(), flags, out);
        file->methods = file->inner()->pMethods;
        file->shim.pMethods = file->methods ? &methods_ : nullptr;
        return rc;
    }
    static inline sqlite3_vfs* base_ = nullptr;
    static inline sqlite3_vfs vfs_{};
    static inline std::atomic<int> syncs_{0};
    static inline const sqlite3_io_methods methods_ = {
        3,
        [](sqlite3_file* f) { return of(f)->xClose(in(f)); },
        [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
            return of(f)->xRead(in(f), b, n, o);
        },
        [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
            return of(f)->xWrite(in(f), b, n, o);
        },
        [](sqlite3_file* f, sqlite3_int64 n) { return of(f)->xTruncate(in(f), n); },
        [](sqlite3_file* f, int flags) {
            ++syncs_;
            return of(f)->xSync(in(f), flags);
        },
        [](sqlite3_file* f, sqlite3_int64* n) { return of(f)->xFileSize(in(f), n); },
        [](sqlite3_file* f, int l) { return of(f)->xLock(in(f), l); },
        [](sqlite3_file* f, int l) { return of(f)->xUnlock(in(f), l); },
        [](sqlite3_file* f, int* r) { return of(f)->xCheckReservedLock(in(f), r); },
        [](sqlite3_file* f, int op, void* a) { return of(f)->xFileControl(in(f), op, a); },
        [](sqlite3_file* f) { return of(f)->xSectorSize(in(f)); },
        [](sqlite3_file* f) { return of(f)->xDeviceCharacteristics(in(f)); },
        [](sqlite3_file* f, int r, int sz, int e, void volatile** p) {
            return of(f)->xShmMap(in(f), r, sz, e, p);
        },
        [](sqlite3_file* f, int o, int n, int fl) { return of(f)->xShmLock(in(f), o, n, fl); },
        [](sqlite3_file* f) { of(f)->xShmBarrier(in(f)); },
        [](sqlite3_file* f, int d) { return of(f)->xShmUnmap(in(f), d); },
        [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
            return of(f)->xFetch(in(f), o, n, p);
        },
        [](sqlite3_file* f, sqlite3_int64 o, void* p) { return of(f)->xUnfetch(in(f), o, p); },
    };
};

// A store made afresh does not wait on the disk while it is set up; its first commit syncs
// (the log's start), so what it wrote is as safe as in any store; and one found on disk is
// opened as before, a log left by a crash included.
TEST(Preferences, AStoreMadeAfreshIsSetUpWithoutASyncAndItsFirstCommitSyncs) {
    TempFolder folder;
    SyncCounter counter;
    {
        auto store = PreferenceStore::open(folder.file());
        ASSERT_TRUE(store->saveState().saving());
        EXPECT_EQ(SyncCounter::syncs(), 0) << "syncs while the store was made";
        store->setInt("Coins", 7);
        store->commit();
        EXPECT_GT(SyncCounter::syncs(), 0) << "the first commit did not sync";
    }
    EXPECT_EQ(readCommitted(folder.file(), "Coins"), "7");
    EXPECT_EQ(PreferenceStore::open(folder.file())->getInt("Coins"), 7);
}

TEST(Preferences, DeleteAllErasesEverythingWrittenBefore) {
    TempFolder folder;
    {
        auto store = PreferenceStore::open(folder.file());
        store->setInt("Coins", 10);
        store->setString("Falcon", "Unlocked");
        store->commit();
        store->setFloat("BestScore", 3);
        store->deleteAll();
        EXPECT_FALSE(store->hasKey("Coins"));
        EXPECT_FALSE(store->hasKey("BestScore"));
        store->setInt("Player", 2);  // after the erase, in the same frame
        store->commit();
    }
    auto store = PreferenceStore::open(folder.file());
    EXPECT_FALSE(store->hasKey("Coins"));
    EXPECT_FALSE(store->hasKey("Falcon"));
    EXPECT_FALSE(store->hasKey("BestScore"));
    EXPECT_EQ(store->getInt("Player"), 2);
}

TEST(Preferences, BusyDatabaseDefersTheCommitInsteadOfWaiting) {
    TempFolder folder;
    auto store = PreferenceStore::open(folder.file());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(folder.file().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    LogCapture log;
    store->setInt("Coins", 5);
    store->commit();  // returns at once; the write waits for the next frame
    EXPECT_EQ(store->pendingWrites(), 1u);
    EXPECT_EQ(store->getInt("Coins"), 5);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    store->commit();
    EXPECT_EQ(store->pendingWrites(), 0u);
    EXPECT_EQ(readCommitted(folder.file(), "Coins"), "5");
    EXPECT_EQ(log.count(LogLevel::Error), 0);
}

// A write the database refuses (here a trigger another program left) fails the whole frame: it
// is rolled back, said once however often it fails, and goes in whole once it can.
TEST(Preferences, FailingCommitIsRolledBackSaidOnceAndRetried) {
    TempFolder folder;
    auto store = PreferenceStore::open(folder.file());
    auto other = [&](const char* sql) { runElsewhere(folder.file(), sql); };
    other(
        "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'Falcon' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    LogCapture log;
    for (int frame = 0; frame < 3; ++frame) {
        store->setInt("Coins", 10 + frame);  // written before the refused one, in the same frame
        store->setString("Falcon", "Unlocked");
        store->commit();
        EXPECT_EQ(store->pendingWrites(), 2u);
    }
    EXPECT_EQ(log.count(LogLevel::Error, "could not commit"), 1);
    EXPECT_EQ(readCommitted(folder.file(), "Coins"), std::nullopt);
    other("DROP TRIGGER refuse");
    store->commit();
    EXPECT_EQ(store->pendingWrites(), 0u);
    EXPECT_EQ(readCommitted(folder.file(), "Coins"), "12");
    EXPECT_EQ(readCommitted(folder.file(), "Falcon"), "Unlocked");
    EXPECT_EQ(log.count(LogLevel::Info, "committing again"), 1);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
}

// A full disk: the commit that finds no room fails, is said once and shows in the store's state;
// the log is emptied to make room, so the next frame's commit goes in and the state clears.
// Nothing committed before is lost. On a first launch the whole store starts in the log, and
// keys the game adds in its first frames grow the file while the disk fills.
TEST(Preferences, AFullDiskEmptiesTheLogAndCommitsAgain) {
    for (bool firstLaunch : {true, false}) {
        SCOPED_TRACE(firstLaunch ? "first launch" : "a store from an earlier launch");
        TempFolder folder;
        if (!firstLaunch) PreferenceStore::open(folder.file())->setInt("Coins", 0);
        test::SmallDisk disk(1 << 30);
        auto store = PreferenceStore::open(folder.file());
        disk.setCapacity(disk.used() + 16 * 4096);  // room for a dozen frames of log
        LogCapture log;
        int frame = 1;
        for (; frame < 200 && store->pendingWrites() == 0; ++frame) {
            store->setInt("Coins", frame);
            if (frame <= 8) store->setString("key" + std::to_string(frame), std::string(1500, 'k'));
            store->commit();
        }
        ASSERT_NE(store->pendingWrites(), 0u) << "the disk never filled";
        const int failed = frame - 1;
        EXPECT_EQ(store->saveState().kind, SaveState::DiskFull);
        EXPECT_EQ(readCommitted(folder.file(), "Coins"), std::to_string(failed - 1));
        store->commit();  // the next frame
        EXPECT_EQ(store->pendingWrites(), 0u) << "still failing after the log was emptied";
        EXPECT_TRUE(store->saveState().saving());
        EXPECT_EQ(readCommitted(folder.file(), "Coins"), std::to_string(failed));
        // From then on the log is kept short enough for the room there is, however fast the
        // frames come.
        const int refused = disk.refusals();
        for (int more = 0; more < 300; ++more) {
            store->setInt("Coins", failed + 1 + more);
            store->commit();
        }
        EXPECT_EQ(disk.refusals(), refused);
        EXPECT_EQ(readCommitted(folder.file(), "Coins"), std::to_string(failed + 300));
        EXPECT_EQ(log.count(LogLevel::Error, "could not commit"), 1);
        EXPECT_EQ(log.count(LogLevel::Info, "committing again"), 1);
    }
}

// A disk that others filled: every frame tries again and fails, said once; once room is freed
// the writes of all those frames go in.
TEST(Preferences, CommitsResumeWhenRoomIsFreed) {
    TempFolder folder;
    test::SmallDisk disk(1 << 30);
    auto store = PreferenceStore::open(folder.file());
    store->setString("Falcon", "Unlocked");
    store->commit();
    disk.fillForGood();
    LogCapture log;
    for (int frame = 1; frame <= 30; ++frame) {
        store->setInt("Coins", frame);
        store->commit();
        EXPECT_EQ(store->saveState().kind, SaveState::DiskFull) << frame;
    }
    EXPECT_GT(store->pendingWrites(), 0u);
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    disk.setCapacity(1 << 30);
    store->commit();
    EXPECT_TRUE(store->saveState().saving());
    EXPECT_EQ(readCommitted(folder.file(), "Coins"), "30");
    EXPECT_EQ(readCommitted(folder.file(), "Falcon"), "Unlocked");
}

// Quitting on a full disk: the shutdown empties the log before its one commit, so the last
// frames' writes are in the file when it returns.
TEST(Preferences, ShutdownMakesRoomBeforeItsCommit) {
    TempFolder folder;
    PreferenceStore::open(folder.file())->setInt("Coins", 0);
    test::SmallDisk disk(1 << 30);
    auto store = PreferenceStore::open(folder.file());
    for (int frame = 1; frame <= 20; ++frame) {
        store->setInt("Coins", frame);
        store->commit();
    }
    disk.fill();  // the log holds the only room there is
    store->setInt("Coins", 21);
    store->setFloat("BestScore", 4.5f);
    store->shutdown();
    EXPECT_EQ(readCommitted(folder.file(), "Coins"), "21");
    EXPECT_EQ(readCommitted(folder.file(), "BestScore"), "4.5");
}

TEST(Preferences, BackgroundCheckpointsLetTheLogStartOver) {
    TempFolder folder;
    auto store = PreferenceStore::open(folder.file());
    fs::path wal = folder.file().string() + "-wal";
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            store->setFloat("KilometersRecord", static_cast<float>(i));
            store->setInt("Coins", i);
            store->commit();
        }
    };
    // Waits until no pass has run for a while.
    auto settle = [&] {
        int done = -1;
        while (done != store->checkpointsDone()) {
            done = store->checkpointsDone();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    };
    frames(600);  // passes run while the game writes, so they may not finish the log
    settle();
    frames(1);  // if the log is still long, this asks for a pass with nothing written meanwhile
    settle();
    EXPECT_GT(store->checkpointsDone(), 0);
    auto logSize = fs::file_size(wal);
    ASSERT_GT(logSize, 256u * 4096);
    // The log starts over at its beginning; without checkpoints it would grow by 200 pages.
    frames(200);
    EXPECT_EQ(fs::file_size(wal), logSize);
    EXPECT_EQ(store->getInt("Coins"), 199);
}

// A checkpoint pass that keeps failing is said once, not at every pass; once a pass works again,
// the next failure is said again.
TEST(Preferences, AFailingCheckpointIsSaidOnceUntilOneWorks) {
    TempFolder folder;
    auto store = PreferenceStore::open(folder.file());
    auto other = [&](const char* sql) { runElsewhere(folder.file(), sql); };
    // The pass that has copied the whole log fails to start it over.
    const char* refuse =
        "CREATE TRIGGER refuse BEFORE UPDATE ON wal_marker BEGIN SELECT RAISE(ABORT, 'refused'); "
        "END";
    int value = 0;
    // Frames until `passes` more passes have run. Each pass is left to finish before the next
    // frame, whose commit says what the thread ran into.
    auto framesUntil = [&](int passes) {
        const int goal = store->checkpointsDone() + passes;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int seen = store->checkpointsDone();
        while (seen < goal && std::chrono::steady_clock::now() < end) {
            store->setInt("Coins", ++value);
            store->commit();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (store->checkpointsDone() != seen) {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                seen = store->checkpointsDone();
            }
        }
        ASSERT_GE(seen, goal) << "the checkpoint thread ran too few passes";
        store->commit();
    };
    LogCapture log;
    other(refuse);
    framesUntil(4);
    EXPECT_EQ(log.count(LogLevel::Warning, "log restart failed"), 1);
    other("DROP TRIGGER refuse");
    framesUntil(2);
    EXPECT_EQ(log.count(LogLevel::Warning, "log restart failed"), 1);
    other(refuse);
    framesUntil(3);
    EXPECT_EQ(log.count(LogLevel::Warning, "log restart failed"), 2);
    EXPECT_EQ(readCommitted(folder.file(), "Coins"), std::to_string(value));
}

TEST(Preferences, CurrentStoreAndFallback) {
    TempFolder folder;
    {
        auto a = PreferenceStore::open(folder.path() / "a.db");
        auto b = PreferenceStore::open(folder.path() / "b.db");
        EXPECT_EQ(PreferenceStore::current(), b.get());
        a.reset();  // closed out of order: b stays current
        EXPECT_EQ(PreferenceStore::current(), b.get());
        Preferences::setInt("Coins", 4);
        EXPECT_EQ(b->getInt("Coins"), 4);
    }
    EXPECT_EQ(PreferenceStore::current(), nullptr);
    // No store: an in-memory one, with at most one warning however often it is used.
    LogCapture log;
    Preferences::setInt("fallback", 9);
    EXPECT_EQ(Preferences::getInt("fallback"), 9);
    EXPECT_TRUE(Preferences::hasKey("fallback"));
    Preferences::deleteKey("fallback");
    EXPECT_FALSE(Preferences::hasKey("fallback"));
    Preferences::save();
    EXPECT_LE(log.count(LogLevel::Warning, "No preference store"), 1);
    EXPECT_EQ(log.count(LogLevel::Error), 0);
}

// A child writes frames as fast as it can and reports on a pipe each frame it is about to commit
// (as a negative number) and each frame committed; it is killed at a random moment. The reopened
// store must be intact, hold every committed frame and no frame never attempted. (A commit that
// finds the log busy defers its writes to a later frame, so under load several frames may pass
// between two reports.)
TEST(Preferences, SurvivesSigkillAtRandomMoments) {
    TempFolder folder;
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayUs(2000, 60000);
    int committed = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            Log::setEcho(false);
            auto store = PreferenceStore::open(folder.file());
            for (int frame = store->getInt("frame") + 1;; ++frame) {
                store->setInt("frame", frame);
                store->setFloat("distance", static_cast<float>(frame) * 0.25f);
                store->setString("label", "frame " + std::to_string(frame));
                if (frame % 10 == 0) store->setInt("tenth", frame);
                int attempt = -frame;
                if (write(pipeFds[1], &attempt, sizeof attempt) != sizeof attempt) _exit(3);
                store->commit();
                if (store->pendingWrites() != 0) continue;  // busy: next frame takes it
                if (write(pipeFds[1], &frame, sizeof frame) != sizeof frame) _exit(3);
            }
        }
        close(pipeFds[1]);
        int report = 0;
        int attempted = committed;
        auto note = [&](int r) {
            if (r < 0)
                attempted = std::max(attempted, -r);
            else
                committed = r;
        };
        // Killed only once it writes: every round then ends in the middle of the loop.
        ASSERT_EQ(read(pipeFds[0], &report, sizeof report), static_cast<ssize_t>(sizeof report));
        note(report);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
        while (read(pipeFds[0], &report, sizeof report) == sizeof report) note(report);
        close(pipeFds[0]);

        LogCapture log;
        auto store = PreferenceStore::open(folder.file());
        ASSERT_EQ(log.entries().size(), 0u) << log.entries().front().text;
        int stored = store->getInt("frame");
        EXPECT_GE(stored, committed) << "a committed frame was lost";
        EXPECT_LE(stored, attempted) << "a frame that was never written";
        // A frame's writes land together.
        EXPECT_EQ(store->getFloat("distance"), static_cast<float>(stored) * 0.25f);
        EXPECT_EQ(store->getString("label"), "frame " + std::to_string(stored));
        EXPECT_EQ(store->getInt("tenth"), stored / 10 * 10);
        committed = stored;
    }
    EXPECT_GT(committed, 20);
    for (const std::string& name : folder.names()) EXPECT_EQ(name.find("corrupt"), name.npos);
}

const char* nameOf(SaveState::Kind kind) {
    switch (kind) {
        case SaveState::Saving:
            return "saving";
        case SaveState::DiskFull:
            return "disk full";
        case SaveState::WriteFailed:
            return "write failed";
        case SaveState::ReadOnly:
            return "read-only";
        case SaveState::AnotherInstance:
            return "another instance";
        case SaveState::NotOpened:
            return "not opened";
        case SaveState::NoLock:
            return "no lock";
    }
    return "?";
}

void setMode(const fs::path& file, fs::perms perms) {
    fs::permissions(file, perms);
}
constexpr fs::perms kReadOnly =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kReadWrite = kReadOnly | fs::perms::owner_write;

// What a launch on `file` finds, and whether the coins it then stores reach the file.
void launch(const fs::path& file, const std::string& name, int coins, test::Findings& f) {
    LogCapture log;
    auto store = PreferenceStore::open(file);
    f[name + " coins"] = std::to_string(store->getInt("Coins"));
    f[name + " state"] = nameOf(store->saveState().kind);
    f[name + " names"] = store->saveState().where.string();
    f[name + " errors"] = std::to_string(log.count(LogLevel::Error));
    store->setInt("Coins", coins);
    store->commit();
    f[name + " stored"] = readCommitted(file, "Coins").value_or("none");
}

// A store that cannot be written is still read, so the player sees their progress, and it names
// the file in the way. The log files a read-only spell leaves read-only do not keep the store
// unwritable once its own file is writable again.
TEST(Preferences, AReadOnlyStoreIsReadAndNamesTheFileThatCannotBeWritten) {
    TempFolder folder;
    test::giveToOrdinaryUser(folder.path());
    const fs::path file = folder.file();
    test::Findings found = test::asOrdinaryUser([&](test::Findings& f) {
        PreferenceStore::open(file)->setInt("Coins", 250);
        setMode(file, kReadOnly);
        launch(file, "read-only", 300, f);
        // Any reader of the read-only file (an earlier build of the game did) leaves its log
        // and shared memory read-only.
        f["read-only log files"] = readCommitted(file, "Coins").value_or("none");
        for (const char* suffix : {"-wal", "-shm"})
            if (::access((file.string() + suffix).c_str(), W_OK) == 0)
                f["read-only log files"] += suffix;
        setMode(file, kReadWrite);  // the player puts it right
        launch(file, "fixed", 400, f);
        launch(file, "next", 500, f);
    });
    EXPECT_EQ(found["exit"], "0");
    EXPECT_EQ(found["read-only coins"], "250");
    EXPECT_EQ(found["read-only state"], "read-only");
    EXPECT_EQ(found["read-only names"], file.string());
    EXPECT_EQ(found["read-only errors"], "0");
    EXPECT_EQ(found["read-only stored"], "250");
    EXPECT_EQ(found["read-only log files"], "250") << "the log files are writable";
    EXPECT_EQ(found["fixed coins"], "250");
    EXPECT_EQ(found["fixed state"], "saving");
    EXPECT_EQ(found["fixed errors"], "0");
    EXPECT_EQ(found["fixed stored"], "400");
    EXPECT_EQ(found["next coins"], "400");
    EXPECT_EQ(found["next stored"], "500");
}

// Whatever cannot be written, the store says which it is and shows what it holds, the frames
// still in its log included; a log that may hold them is never removed or changed.
TEST(Preferences, WhatCannotBeWrittenIsNamedAndLeftAsItWas) {
    if (geteuid() != 0) GTEST_SKIP() << "needs another user's files: run as root";
    auto rootOwns = [](const fs::path& f) { ASSERT_EQ(lchown(f.c_str(), 0, 0), 0) << f; };
    struct Case {
        const char* name;
        bool killedLaunch;  // the last launch was killed after a commit, which is still in the log
        std::string named;  // the file's suffix, or "/" for its folder
        std::function<void(const fs::path& file)> spoil;
    };
    const std::vector<Case> cases = {
        {"the folder, without a log", false, "/",
         [](const fs::path& f) {
             setMode(f.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
         }},
        {"the log, another user's", true, "-wal",
         [&](const fs::path& f) { rootOwns(f.string() + "-wal"); }},
        {"the shared memory, another user's", true, "-shm",
         [&](const fs::path& f) { rootOwns(f.string() + "-shm"); }},
        {"the store, another user's", true, "", [&](const fs::path& f) { rootOwns(f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder.file();
        const fs::path wal = file.string() + "-wal";
        PreferenceStore::open(file)->setInt("Coins", 100);
        if (c.killedLaunch) {
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                Log::setEcho(false);
                auto store = PreferenceStore::open(file);
                store->setInt("Coins", 250);
                store->commit();
                _exit(store->pendingWrites() == 0 ? 0 : 1);
            }
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            ASSERT_GT(fs::file_size(wal), 0u);
        }
        test::giveToOrdinaryUser(folder.path());
        c.spoil(file);
        const std::string log = fs::exists(wal) ? readBytes(wal) : "none";
        test::Findings found =
            test::asOrdinaryUser([&](test::Findings& f) { launch(file, "launch", 300, f); });
        EXPECT_EQ(found["exit"], "0");
        EXPECT_EQ(found["launch coins"], c.killedLaunch ? "250" : "100");
        EXPECT_EQ(found["launch state"], "read-only");
        EXPECT_EQ(found["launch names"],
                  c.named == "/" ? folder.path().string() : file.string() + c.named);
        EXPECT_EQ(found["launch errors"], "0");
        EXPECT_TRUE((fs::exists(wal) ? readBytes(wal) : "none") == log) << "the log changed";
        setMode(folder.path(), fs::perms::owner_all);
        EXPECT_EQ(readCommitted(file, "Coins"), c.killedLaunch ? "250" : "100");
    }
}

// Two programs on one data folder: the second finds the first one's lock, shows the progress
// the folder holds, says so, and keeps its own writes in memory, so that it never overwrites
// what the first one commits. The lock goes with the program that held it.
TEST(Preferences, ASecondProgramOnTheFolderReadsItButNeverWrites) {
    TempFolder folder;
    auto first = PreferenceStore::open(folder.file());
    first->setInt("Coins", 100);
    first->commit();
    test::Findings found = test::inChildProcess([&](test::Findings& f) {
        LogCapture log;
        launch(folder.file(), "second", 5, f);
        f["second warnings"] = std::to_string(log.count(LogLevel::Warning, "another copy"));
    });
    EXPECT_EQ(found["exit"], "0");
    EXPECT_EQ(found["second coins"], "100");
    EXPECT_EQ(found["second state"], "another instance");
    EXPECT_EQ(found["second names"], folder.path().string());
    EXPECT_EQ(found["second warnings"], "1");
    EXPECT_EQ(found["second errors"], "0");
    EXPECT_EQ(found["second stored"], "100");
    first->setInt("Coins", 150);
    first->commit();
    EXPECT_EQ(readCommitted(folder.file(), "Coins"), "150");
    first.reset();
    found =
        test::inChildProcess([&](test::Findings& f) { launch(folder.file(), "later", 175, f); });
    EXPECT_EQ(found["later state"], "saving");
    EXPECT_EQ(found["later stored"], "175");
}

TEST(Preferences, DamagedFileIsMovedAsideAndAFreshStoreOpens) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
    };
    const std::vector<Case> cases = {
        {"text", [](const fs::path& f) { writeBytes(f, "this is not a database\n"); }},
        {"random bytes",
         [](const fs::path& f) {
             std::string bytes(8192, '\0');
             std::mt19937 r(7);
             for (char& c : bytes) c = static_cast<char>(r());
             writeBytes(f, bytes);
         }},
        {"store with a damaged page",
         [](const fs::path& f) {
             {
                 auto store = PreferenceStore::open(f);
                 for (int i = 0; i < 400; ++i)
                     store->setString("key" + std::to_string(i), std::string(40, 'v'));
             }
             std::string bytes = readBytes(f);
             ASSERT_GT(bytes.size(), 3 * 4096u);
             for (size_t i = 4096; i < 3 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
             writeBytes(f, bytes);
         }},
        // A check of the pages alone finds nothing wrong with this one.
        {"store with a key twice",
         [](const fs::path& f) {
             {
                 auto store = PreferenceStore::open(f);
                 store->setString("Falcon", "Unlocked");
                 store->setInt("Player", 1);
             }
             std::string bytes = readBytes(f);
             size_t at = bytes.find("Player");
             ASSERT_NE(at, std::string::npos);
             bytes.replace(at, 6, "Falcon");
             writeBytes(f, bytes);
         }},
        // Found out only by the setup's writes, which SQLite rolls back page by page, but not the
        // file's length: it grows to whole pages and chunks on the way (found by the fuzzer).
        {"a file the setup grows before it is found wanting",
         [](const fs::path& f) {
             fs::copy_file(fs::path(CONTRAIL_SOURCE_DIR) /
                               "fuzz/corpus/preferences_open/"
                               "setup-rolled-back-after-growing-the-file",
                           f, fs::copy_options::overwrite_existing);
         }},
        {"another program's database",
         [](const fs::path& f) {
             sqlite3* db = nullptr;
             sqlite3_open(f.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE prefs (name TEXT, data BLOB)", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        c.damage(folder.file());
        const std::string original = readBytes(folder.file());
        LogCapture log;
        {
            auto store = PreferenceStore::open(folder.file());
            EXPECT_EQ(log.count(LogLevel::Warning, "moved it to"), 1);
            EXPECT_EQ(log.count(LogLevel::Error), 0);
            EXPECT_FALSE(store->hasKey("key1"));
            store->setInt("Coins", 42);
        }
        // The damaged file is kept whole under a dated name.
        std::string aside;
        for (const std::string& n : folder.names())
            if (n.rfind("preferences.db.corrupt-2", 0) == 0 && n.find("-wal") == n.npos) aside = n;
        ASSERT_FALSE(aside.empty());
        EXPECT_TRUE(readBytes(folder.path() / aside) == original) << "the damaged file changed";
        auto store = PreferenceStore::open(folder.file());
        EXPECT_EQ(store->getInt("Coins"), 42);
        EXPECT_EQ(log.count(LogLevel::Warning), 1);
    }
}

// A damaged store is moved aside, but what can be read from it is kept in the fresh one: every
// value read up to the damage, each as it was.
TEST(Preferences, WhatADamagedStoreStillHoldsIsKept) {
    TempFolder folder;
    {
        auto store = PreferenceStore::open(folder.file());
        char key[16];
        for (int i = 0; i < 400; ++i) {
            std::snprintf(key, sizeof key, "key%03d", i);
            store->setString(key, std::string(40, static_cast<char>('a' + i % 26)));
        }
    }
    std::string bytes = readBytes(folder.file());
    ASSERT_GT(bytes.size(), 4 * 4096u);
    // The last leaf of the values, which the scan meets last.
    const std::size_t last = bytes.rfind("key399");
    ASSERT_NE(last, std::string::npos);
    for (std::size_t i = last / 4096 * 4096; i < last / 4096 * 4096 + 4096; ++i)
        bytes[i] = static_cast<char>(0xA5);
    writeBytes(folder.file(), bytes);
    LogCapture log;
    int kept = 0;
    {
        auto store = PreferenceStore::open(folder.file());
        EXPECT_EQ(log.count(LogLevel::Warning, "moved it to"), 1);
        EXPECT_EQ(log.count(LogLevel::Warning, "that could be read from the damaged store"), 1);
        char key[16];
        for (int i = 0; i < 400; ++i) {
            std::snprintf(key, sizeof key, "key%03d", i);
            if (!store->hasKey(key)) continue;
            ++kept;
            EXPECT_EQ(store->getString(key), std::string(40, static_cast<char>('a' + i % 26)));
        }
        EXPECT_GT(kept, 100);
        EXPECT_LT(kept, 400);
        EXPECT_FALSE(store->hasKey("key399"));
    }
    auto store = PreferenceStore::open(folder.file());
    EXPECT_TRUE(store->hasKey("key000"));
    EXPECT_EQ(log.count(LogLevel::Warning), 2) << "the second open is clean";
}

// A header that does not give the file's size (its size field is stale: old writers, or a
// damaged header) makes the file's own length the size, room to grow included. That room holds
// no table: the store is sound and keeps what is written to it.
TEST(Preferences, AStoreWhoseHeaderDoesNotGiveItsSizeKeepsWhatIsWritten) {
    TempFolder folder;
    PreferenceStore::open(folder.file())->setInt("Coins", 10);
    std::string bytes = readBytes(folder.file());
    ASSERT_GT(bytes.size(), 96u);
    bytes[95] = static_cast<char>(bytes[27] + 1);  // "valid for" no longer the change counter
    writeBytes(folder.file(), bytes);
    LogCapture log;
    for (int coins : {20, 30}) {
        auto store = PreferenceStore::open(folder.file());
        EXPECT_EQ(store->getInt("Coins"), coins - 10);
        store->setInt("Coins", coins);
        store->setString("Falcon", std::string(3000, 'x'));  // a page more
    }
    EXPECT_EQ(log.count(LogLevel::Warning), 0) << log.entries().front().text;
    EXPECT_EQ(PreferenceStore::open(folder.file())->getInt("Coins"), 30);
}

void runSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "") << "\n"
        << sql;
    sqlite3_free(error);
    sqlite3_close(db);
}
std::string sqlText(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
            for (bool first = true; sqlite3_step(stmt) == SQLITE_ROW; first = false) {
                const unsigned char* t = sqlite3_column_text(stmt, 0);
                out += (first ? "" : ",") + std::string(t ? reinterpret_cast<const char*>(t) : "-");
            }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

constexpr const char* kOurLayout =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) "
    "WITHOUT ROWID;";

// A store table laid out otherwise (a newer build, then an older one) is read by the names of
// its key and value columns and rewritten in our layout; the table as found stays beside it.
TEST(Preferences, AStoreLaidOutOtherwiseIsReadNotMovedAside) {
    struct Case {
        const char* name;
        const char* sql;
        const char* keptAs;  // the table as found, in the same file
        const char* rows;    // in it
    };
    const Case cases[] = {
        {"an extra column",
         "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value, "
         "changed INTEGER) WITHOUT ROWID;"
         "INSERT INTO prefs VALUES ('Coins', 0, 2523, 1), ('Falcon', 2, 'Unlocked', 2);",
         "prefs_as_found", "2"},
        {"columns in another order",
         "CREATE TABLE prefs (value, key TEXT PRIMARY KEY NOT NULL, kind INTEGER) WITHOUT ROWID;"
         "INSERT INTO prefs VALUES (2523, 'Coins', 0), ('Unlocked', 'Falcon', 2);",
         "prefs_as_found", "2"},
        {"a table with row ids",
         "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
         "INSERT INTO prefs VALUES ('Coins', 0, 2523), ('Falcon', 2, 'Unlocked');",
         "prefs_as_found", "2"},
        {"no kind column, names in capitals",
         "CREATE TABLE prefs (Key TEXT, Value);"
         "INSERT INTO prefs VALUES ('Coins', 2523), ('Falcon', 'Unlocked'), (NULL, 4);",
         "prefs_as_found", "3"},
        {"a marker table of another shape",
         "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) "
         "WITHOUT ROWID; CREATE TABLE wal_marker (note TEXT);"
         "INSERT INTO prefs VALUES ('Coins', 0, 2523), ('Falcon', 2, 'Unlocked');"
         "INSERT INTO wal_marker VALUES ('theirs');",
         "wal_marker_as_found", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        runSql(folder.file(), c.sql);
        LogCapture log;
        {
            auto store = PreferenceStore::open(folder.file());
            EXPECT_EQ(store->getInt("Coins"), 2523);
            EXPECT_EQ(store->getString("Falcon"), "Unlocked");
            EXPECT_EQ(log.count(LogLevel::Warning, "moved it to"), 0);
            EXPECT_EQ(log.count(LogLevel::Error), 0);
            store->setInt("Coins", 2600);
        }
        for (const std::string& n : folder.names()) EXPECT_EQ(n.find("corrupt"), n.npos) << n;
        EXPECT_EQ(sqlText(folder.file(), std::string("SELECT count(*) FROM ") + c.keptAs), c.rows);
        // From then on the store is ours: read again without a word.
        LogCapture again;
        auto store = PreferenceStore::open(folder.file());
        EXPECT_EQ(store->getInt("Coins"), 2600);
        EXPECT_EQ(store->getString("Falcon"), "Unlocked");
        EXPECT_EQ(again.count(LogLevel::Warning), 0);
        EXPECT_EQ(again.count(LogLevel::Info, "another layout"), 0);
    }
}

// A value of another kind than the key's: converted where it converts exactly, else read as
// never stored with one warning; the first write over such a value keeps the store as found
// beside it, once a launch.
TEST(Preferences, AValueOfAnotherKindIsConvertedOrReadAsAbsentAndKeptBeforeTheRepair) {
    struct Case {
        const char* stored;  // kind, value
        int reads;
        bool converts;
    };
    const Case cases[] = {
        {"0, 5000", 5000, true},     {"0, 5000.0", 5000, true},      {"0, '5000'", 5000, true},
        {"1, 5000.0", 5000, true},   {"2, '5000'", 5000, true},      {"7, 5000", 5000, true},
        {"0, NULL", 0, false},       {"0, x'0102'", 0, false},       {"0, 'lots'", 0, false},
        {"0, 5000000000", 0, false}, {"0, 5000.5", 0, false},        {"1, 5000.5", 0, false},
        {"2, 'Unlocked'", 0, false}, {"0, -5000000000.0", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TempFolder folder;
        runSql(folder.file(), std::string(kOurLayout) + "INSERT INTO prefs VALUES ('Coins', " +
                                  c.stored + "), ('Falcon', 2, 'Unlocked');");
        const fs::path copy = folder.path() / "preferences.db.before-repair";
        LogCapture log;
        {
            auto store = PreferenceStore::open(folder.file());
            for (int read = 0; read < 3; ++read) EXPECT_EQ(store->getInt("Coins"), c.reads);
            if (c.converts) {
                EXPECT_TRUE(store->hasKey("Coins"));
            }
            EXPECT_EQ(log.count(LogLevel::Warning, "\"Coins\""), c.converts ? 0 : 1);
            store->setInt("Coins", c.reads + 38);
            store->commit();
            store->setInt("Coins", c.reads + 76);
            store->commit();
        }
        EXPECT_EQ(readCommitted(folder.file(), "Coins"), std::to_string(c.reads + 76));
        EXPECT_EQ(fs::exists(copy), !c.converts);
        if (!c.converts) {
            std::string found = std::string(c.stored).substr(3);
            EXPECT_EQ(sqlText(copy, "SELECT quote(value) FROM prefs WHERE key = 'Coins'"),
                      sqlText(copy, "SELECT quote(" + found + ")"));
            EXPECT_EQ(sqlText(copy, "SELECT value FROM prefs WHERE key = 'Falcon'"), "Unlocked");
        }
    }
}

// A full disk at launch: the log's shared memory cannot be made, so the store cannot be opened
// for writing. The progress is read as it stands, the disk is said to be full, the launch's
// writes wait in memory, and they go in once there is room (tried every few seconds, and once
// more at the end).
TEST(Preferences, AFullDiskAtLaunchShowsTheStoredProgressAndCommitsWhenThereIsRoom) {
    for (bool roomLater : {true, false}) {
        SCOPED_TRACE(roomLater ? "room while it runs" : "room only at the end");
        TempFolder folder;
        {
            auto first = PreferenceStore::open(folder.file());
            first->setInt("Coins", 2523);
            first->setString("Falcon", "Unlocked");
        }
        ASSERT_FALSE(fs::exists(folder.path() / "preferences.db-shm"));
        test::SmallDisk disk(1 << 30);
        disk.fillForGood();
        LogCapture log;
        auto store = PreferenceStore::open(folder.file());
        store->setReopenSpacing(std::chrono::milliseconds(0));
        EXPECT_EQ(store->saveState().kind, SaveState::DiskFull);
        EXPECT_EQ(store->getInt("Coins"), 2523);
        EXPECT_EQ(store->getString("Falcon"), "Unlocked");
        EXPECT_EQ(log.count(LogLevel::Warning, "disk is full"), 1);
        store->setInt("Coins", 2523 + 1012);
        for (int frame = 0; frame < 5; ++frame) store->frameEnd();
        EXPECT_EQ(store->saveState().kind, SaveState::DiskFull);
        disk.setCapacity(1 << 30);
        EXPECT_EQ(readCommitted(folder.file(), "Coins"), "2523");
        if (roomLater) {
            store->frameEnd();
            EXPECT_TRUE(store->saveState().saving());
            EXPECT_EQ(readCommitted(folder.file(), "Coins"), "3535");
            store->setInt("Coins", 3600);
        }
        store.reset();
        EXPECT_EQ(readCommitted(folder.file(), "Coins"), roomLater ? "3600" : "3535");
        EXPECT_EQ(readCommitted(folder.file(), "Falcon"), "Unlocked");
        EXPECT_EQ(log.count(LogLevel::Error), 0);
    }
}

// A full disk at launch after a crash: the log holds the last commits, and its shared memory
// must be made again, so nothing can be read. What the launch writes on that empty start never
// goes over what the file holds once there is room: the stored values stand, new keys go in.
TEST(Preferences, ALaunchThatCouldReadNothingNeverWritesOverTheStore) {
    TempFolder folder;
    PreferenceStore::open(folder.file())->setInt("Coins", 100);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Log::setEcho(false);
        auto store = PreferenceStore::open(folder.file());
        store->setInt("Coins", 2523);
        store->commit();
        _exit(store->pendingWrites() == 0 ? 0 : 1);  // killed, as it were: the log stays
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GT(fs::file_size(folder.file().string() + "-wal"), 0u);
    fs::remove(folder.file().string() + "-shm");
    test::SmallDisk disk(1 << 30);
    disk.fillForGood();
    LogCapture log;
    auto store = PreferenceStore::open(folder.file());
    store->setReopenSpacing(std::chrono::milliseconds(0));
    EXPECT_EQ(store->saveState().kind, SaveState::DiskFull);
    EXPECT_EQ(log.count(LogLevel::Warning, "nothing could be read"), 1);
    store->setInt("Coins", store->getInt("Coins") + 38);
    store->setString("Hornet", "Unlocked");
    store->frameEnd();
    disk.setCapacity(1 << 30);
    store->frameEnd();
    EXPECT_TRUE(store->saveState().saving());
    EXPECT_EQ(store->getInt("Coins"), 2523);
    EXPECT_EQ(log.count(LogLevel::Warning, "1 value written before the store could be read"), 1);
    store.reset();
    EXPECT_EQ(readCommitted(folder.file(), "Coins"), "2523");
    EXPECT_EQ(readCommitted(folder.file(), "Hornet"), "Unlocked");
}

// The lock of the folder cannot be taken for a reason of its own: the copy runs as a second
// copy, and says why. A dangling link in the lock's place is replaced by a file, never followed.
TEST(Preferences, ALockThatCannotBeTakenMakesASecondCopy) {
    TempFolder folder;
    PreferenceStore::open(folder.file())->setInt("Coins", 100);
    const fs::path lock = folder.path() / "instance.lock";
    fs::remove(lock);
    fs::create_directory(lock);
    {
        LogCapture log;
        auto store = PreferenceStore::open(folder.file());
        EXPECT_EQ(store->saveState().kind, SaveState::NoLock);
        EXPECT_EQ(store->saveState().where, folder.path());
        EXPECT_NE(store->saveState().why.find("instance.lock"), std::string::npos);
        EXPECT_EQ(store->getInt("Coins"), 100);
        EXPECT_EQ(log.count(LogLevel::Warning, "runs as a second copy"), 1);
        store->setInt("Coins", 5);
        store->commit();
    }
    EXPECT_EQ(readCommitted(folder.file(), "Coins"), "100");
    fs::remove(lock);
    const fs::path target = folder.path() / "elsewhere" / "lock";
    fs::create_symlink(target, lock);
    {
        auto store = PreferenceStore::open(folder.file());
        EXPECT_TRUE(store->saveState().saving());
        store->setInt("Coins", 150);
    }
    EXPECT_EQ(readCommitted(folder.file(), "Coins"), "150");
    EXPECT_FALSE(fs::is_symlink(lock));
    EXPECT_TRUE(fs::is_regular_file(lock));
    EXPECT_FALSE(fs::exists(target));
    // A link to a file is followed, as every copy follows it, and stays.
    fs::remove(lock);
    const fs::path shared = folder.path() / "shared.lock";
    std::ofstream(shared).flush();
    fs::create_symlink(shared, lock);
    {
        auto store = PreferenceStore::open(folder.file());
        EXPECT_TRUE(store->saveState().saving());
    }
    EXPECT_TRUE(fs::is_symlink(lock));
}

// A log or shared memory that is a folder is named as itself, not as the store; the progress
// the store's file holds still shows, and nothing is written.
TEST(Preferences, ALogOrSharedMemoryThatIsAFolderIsNamed) {
    for (const char* suffix : {"-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        TempFolder folder;
        PreferenceStore::open(folder.file())->setInt("Coins", 100);
        const fs::path odd = folder.file().string() + suffix;
        fs::create_directory(odd);
        const std::string before = readBytes(folder.file());
        LogCapture log;
        {
            auto store = PreferenceStore::open(folder.file());
            EXPECT_EQ(store->saveState().kind, SaveState::NotOpened);
            EXPECT_EQ(store->saveState().where, odd);
            EXPECT_EQ(store->getInt("Coins"), 100);
            EXPECT_EQ(log.count(LogLevel::Warning, odd.string() + " is not a file"), 1);
            store->setInt("Coins", 5);
            store->commit();
        }
        EXPECT_TRUE(fs::is_directory(odd));
        EXPECT_TRUE(readBytes(folder.file()) == before);
    }
}

TEST(Preferences, UnopenableFileKeepsTheGameGoingInMemory) {
    TempFolder folder;
    fs::create_directory(folder.file());  // a folder where the file should be
    LogCapture log;
    auto store = PreferenceStore::open(folder.file());
    EXPECT_EQ(log.count(LogLevel::Error, "in memory only"), 1);
    store->setInt("Coins", 3);
    store->commit();
    EXPECT_EQ(store->getInt("Coins"), 3);
    EXPECT_TRUE(fs::is_directory(folder.file()));
}

}  // namespace
}  // namespace contrail
