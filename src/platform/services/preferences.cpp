// The preference store. Reads and writes go to the in-memory cache; once a frame the writes
// since the last commit go to SQLite in one transaction. The database runs in WAL mode with
// synchronous=NORMAL, so a commit only appends to the log and never syncs; the syncs happen in
// checkpoints, which a background thread runs on connections of its own while it holds the
// game's commits off (they then wait in memory for the next frame).
#include "platform/services/preferences.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/engine/log.h"

namespace contrail {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "value) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS wal_marker (id INTEGER PRIMARY KEY, n INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO wal_marker (id, n) VALUES (1, 0);";

// The log is checkpointed once it holds this many pages (about a megabyte): every few seconds
// of a run that stores its distance each frame.
constexpr int kCheckpointFrames = 256;

// The value's kind as stored; the same order as PreferenceStore::Value.
enum Kind { kInt = 0, kFloat = 1, kText = 2 };

std::vector<PreferenceStore*>& installed() {
    static std::vector<PreferenceStore*> stores;
    return stores;
}

// A failure to open that says the file itself is bad (moved aside) rather than unreachable.
bool isBadFile(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT ||
           primary == SQLITE_ERROR;  // SQLITE_ERROR here: a database whose tables are not ours
}

std::string datedStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

class Statement {
  public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { finalize(); }
    void finalize() {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
    int prepare(sqlite3* db, const char* sql) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    }
    sqlite3_stmt* get() const { return stmt_; }
    // Runs a statement that returns no rows; leaves it reset and unbound.
    int run() {
        int rc = sqlite3_step(stmt_);
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return rc == SQLITE_ROW ? SQLITE_DONE : rc;
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

int execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The first column of the first row of `sql`, as text.
int queryText(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        out = text ? reinterpret_cast<const char*>(text) : "";
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        out.clear();
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

}  // namespace

// The connections, the prepared statements and the checkpoint thread.
struct PreferenceStore::Database {
    sqlite3* db = nullptr;  // the game's connection: main thread only
    Statement begin, commit, rollback, upsert, remove, removeAll;

    // The checkpoint thread's connections: one checkpoints, the other holds the game's writes
    // off when a pass has to finish the log, and writes the marker that starts the log over.
    sqlite3* background = nullptr;
    sqlite3* holder = nullptr;
    Statement markerBump;  // prepared on `holder`
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool requested = false;
    bool stopping = false;
    std::string backgroundError;  // under `mutex`; logged by the main thread
    std::atomic<bool> hasBackgroundError{false};
    std::atomic<int> checkpoints{0};
    bool commitFailing = false;  // log a failing commit once, not every frame

    ~Database() {
        stopBackground();
        // Statements first, then the connection; the last close checkpoints and drops the log.
        for (Statement* s : {&begin, &commit, &rollback, &upsert, &remove, &removeAll})
            s->finalize();
        if (db) sqlite3_close_v2(db);
    }

    // Opens `file` and reads every stored value into `cache`. On failure the returned code
    // says why and `reason` says it in words.
    int open(const std::filesystem::path& file, Cache& cache, std::string& reason) {
        int rc = sqlite3_open_v2(file.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc == SQLITE_OK) rc = setUp(cache);
        if (rc != SQLITE_OK)
            reason = !faultText.empty() ? faultText : db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        return rc;
    }

    std::string faultText;  // why open() failed, when SQLite itself did not say
    int fault(int rc, std::string text) {
        faultText = std::move(text);
        return rc;
    }

    int setUp(Cache& cache) {
        sqlite3_extended_result_codes(db, 1);
        // A second copy of the game may hold the file for a moment at start-up.
        sqlite3_busy_timeout(db, 500);
        // Check before writing anything, so that a file moved aside stays as it was found.
        std::string check;
        int rc = queryText(db, "PRAGMA quick_check", check);
        if (rc != SQLITE_OK) return rc;
        if (check != "ok") return fault(SQLITE_CORRUPT, "integrity check: " + check);
        for (auto [table, columns] :
             {std::pair{"prefs", "key,kind,value"}, {"wal_marker", "id,n"}}) {
            std::string found;
            std::string sql =
                std::string("SELECT group_concat(name, ',') FROM pragma_table_info('") + table +
                "')";
            if (rc = queryText(db, sql.c_str(), found); rc != SQLITE_OK) return rc;
            if (!found.empty() && found != columns)
                return fault(SQLITE_ERROR, std::string("table ") + table + " is not ours");
        }
        std::string mode;
        if (rc = queryText(db, "PRAGMA journal_mode=WAL", mode); rc != SQLITE_OK) return rc;
        if (rc = execute(db, "PRAGMA synchronous=NORMAL"); rc != SQLITE_OK) return rc;
        if (rc = execute(db, kSchema); rc != SQLITE_OK) return rc;
        if ((rc = begin.prepare(db, "BEGIN IMMEDIATE")) || (rc = commit.prepare(db, "COMMIT")) ||
            (rc = rollback.prepare(db, "ROLLBACK")) ||
            (rc = upsert.prepare(db,
                                 "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
                                 "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, "
                                 "value = excluded.value")) ||
            (rc = remove.prepare(db, "DELETE FROM prefs WHERE key = ?1")) ||
            (rc = removeAll.prepare(db, "DELETE FROM prefs")))
            return rc;
        if (rc = load(cache); rc != SQLITE_OK) return rc;
        // From here on a busy database makes a commit wait for the next frame, not the frame
        // wait for the database.
        sqlite3_busy_timeout(db, 0);
        if (mode == "wal") startBackground();
        return SQLITE_OK;
    }

    int load(Cache& cache) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr);
        if (rc != SQLITE_OK) return rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            std::string key(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
            Value value;
            switch (sqlite3_column_int(stmt, 1)) {
                case kInt: {
                    sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
                    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                        continue;
                    value = static_cast<int>(v);
                    break;
                }
                case kFloat:
                    value = static_cast<float>(sqlite3_column_double(stmt, 2));
                    break;
                case kText: {
                    const char* v = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
                    value =
                        std::string(v ? v : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 2)));
                    break;
                }
                default:
                    continue;  // a kind this game never writes
            }
            cache.insert_or_assign(std::move(key), Entry{std::move(value), false});
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    static int onWalCommit(void* self, sqlite3*, const char*, int frames) {
        if (frames >= kCheckpointFrames) static_cast<Database*>(self)->requestCheckpoint();
        return SQLITE_OK;
    }

    void startBackground() {
        // Checkpoints belong to the background thread only.
        sqlite3_wal_autocheckpoint(db, 0);
        sqlite3_wal_hook(db, &Database::onWalCommit, this);
        int rc = openBackground(background);
        if (rc == SQLITE_OK) rc = openBackground(holder);
        if (rc == SQLITE_OK)
            rc = markerBump.prepare(holder, "UPDATE wal_marker SET n = n + 1 WHERE id = 1");
        if (rc != SQLITE_OK) {
            sqlite3* failed = holder ? holder : background;
            Log::warning(std::string("Preference store: no background checkpoints (") +
                         (failed ? sqlite3_errmsg(failed) : sqlite3_errstr(rc)) +
                         "); the log is checkpointed when the game quits");
            closeBackground();
            return;
        }
        thread = std::thread([this] { checkpointLoop(); });
    }

    int openBackground(sqlite3*& connection) {
        int rc = sqlite3_open_v2(sqlite3_db_filename(db, "main"), &connection,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) rc = execute(connection, "PRAGMA synchronous=NORMAL");
        if (rc == SQLITE_OK) {
            sqlite3_wal_autocheckpoint(connection, 0);
            sqlite3_busy_handler(connection, &Database::retrySoon, nullptr);
        }
        return rc;
    }

    // The game holds the write lock for some microseconds a frame; SQLite's own busy wait
    // sleeps whole milliseconds and, against a game that commits often, may never find it
    // free. Try again every 100 microseconds for up to a second.
    static int retrySoon(void*, int count) {
        if (count >= 10000) return 0;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        return 1;
    }

    void closeBackground() {
        markerBump.finalize();
        for (sqlite3** connection : {&background, &holder}) {
            sqlite3_close_v2(*connection);
            *connection = nullptr;
        }
    }

    void requestCheckpoint() {
        {
            std::lock_guard lock(mutex);
            if (requested) return;
            requested = true;
        }
        wake.notify_one();
    }

    void checkpointLoop() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return requested || stopping; });
            if (stopping) return;
            requested = false;
            lock.unlock();
            std::string error = checkpointOnce();
            lock.lock();
            if (!error.empty() && backgroundError.empty()) {
                backgroundError = std::move(error);
                hasBackgroundError = true;
            }
        }
    }

    // One checkpoint pass. Returns an error text, or empty.
    //
    // The pass holds the game's commits off (`holder` has the write lock) while it copies and
    // syncs: a commit then finds the database busy and its writes wait in memory for the next
    // frame; the frame itself never waits. Holding them off also keeps the game's writes away
    // from the file system while it syncs (a write during a sync can stall on the journal),
    // and it lets the pass copy the whole log, so the log starts over instead of growing.
    std::string checkpointOnce() {
        if (execute(holder, "BEGIN IMMEDIATE") != SQLITE_OK) return {};
        int logFrames = 0, copied = 0;
        int rc = sqlite3_wal_checkpoint_v2(background, nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                           &logFrames, &copied);
        execute(holder, "ROLLBACK");
        if (rc == SQLITE_BUSY) return {};  // someone else checkpoints; try again later
        if (rc != SQLITE_OK) return std::string("checkpoint failed: ") + sqlite3_errmsg(background);
        ++checkpoints;
        if (copied != logFrames) return {};
        // The whole log is in the database, so the next write starts it over, and that write
        // syncs the log's new header. Make it this thread's write, not the game's.
        if (execute(holder, "BEGIN IMMEDIATE") != SQLITE_OK) return {};
        rc = markerBump.run();
        if (rc == SQLITE_DONE) rc = execute(holder, "COMMIT");
        if (rc != SQLITE_OK && rc != SQLITE_DONE) {
            execute(holder, "ROLLBACK");
            return std::string("log restart failed: ") + sqlite3_errmsg(holder);
        }
        return {};
    }

    void stopBackground() {
        if (thread.joinable()) {
            {
                std::lock_guard lock(mutex);
                stopping = true;
            }
            wake.notify_one();
            thread.join();
        }
        closeBackground();
        if (db) sqlite3_wal_hook(db, nullptr, nullptr);
    }

    void reportBackgroundError() {
        if (!hasBackgroundError.load(std::memory_order_relaxed)) return;
        std::string error;
        {
            std::lock_guard lock(mutex);
            error = std::move(backgroundError);
            backgroundError.clear();
            hasBackgroundError = false;
        }
        Log::warning("Preference store: " + error);
    }
};

namespace {

// Moves a bad store file (and its log) aside under a dated name. Returns the new name, or
// empty when it could not be moved.
std::filesystem::path moveAside(const std::filesystem::path& file) {
    std::filesystem::path aside = file;
    aside += ".corrupt-" + datedStamp();
    for (int n = 2; std::filesystem::exists(aside); ++n) {
        aside = file;
        aside += ".corrupt-" + datedStamp() + "-" + std::to_string(n);
    }
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    if (ec) return {};
    auto wal = std::filesystem::path(file.string() + "-wal");
    if (std::filesystem::exists(wal, ec)) std::filesystem::rename(wal, aside.string() + "-wal", ec);
    std::filesystem::remove(file.string() + "-shm", ec);
    return aside;
}

}  // namespace

PreferenceStore::PreferenceStore(bool install) : installed_(install) {
    if (installed_) installed().push_back(this);
}

PreferenceStore::~PreferenceStore() {
    close();
    if (installed_) {
        auto& list = installed();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

std::unique_ptr<PreferenceStore> PreferenceStore::inMemory() {
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(true));
}

std::unique_ptr<PreferenceStore> PreferenceStore::open(const std::filesystem::path& file) {
    auto store = inMemory();
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto db = std::make_unique<Database>();
        Cache cache;
        std::string reason;
        int rc = db->open(file, cache, reason);
        if (rc == SQLITE_OK) {
            store->cache_ = std::move(cache);
            store->db_ = std::move(db);
            store->file_ = file;
            return store;
        }
        db.reset();  // closed before the file is moved
        if (attempt == 0 && isBadFile(rc) && std::filesystem::exists(file)) {
            std::filesystem::path aside = moveAside(file);
            if (!aside.empty()) {
                Log::warning("The preference store " + file.string() +
                             " is damaged or not a database (" + reason + "); moved it to " +
                             aside.string() + " and started a fresh store");
                continue;
            }
        }
        Log::error("Could not open the preference store " + file.string() + " (" + reason +
                   "); preferences are kept in memory only and will not be saved");
        break;
    }
    return store;
}

int PreferenceStore::checkpointsDone() const {
    return db_ ? db_->checkpoints.load() : 0;
}

PreferenceStore* PreferenceStore::current() {
    auto& list = installed();
    return list.empty() ? nullptr : list.back();
}

template <class T>
const T* PreferenceStore::find(std::string_view key) const {
    auto it = cache_.find(key);
    return it == cache_.end() ? nullptr : std::get_if<T>(&it->second.value);
}

PreferenceStore::Cache::value_type& PreferenceStore::slot(std::string_view key) {
    auto it = cache_.find(key);
    if (it == cache_.end()) it = cache_.emplace(std::string(key), Entry{}).first;
    if (!it->second.dirty) {
        it->second.dirty = true;
        dirty_.push_back(&*it);
    }
    return *it;
}

void PreferenceStore::unmarkDirty(Cache::value_type& item) {
    if (!item.second.dirty) return;
    dirty_.erase(std::remove(dirty_.begin(), dirty_.end(), &item), dirty_.end());
    item.second.dirty = false;
}

int PreferenceStore::getInt(std::string_view key, int def) const {
    const int* v = find<int>(key);
    return v ? *v : def;
}
float PreferenceStore::getFloat(std::string_view key, float def) const {
    const float* v = find<float>(key);
    return v ? *v : def;
}
std::string PreferenceStore::getString(std::string_view key, std::string_view def) const {
    const std::string* v = find<std::string>(key);
    return v ? *v : std::string(def);
}

void PreferenceStore::setInt(std::string_view key, int v) {
    slot(key).second.value = v;
}
void PreferenceStore::setFloat(std::string_view key, float v) {
    slot(key).second.value = v;
}
void PreferenceStore::setString(std::string_view key, std::string_view v) {
    Value& value = slot(key).second.value;
    if (auto* text = std::get_if<std::string>(&value))
        text->assign(v);  // keeps the buffer
    else
        value = std::string(v);
}

bool PreferenceStore::hasKey(std::string_view key) const {
    return cache_.find(key) != cache_.end();
}

void PreferenceStore::deleteKey(std::string_view key) {
    auto it = cache_.find(key);
    if (it == cache_.end()) return;
    unmarkDirty(*it);
    cache_.erase(it);
    deleted_.emplace_back(key);
}

void PreferenceStore::deleteAll() {
    cache_.clear();
    dirty_.clear();
    deleted_.clear();
    clearAll_ = true;
}

void PreferenceStore::commit() {
    if (db_) db_->reportBackgroundError();
    if (dirty_.empty() && deleted_.empty() && !clearAll_) return;
    auto settle = [this] {
        for (auto* item : dirty_) item->second.dirty = false;
        dirty_.clear();
        deleted_.clear();
        clearAll_ = false;
    };
    if (!db_) return settle();

    Database& d = *db_;
    int rc = d.begin.run();
    if ((rc & 0xff) == SQLITE_BUSY) return;  // the checkpointer has the log: next frame
    auto failed = [&](int code) {
        if (!d.commitFailing)
            Log::error("Preference store: could not commit to " + file_.string() + " (" +
                       sqlite3_errstr(code) + "); trying again next frame");
        d.commitFailing = true;
        if (sqlite3_get_autocommit(d.db) == 0) d.rollback.run();
    };
    if (rc != SQLITE_DONE) return failed(rc);
    if (clearAll_ && (rc = d.removeAll.run()) != SQLITE_DONE) return failed(rc);
    for (const std::string& key : deleted_) {
        sqlite3_bind_text(d.remove.get(), 1, key.data(), static_cast<int>(key.size()),
                          SQLITE_STATIC);
        if ((rc = d.remove.run()) != SQLITE_DONE) return failed(rc);
    }
    for (auto* item : dirty_) {
        sqlite3_stmt* s = d.upsert.get();
        const std::string& key = item->first;
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        const Value& value = item->second.value;
        sqlite3_bind_int(s, 2, static_cast<int>(value.index()));
        if (auto* i = std::get_if<int>(&value))
            sqlite3_bind_int(s, 3, *i);
        else if (auto* f = std::get_if<float>(&value))
            sqlite3_bind_double(s, 3, *f);
        else {
            const std::string& text = std::get<std::string>(value);
            sqlite3_bind_text(s, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        if ((rc = d.upsert.run()) != SQLITE_DONE) return failed(rc);
    }
    if ((rc = d.commit.run()) != SQLITE_DONE) return failed(rc);
    if (d.commitFailing) Log::info("Preference store: committing again");
    d.commitFailing = false;
    settle();
}

void PreferenceStore::frameEnd() {
    commit();
}

void PreferenceStore::shutdown() {
    if (!db_) return;
    db_->stopBackground();
    // Nothing else holds the database now; a busy moment here may wait.
    sqlite3_busy_timeout(db_->db, 2000);
    commit();
    sqlite3_wal_checkpoint_v2(db_->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

void PreferenceStore::close() {
    if (!db_) return;
    shutdown();
    db_.reset();
}

// Preferences

PreferenceStore& Preferences::store() {
    if (PreferenceStore* s = PreferenceStore::current()) return *s;
    static PreferenceStore fallback(false);
    static bool warned = false;
    if (!warned) {
        warned = true;
        Log::warning("No preference store is open; preferences are kept in memory only");
    }
    return fallback;
}

int Preferences::getInt(std::string_view key, int def) {
    return store().getInt(key, def);
}
float Preferences::getFloat(std::string_view key, float def) {
    return store().getFloat(key, def);
}
std::string Preferences::getString(std::string_view key, std::string_view def) {
    return store().getString(key, def);
}
void Preferences::setInt(std::string_view key, int v) {
    store().setInt(key, v);
}
void Preferences::setFloat(std::string_view key, float v) {
    store().setFloat(key, v);
}
void Preferences::setString(std::string_view key, std::string_view v) {
    store().setString(key, v);
}
bool Preferences::hasKey(std::string_view key) {
    return store().hasKey(key);
}
void Preferences::deleteKey(std::string_view key) {
    store().deleteKey(key);
}
void Preferences::deleteAll() {
    store().deleteAll();
}
void Preferences::save() {
    store().commit();
}

}  // namespace contrail
