// The preference store's SQLite file. It runs in WAL mode with synchronous=NORMAL, so a commit
// only appends to the log and never syncs; the syncs happen in checkpoints, which a background
// thread runs on connections of its own while it holds the game's commits off (they then wait in
// memory for the next frame). On a disk with little room the game's connection checkpoints
// itself, so that the log never outgrows the room.
#include "platform/services/preference_database.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

#include "platform/engine/log.h"

namespace contrail {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "value) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS wal_marker (id INTEGER PRIMARY KEY, n INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO wal_marker (id, n) VALUES (1, 0);";

// A browser has no threads for the checkpoints and no shared memory for a write-ahead log's
// index: there the store keeps a rollback journal, each commit goes straight into the file, and
// there is nothing to checkpoint.
// Nor does a browser's file system in memory gain anything from a sync: there a sync is a copy
// of the whole data folder out to IndexedDB, with the game held until it is done, twice a
// commit. The page makes its own copies between frames (lasting_storage.h), when no commit is
// half done.
#ifdef __EMSCRIPTEN__
constexpr const char* kJournalMode = "PRAGMA journal_mode=DELETE";
constexpr const char* kSynchronous = "PRAGMA synchronous=OFF";
#else
constexpr const char* kJournalMode = "PRAGMA journal_mode=WAL";
constexpr const char* kSynchronous = "PRAGMA synchronous=NORMAL";
#endif

// The log is checkpointed once it holds this many pages (about a megabyte): every few seconds
// of a run that stores its distance each frame. On a disk with little room, at a quarter of the
// room; after a commit found the disk full, at half the length the log had then (when that is
// more than a few frames).
constexpr int kCheckpointFrames = 256;
constexpr int kFewestCheckpointFrames = 4;
constexpr std::uint64_t kLogFrameBytes = 4096 + 24;  // a page and its header

// The file grows by this much at a time, and never shrinks below a whole number of them. Keys
// added since the last checkpoint then usually fit in room the file already has: on a disk that
// the log filled, the checkpoint that empties it needs no more.
constexpr int kChunkBytes = 32 * 1024;

// The value's kind as stored; the same order as PreferenceValue.
enum Kind { kInt = 0, kFloat = 1, kText = 2 };

// A whole number as text, all of it and nothing else.
std::optional<sqlite3_int64> wholeNumberIn(std::string_view text) {
    sqlite3_int64 v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) return v;
    std::optional<double> d = storedNumber(text);
    if (!d || !(*d >= -9.2e18 && *d <= 9.2e18) || *d != std::floor(*d)) return {};
    return static_cast<sqlite3_int64>(*d);
}

// What a cell holds, for a warning: the value itself when it is short.
std::string describeCell(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_NULL:
            return "no value";
        case SQLITE_BLOB:
            return "bytes (" + std::to_string(sqlite3_column_bytes(stmt, column)) + ")";
        case SQLITE_INTEGER:
            return std::to_string(sqlite3_column_int64(stmt, column));
        case SQLITE_FLOAT: {
            char text[32];
            std::snprintf(text, sizeof text, "%.9g", sqlite3_column_double(stmt, column));
            return text;
        }
        default: {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            std::string text(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
            if (text.size() > 24) text = text.substr(0, 24) + "...";
            return "the text '" + text + "'";
        }
    }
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

bool writable(const std::filesystem::path& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

// `file` as the path of a URI: everything but unreserved characters and slashes escaped.
std::string uriPath(const std::filesystem::path& file) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : std::filesystem::absolute(file).string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

void setChunks(sqlite3* db) {
    int chunk = kChunkBytes;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_CHUNK_SIZE, &chunk);
}

int execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The first column of the first row of `sql`, as text; of every row, one a line, with `allRows`.
int queryText(sqlite3* db, const char* sql, std::string& out, bool allRows = false) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    out.clear();
    for (bool first = true; (rc = sqlite3_step(stmt)) == SQLITE_ROW; first = false) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        if (!first) out += '\n';
        out += text ? reinterpret_cast<const char*>(text) : "";
        if (!allRows) {
            rc = SQLITE_DONE;
            break;
        }
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    sqlite3_finalize(stmt);
    return rc;
}

// What an integrity check found, but pages no table uses: room lost, not values. A file whose
// header does not give its size (a stale size field) has the size of the file, and the room
// it was given to grow into then reads as pages never used. Empty when nothing else is wrong.
std::string withoutUnusedPages(const std::string& check) {
    std::string rest;
    std::istringstream lines(check);
    for (std::string line; std::getline(lines, line);) {
        unsigned page = 0;
        char tail = 0;
        if (line == "ok" || line == "*** in database main ***" ||
            std::sscanf(line.c_str(), "Page %u is never use%c", &page, &tail) == 2)
            continue;
        rest += (rest.empty() ? "" : "\n") + line;
    }
    return rest;
}

}  // namespace

// strtod, not from_chars: the browser's library has no from_chars for floating point.
std::optional<double> storedNumber(std::string_view text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return {};
    const std::string copy(text);  // strtod wants its end
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE) return {};
    return d;
}

// Statement

void PreferenceDatabase::Statement::finalize() {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

int PreferenceDatabase::Statement::prepare(sqlite3* db, const char* sql) {
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
}

int PreferenceDatabase::Statement::run() {
    int rc = sqlite3_step(stmt_);
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    return rc == SQLITE_ROW ? SQLITE_DONE : rc;
}

// Opening

std::unique_ptr<PreferenceDatabase> PreferenceDatabase::open(const std::filesystem::path& file,
                                                             std::vector<Row>& rows, int& code,
                                                             std::string& reason) {
    std::error_code ec;
    const std::uintmax_t foundSize = std::filesystem::file_size(file, ec);  // the largest if none
    std::vector<Row> salvaged;  // what could be read from a file moved aside
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::unique_ptr<PreferenceDatabase> db(new PreferenceDatabase);
        rows.clear();
        reason.clear();
        code = db->open(file, rows, reason);
        if (code == SQLITE_OK) {
            if (!salvaged.empty()) db->keep(salvaged, rows);
            return db;
        }
        db.reset();  // closed before the file is moved
        // A setup that failed once it had written (the file found wanting, or SQLite out of
        // room for a file that asks for more pages than it may have) rolled every page back,
        // but may have left the file longer (whole pages, whole chunks): it is put back at the
        // length it was found with, as it was found, whether it goes aside or stays.
        if (std::uintmax_t size = std::filesystem::file_size(file, ec); !ec && size > foundSize)
            std::filesystem::resize_file(file, foundSize, ec);
        if (attempt == 0 && isBadFile(code) && std::filesystem::exists(file)) {
            salvaged = salvage(file);
            std::filesystem::path aside = moveAside(file);
            if (!aside.empty()) {
                Log::warning("The preference store " + file.string() +
                             " is damaged or not a database (" + reason + "); moved it to " +
                             aside.string() + " and started a fresh store");
                continue;
            }
        }
        break;
    }
    rows.clear();
    return nullptr;
}

// The values of a damaged file that can be read, up to the first that cannot; a key found more
// than once is none of them (which of its values is the right one cannot be told).
std::vector<PreferenceDatabase::Row> PreferenceDatabase::salvage(
    const std::filesystem::path& file) {
    std::error_code ec;
    bool logged = std::filesystem::is_regular_file(file.string() + "-wal", ec);
    std::string name = logged ? file.string() : "file:" + uriPath(file) + "?immutable=1";
    sqlite3* db = nullptr;
    std::vector<Row> rows;
    if (sqlite3_open_v2(name.c_str(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                        nullptr) == SQLITE_OK)
        load(db, rows, /*partial=*/true);
    sqlite3_close_v2(db);
    std::map<std::string, int> seen;
    for (const Row& row : rows) ++seen[row.key];
    std::erase_if(rows,
                  [&](const Row& row) { return seen[row.key] != 1 || !row.unreadable.empty(); });
    return rows;
}

// Writes what was read from a file moved aside into this fresh store, and adds it to `rows`.
void PreferenceDatabase::keep(const std::vector<Row>& salvaged, std::vector<Row>& rows) {
    bool written = beginWrite();
    for (const Row& row : salvaged) written = written && put(row.key, row.value);
    written = written && endWrite();
    if (!written) {
        Log::warning("Preference store: the " + std::to_string(salvaged.size()) +
                     " values read from the damaged store could not be kept in the fresh one");
        return;
    }
    rows.insert(rows.end(), salvaged.begin(), salvaged.end());
    Log::warning("Preference store: kept the " + std::to_string(salvaged.size()) +
                 " values that could be read from the damaged store");
}

bool PreferenceDatabase::read(const std::filesystem::path& file, std::vector<Row>& rows,
                              std::string& reason) {
    rows.clear();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        reason = "there is no store yet";
        return false;
    }
    // Without a log everything is in the file itself, which is then read as it lies: a reader
    // of a logged database would otherwise make a log and shared memory beside it (or fail,
    // in a folder it cannot write).
    // An empty log (one a failed open made) holds nothing.
    const std::filesystem::path wal = file.string() + "-wal";
    bool logged =
        std::filesystem::is_regular_file(wal, ec) && std::filesystem::file_size(wal, ec) > 0 && !ec;
    std::string name = logged ? file.string() : "file:" + uriPath(file) + "?immutable=1";
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 500);
        rc = load(db, rows);
    }
    if (rc != SQLITE_OK) {
        reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        rows.clear();
    }
    sqlite3_close_v2(db);
    return rc == SQLITE_OK;
}

std::filesystem::path PreferenceDatabase::unwritablePart(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    bool allThere = true;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::path part = file.string() + suffix;
        if (::access(part.c_str(), F_OK) != 0)
            allThere = false;
        else if (!writable(part))
            return part;
    }
    if (!allThere && !writable(folder)) return folder;
    return {};
}

std::filesystem::path PreferenceDatabase::notAFile(const std::filesystem::path& file) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::path part = file.string() + suffix;
        struct stat info {};
        if (::stat(part.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return part;
    }
    return {};
}

void PreferenceDatabase::repairLogPermissions(const std::filesystem::path& file) {
    struct stat store {};
    if (::stat(file.c_str(), &store) != 0 || !writable(file)) return;
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path part = file.string() + suffix;
        struct stat info {};
        if (::stat(part.c_str(), &info) != 0 || writable(part) || info.st_uid != ::geteuid())
            continue;
        if (::chmod(part.c_str(), store.st_mode & 07777) == 0)
            Log::info("Preference store: " + part.string() +
                      " was left read-only; it has the store's permissions again");
    }
}

PreferenceDatabase::~PreferenceDatabase() {
    stopBackground();
    // Statements first, then the connection; the last close checkpoints and drops the log.
    for (Statement* s : {&begin_, &commit_, &rollback_, &upsert_, &remove_, &removeAll_})
        s->finalize();
    if (db_) sqlite3_close_v2(db_);
}

// Opens `file` and reads every stored value into `rows`. On failure the returned code says why
// and `reason` says it in words.
int PreferenceDatabase::open(const std::filesystem::path& file, std::vector<Row>& rows,
                             std::string& reason) {
    file_ = file;
    made_ = true;
    for (const char* part : {"", "-wal", "-journal"}) {
        std::error_code ec;
        auto size = std::filesystem::file_size(file.string() + part, ec);
        if (!ec ? size > 0 : ec != std::errc::no_such_file_or_directory) made_ = false;
    }
    int rc =
        sqlite3_open_v2(file.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) rc = setUp(rows);
    if (rc != SQLITE_OK) {
        reason = !faultText_.empty() ? faultText_ : db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        // A file the store needs (its log, its shared memory) that cannot be made for want of
        // room is a full disk, whatever part of SQLite ran into it.
        int error = db_ ? sqlite3_system_errno(db_) : 0;
        if (error == ENOSPC || error == EDQUOT) rc = SQLITE_FULL;
    }
    return rc;
}

int PreferenceDatabase::fault(int rc, std::string text) {
    faultText_ = std::move(text);
    return rc;
}

int PreferenceDatabase::setUp(std::vector<Row>& rows) {
    sqlite3_extended_result_codes(db_, 1);
    setChunks(db_);
    // A second copy of the game may hold the file for a moment at start-up.
    sqlite3_busy_timeout(db_, 500);
    // Check before writing anything, so that a file moved aside stays as it was found. The full
    // check, as the store is small: a check of the pages alone misses keys out of order or twice
    // over, which make a written value come back as another.
    std::string check;
    int rc = queryText(db_, "PRAGMA integrity_check", check, /*allRows=*/true);
    if (rc != SQLITE_OK) return rc;
    if (check = withoutUnusedPages(check); !check.empty())
        return fault(SQLITE_CORRUPT, "integrity check: " + check);
    // Each table as this store lays it out: its columns in order, the first its key, and no
    // row ids. A store table laid out otherwise (by a newer build, say) is read by the names of
    // its columns; a marker table laid out otherwise holds nothing of the player's.
    std::string prefsAside, markerAside, keyColumn, valueColumn, kindColumn;
    for (auto [table, columns] : {std::pair{"prefs", "key,kind,value"}, {"wal_marker", "id,n"}}) {
        std::string found, shape;
        std::string sql =
            std::string("SELECT group_concat(name, ',') FROM pragma_table_info('") + table + "')";
        if (rc = queryText(db_, sql.c_str(), found); rc != SQLITE_OK) return rc;
        if (found.empty()) continue;  // not there yet
        sql = "SELECT (SELECT wr FROM pragma_table_list WHERE name = '" + std::string(table) +
              "' AND schema = 'main') || ',' || (max(pk = 1 AND cid = 0) + sum(pk)) FROM "
              "pragma_table_info('" +
              table + "')";
        if (rc = queryText(db_, sql.c_str(), shape); rc != SQLITE_OK) return rc;
        // Ours: no row ids in the store table (a marker's id is its row id), the first column
        // the whole key.
        bool ours = found == columns && shape == (table == std::string("prefs") ? "1,2" : "0,2");
        if (ours) continue;
        std::string aside = std::string(table) + "_as_found";
        for (int n = 2;; ++n) {
            std::string taken;
            std::string probe = "SELECT count(*) FROM sqlite_schema WHERE name = '" + aside + "'";
            if (rc = queryText(db_, probe.c_str(), taken); rc != SQLITE_OK) return rc;
            if (taken == "0") break;
            aside = std::string(table) + "_as_found_" + std::to_string(n);
        }
        if (table == std::string("wal_marker")) {
            markerAside = aside;
            continue;
        }
        std::string names;
        sql = "SELECT name FROM pragma_table_info('prefs')";
        if (rc = queryText(db_, sql.c_str(), names, /*allRows=*/true); rc != SQLITE_OK) return rc;
        std::istringstream lines(names);
        for (std::string name; std::getline(lines, name);) {
            std::string lower = name;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower == "key" && keyColumn.empty()) keyColumn = name;
            if (lower == "value" && valueColumn.empty()) valueColumn = name;
            if (lower == "kind" && kindColumn.empty()) kindColumn = name;
        }
        if (keyColumn.empty() || valueColumn.empty())
            return fault(SQLITE_ERROR, "table prefs is not ours and has no key and value columns");
        prefsAside = aside;
    }
    // A store made just now holds nothing a sync would keep: it is set up without waiting on the
    // disk (a crash on the way leaves a file the next start finds wanting and makes afresh),
    // and from its first commit on it syncs as any other does.
    if (made_)
        if (rc = execute(db_, "PRAGMA synchronous=OFF"); rc != SQLITE_OK) return rc;
    // The store's tables and statements are made, and its values read, in one transaction: a
    // file found wanting on the way is rolled back to the bytes it had, and then moved aside.
    if (rc = execute(db_, "BEGIN IMMEDIATE"); rc != SQLITE_OK) return rc;
    if (!markerAside.empty()) {
        std::string sql = "ALTER TABLE wal_marker RENAME TO " + markerAside;
        rc = execute(db_, sql.c_str());
    }
    if (!rc && !prefsAside.empty()) {
        std::string sql = "ALTER TABLE prefs RENAME TO " + prefsAside;
        rc = execute(db_, sql.c_str());
    }
    if (rc || (rc = execute(db_, kSchema)) ||
        (!prefsAside.empty() && (rc = relayout(prefsAside, keyColumn, valueColumn, kindColumn))) ||
        (rc = begin_.prepare(db_, "BEGIN IMMEDIATE")) || (rc = commit_.prepare(db_, "COMMIT")) ||
        (rc = rollback_.prepare(db_, "ROLLBACK")) ||
        (rc = upsert_.prepare(db_,
                              "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
                              "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, "
                              "value = excluded.value")) ||
        (rc = remove_.prepare(db_, "DELETE FROM prefs WHERE key = ?1")) ||
        (rc = removeAll_.prepare(db_, "DELETE FROM prefs")) || (rc = load(db_, rows)) ||
        (rc = execute(db_, "COMMIT"))) {
        faultText_ = sqlite3_errmsg(db_);  // before the rollback, which would say "not an error"
        execute(db_, "ROLLBACK");
        return rc;
    }
    if (!prefsAside.empty())
        Log::warning("Preference store: " + file_.string() +
                     " kept its values in another layout; they are read and stored in this "
                     "one, and the table as found is kept as " +
                     prefsAside);
    else if (!markerAside.empty())
        Log::info("Preference store: the marker table of " + file_.string() +
                  " had another layout; it is kept as " + markerAside);
    std::string mode;
    if (rc = queryText(db_, kJournalMode, mode); rc != SQLITE_OK) return rc;
    if (!made_)
        if (rc = execute(db_, kSynchronous); rc != SQLITE_OK) return rc;
    // The store as it stands goes into the file (a log left by a crash, say). A failure only
    // leaves that to the first checkpoint.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (made_)
        if (rc = execute(db_, kSynchronous); rc != SQLITE_OK) return rc;
    // From here on a busy database makes a commit wait for the next frame, not the frame wait
    // for the database.
    sqlite3_busy_timeout(db_, 0);
    if (mode == "wal") startBackground();
    return SQLITE_OK;
}

// The rows of a store table laid out otherwise, copied into this layout as they are: the kind
// as that table gives it, else as the value's own type says. load() then reads them as any.
int PreferenceDatabase::relayout(const std::string& prefsAside, const std::string& keyColumn,
                                 const std::string& valueColumn, const std::string& kindColumn) {
    auto quoted = [](const std::string& name) {
        std::string out = "\"";
        for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        return out + "\"";
    };
    const std::string key = quoted(keyColumn), value = quoted(valueColumn);
    const std::string byType = "CASE typeof(" + value +
                               ") WHEN 'integer' THEN 0 WHEN 'real' THEN 1 WHEN 'text' THEN 2 "
                               "ELSE 3 END";
    std::string kind = byType;
    if (!kindColumn.empty())
        kind = "CASE WHEN " + quoted(kindColumn) + " IN (0, 1, 2) THEN " + quoted(kindColumn) +
               " ELSE " + byType + " END";
    std::string sql = "INSERT INTO prefs (key, kind, value) SELECT CAST(" + key + " AS TEXT), " +
                      kind + ", " + value + " FROM " + prefsAside + " WHERE " + key +
                      " IS NOT NULL ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, "
                      "value = excluded.value";
    return execute(db_, sql.c_str());
}

// Every row of the store. A value is read as the kind it was written as when it converts to it
// exactly (5000.0 and '5000' are the whole number 5000); a row of no known kind is read as its
// value's own type says. Anything else is a row that cannot be read, and says what it holds.
int PreferenceDatabase::load(sqlite3* db, std::vector<Row>& rows, bool partial) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        std::string key(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        Row row{std::move(key), 0, {}};
        const int type = sqlite3_column_type(stmt, 2);
        int kind =
            sqlite3_column_type(stmt, 1) == SQLITE_INTEGER ? sqlite3_column_int(stmt, 1) : -1;
        if (kind < kInt || kind > kText)
            kind = type == SQLITE_INTEGER ? kInt
                   : type == SQLITE_FLOAT ? kFloat
                   : type == SQLITE_TEXT  ? kText
                                          : -1;
        // What it holds, said before any conversion of the cell.
        std::string held = describeCell(stmt, 2);
        std::string_view cell;
        if (type == SQLITE_TEXT) {
            const char* v = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
            cell = std::string_view(v ? v : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 2)));
        }
        bool read = false;
        if (type == SQLITE_NULL || type == SQLITE_BLOB) {
            // nothing a value of any kind can be read from
        } else if (kind == kInt) {
            std::optional<sqlite3_int64> whole;
            if (type == SQLITE_INTEGER) {
                whole = sqlite3_column_int64(stmt, 2);
            } else if (type == SQLITE_FLOAT) {
                double d = sqlite3_column_double(stmt, 2);
                if (d >= -9.2e18 && d <= 9.2e18 && d == std::floor(d))
                    whole = static_cast<sqlite3_int64>(d);
            } else {
                whole = wholeNumberIn(cell);
            }
            if (whole && *whole >= std::numeric_limits<int>::min() &&
                *whole <= std::numeric_limits<int>::max()) {
                row.value = static_cast<int>(*whole);
                read = true;
            }
        } else if (kind == kFloat) {
            std::optional<double> d;
            if (type == SQLITE_TEXT)
                d = storedNumber(cell);
            else
                d = sqlite3_column_double(stmt, 2);
            if (d) {
                row.value = static_cast<float>(*d);
                read = true;
            }
        } else if (kind == kText) {
            row.value = std::string(cell);
            read = true;
        }
        if (!read) row.unreadable = std::move(held);
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE || partial ? SQLITE_OK : rc;
}

// Writing

bool PreferenceDatabase::beginWrite() {
    int rc = begin_.run();
    if ((rc & 0xff) == SQLITE_BUSY) return false;  // the checkpointer has the log: next frame
    return rc == SQLITE_DONE || failed(rc);
}

bool PreferenceDatabase::removeAll() {
    int rc = removeAll_.run();
    return rc == SQLITE_DONE || failed(rc);
}

bool PreferenceDatabase::remove(std::string_view key) {
    sqlite3_bind_text(remove_.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int rc = remove_.run();
    return rc == SQLITE_DONE || failed(rc);
}

bool PreferenceDatabase::put(std::string_view key, const PreferenceValue& value) {
    sqlite3_stmt* s = upsert_.get();
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(s, 2, static_cast<int>(value.index()));
    if (auto* i = std::get_if<int>(&value))
        sqlite3_bind_int(s, 3, *i);
    else if (auto* f = std::get_if<float>(&value))
        sqlite3_bind_double(s, 3, *f);
    else {
        const std::string& text = std::get<std::string>(value);
        sqlite3_bind_text(s, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    int rc = upsert_.run();
    return rc == SQLITE_DONE || failed(rc);
}

bool PreferenceDatabase::endWrite() {
    int rc = commit_.run();
    if (rc != SQLITE_DONE) return failed(rc);
    if (failure_) Log::info("Preference store: committing again");
    failure_ = 0;
    return true;
}

PreferenceDatabase::Failure PreferenceDatabase::kindOf(int rc) {
    if (rc == SQLITE_IOERR_SHMSIZE) return Failure::NoRoom;  // no room for the shared memory
    switch (rc & 0xff) {
        case SQLITE_FULL:
            return Failure::NoRoom;
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return Failure::ReadOnly;
        default:
            return Failure::Other;
    }
}

// Ends the transaction a write failed in; says so the first time.
bool PreferenceDatabase::failed(int rc) {
    if (!failure_)
        Log::error("Preference store: could not commit to " + file_.string() + " (" +
                   sqlite3_errstr(rc) + "); trying again next frame");
    failure_ = rc;
    if (sqlite3_get_autocommit(db_) == 0) rollback_.run();
    int primary = rc & 0xff;
    if (primary == SQLITE_FULL || primary == SQLITE_IOERR) makeRoom();
    return false;
}

// The log may be what filled the disk, and a full disk never lets a commit reach the length that
// asks for a checkpoint: copy it into the database and cut it to nothing now. From then on this
// connection checkpoints the log itself as its commits reach half the length that failed: the
// checkpoint thread, woken, could fall behind frames that come fast.
void PreferenceDatabase::makeRoom() {
    shortOfRoom_ = true;
    if (logFrames_ >= 2 * kFewestCheckpointFrames)
        checkpointFrames_ = std::min(checkpointFrames_, logFrames_ / 2);
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc == SQLITE_OK)
        logFrames_ = 0;
    else if ((rc & 0xff) == SQLITE_BUSY && thread_.joinable())
        requestCheckpoint();  // the checkpoint thread has the log; its pass starts it over
}

// Checkpoints

int PreferenceDatabase::onWalCommit(void* self, sqlite3* connection, const char*, int frames) {
    auto* db = static_cast<PreferenceDatabase*>(self);
    db->logFrames_ = frames;
    if (frames < db->checkpointFrames_) return SQLITE_OK;
    // Copied whole, the log starts over at the next commit (busy: the thread has it already).
    if (db->shortOfRoom_ &&
        sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                  nullptr) == SQLITE_OK)
        return SQLITE_OK;
    db->requestCheckpoint();
    return SQLITE_OK;
}

void PreferenceDatabase::startBackground() {
    checkpointFrames_ = kCheckpointFrames;
    // On a disk with less room than four such logs (about 4 MB), the log is kept to a quarter
    // of the room from the start.
    struct statvfs disk {};
    std::filesystem::path folder = file_.parent_path();
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &disk) == 0) {
        std::uint64_t room = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
        std::uint64_t quarter = room / kLogFrameBytes / 4;
        if (quarter < static_cast<std::uint64_t>(kCheckpointFrames)) {
            checkpointFrames_ = std::max(kFewestCheckpointFrames, static_cast<int>(quarter));
            shortOfRoom_ = true;
        }
    }
    // SQLite's own checkpoints are off: the background thread runs them, or, short of room,
    // this connection right after its commit.
    sqlite3_wal_autocheckpoint(db_, 0);
    sqlite3_wal_hook(db_, &PreferenceDatabase::onWalCommit, this);
    int rc = openBackground(background_);
    if (rc == SQLITE_OK) rc = openBackground(holder_);
    if (rc == SQLITE_OK)
        rc = markerBump_.prepare(holder_, "UPDATE wal_marker SET n = n + 1 WHERE id = 1");
    if (rc != SQLITE_OK) {
        sqlite3* failed = holder_ ? holder_ : background_;
        Log::warning(std::string("Preference store: no background checkpoints (") +
                     (failed ? sqlite3_errmsg(failed) : sqlite3_errstr(rc)) +
                     "); the log is checkpointed when the game quits");
        closeBackground();
        return;
    }
    thread_ = std::thread([this] { checkpointLoop(); });
}

int PreferenceDatabase::openBackground(sqlite3*& connection) {
    int rc = sqlite3_open_v2(sqlite3_db_filename(db_, "main"), &connection,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) rc = execute(connection, "PRAGMA synchronous=NORMAL");
    if (rc == SQLITE_OK) {
        setChunks(connection);
        sqlite3_wal_autocheckpoint(connection, 0);
        sqlite3_busy_handler(connection, &PreferenceDatabase::retrySoon, nullptr);
    }
    return rc;
}

// The game holds the write lock for some microseconds a frame; SQLite's own busy wait sleeps
// whole milliseconds and, against a game that commits often, may never find it free. Try again
// every 100 microseconds for up to a second.
int PreferenceDatabase::retrySoon(void*, int count) {
    if (count >= 10000) return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    return 1;
}

void PreferenceDatabase::closeBackground() {
    markerBump_.finalize();
    for (sqlite3** connection : {&background_, &holder_}) {
        sqlite3_close_v2(*connection);
        *connection = nullptr;
    }
}

void PreferenceDatabase::requestCheckpoint() {
    {
        std::lock_guard lock(mutex_);
        if (requested_) return;
        requested_ = true;
    }
    wake_.notify_one();
}

void PreferenceDatabase::checkpointLoop() {
    bool failing = false;  // say a failing pass once, not at every pass until one works
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return requested_ || stopping_; });
        if (stopping_) return;
        requested_ = false;
        lock.unlock();
        std::optional<std::string> error = checkpointOnce();
        lock.lock();
        if (!error) continue;  // a pass that was held off tells nothing either way
        const bool failed = !error->empty();
        if (failed && !failing && backgroundError_.empty()) {
            backgroundError_ = std::move(*error);
            hasBackgroundError_ = true;
        }
        failing = failed;
    }
}

// One checkpoint pass. Returns an error text, empty when the pass worked, or nothing when it
// was held off (the database busy, or the game wrote while it copied) and tried nothing.
//
// The pass holds the game's commits off (`holder_` has the write lock) while it copies and
// syncs: a commit then finds the database busy and its writes wait in memory for the next
// frame; the frame itself never waits. Holding them off also keeps the game's writes away from
// the file system while it syncs (a write during a sync can stall on the journal), and it lets
// the pass copy the whole log, so the log starts over instead of growing.
std::optional<std::string> PreferenceDatabase::checkpointOnce() {
    if (execute(holder_, "BEGIN IMMEDIATE") != SQLITE_OK) return std::nullopt;
    int logFrames = 0, copied = 0;
    int rc = sqlite3_wal_checkpoint_v2(background_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames,
                                       &copied);
    execute(holder_, "ROLLBACK");
    if (rc == SQLITE_BUSY) return std::nullopt;  // someone else checkpoints; try again later
    if (rc != SQLITE_OK) return std::string("checkpoint failed: ") + sqlite3_errmsg(background_);
    ++checkpoints_;
    if (copied != logFrames) return std::nullopt;
    // The whole log is in the database, so the next write starts it over, and that write syncs
    // the log's new header. Make it this thread's write, not the game's.
    if (execute(holder_, "BEGIN IMMEDIATE") != SQLITE_OK) return std::nullopt;
    rc = markerBump_.run();
    if (rc == SQLITE_DONE) rc = execute(holder_, "COMMIT");
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        execute(holder_, "ROLLBACK");
        return std::string("log restart failed: ") + sqlite3_errmsg(holder_);
    }
    return std::string();
}

void PreferenceDatabase::stopBackground() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    closeBackground();
    if (db_) sqlite3_wal_hook(db_, nullptr, nullptr);
}

void PreferenceDatabase::logBackgroundError() {
    std::string error;
    {
        std::lock_guard lock(mutex_);
        error = std::move(backgroundError_);
        backgroundError_.clear();
        hasBackgroundError_ = false;
    }
    Log::warning("Preference store: " + error);
}

// Shutdown

void PreferenceDatabase::stopCheckpoints() {
    stopBackground();
    sqlite3_busy_timeout(db_, 2000);
}

void PreferenceDatabase::checkpointAll() {
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

bool PreferenceDatabase::copyTo(const std::filesystem::path& copy, std::string& reason) {
    std::filesystem::path temporary = copy.string() + ".new";
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
    sqlite3* out = nullptr;
    int rc =
        sqlite3_open_v2(temporary.c_str(), &out,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(out, "main", db_, "main");
        if (!backup) {
            rc = sqlite3_errcode(out);
        } else {
            rc = sqlite3_backup_step(backup, -1);
            int finished = sqlite3_backup_finish(backup);
            rc = rc == SQLITE_DONE ? finished : rc;
        }
    }
    if (rc != SQLITE_OK) reason = out ? sqlite3_errmsg(out) : sqlite3_errstr(rc);
    // The copy is a file of its own: no log beside it.
    if (rc == SQLITE_OK) rc = execute(out, "PRAGMA journal_mode=DELETE");
    sqlite3_close_v2(out);
    if (rc == SQLITE_OK) std::filesystem::rename(temporary, copy, ec);
    if (rc != SQLITE_OK || ec) {
        if (ec) reason = ec.message();
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace contrail
