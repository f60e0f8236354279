// The preference store's SQLite file: opening it (a damaged file is moved aside, one that cannot
// be written is read), a frame's writes in one transaction, and the background thread that
// checkpoints the log. The game's connection is used from the main thread only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace contrail {

// A number written as text, all of it and nothing else; none when it is not one.
std::optional<double> storedNumber(std::string_view text);

// A stored value; the same alternatives, in the same order, as the store's cache holds.
using PreferenceValue = std::variant<int, float, std::string>;

// A stored value under its key. A row whose value cannot be read as the kind it was written as
// (an empty value, bytes, a whole number past 32 bits, text that is no number) says what it
// holds in `unreadable`, and its `value` means nothing.
struct PreferenceRow {
    std::string key;
    PreferenceValue value;
    std::string unreadable;
};

class PreferenceDatabase {
  public:
    using Row = PreferenceRow;

    // Opens (or creates) `file` for writing and reads every stored value into `rows`. Never
    // throws for a bad file: a file that is corrupt or not a database is moved aside under a
    // dated name with a warning and a fresh one is opened. A store table of another layout whose
    // key and value columns are found by name is read and rewritten in this layout, the table
    // as found kept beside it under another name. When nothing can be opened it returns null,
    // with the SQLite code in `code` (SQLITE_FULL when the disk had no room for a file the
    // store needs) and the reason in `reason`.
    static std::unique_ptr<PreferenceDatabase> open(const std::filesystem::path& file,
                                                    std::vector<Row>& rows, int& code,
                                                    std::string& reason);
    // Reads every stored value of `file`, the commits still in its log included, and writes
    // nothing: no log, no shared memory, no move of a damaged file. False, with the reason, when
    // it cannot be read.
    static bool read(const std::filesystem::path& file, std::vector<Row>& rows,
                     std::string& reason);
    // The first of the store's files (the database, its log, its shared memory) that this
    // program cannot write, else its folder when a file that is not there cannot be made in it;
    // empty when the store can be written.
    static std::filesystem::path unwritablePart(const std::filesystem::path& file);
    // The first of the store's files that is there but is not a file (a folder, say); empty
    // when there is none.
    static std::filesystem::path notAFile(const std::filesystem::path& file);
    // A connection that could not write the store (its file was read-only) leaves the log and
    // the shared memory it made with the same read-only mode, which would keep the store
    // unwritable once its file is put right: when the store's file can be written, those of its
    // files that are this user's get the store file's permissions again. Nothing is removed.
    static void repairLogPermissions(const std::filesystem::path& file);

    ~PreferenceDatabase();
    PreferenceDatabase(const PreferenceDatabase&) = delete;
    PreferenceDatabase& operator=(const PreferenceDatabase&) = delete;

    // A frame's writes go in one transaction: beginWrite, the changes, endWrite. Any false ends
    // it and the writes wait for the next frame. beginWrite is false without a word when a
    // checkpoint holds the database; any other failure is logged (once, until a commit works
    // again) and rolled back. Keys and texts are bound, never part of the SQL.
    bool beginWrite();
    bool removeAll();
    bool remove(std::string_view key);
    bool put(std::string_view key, const PreferenceValue& value);
    bool endWrite();
    // The SQLite code the last write failed with, until one goes in again; 0 when none failed.
    // A failure for want of room or of the disk itself empties the log to make room for the
    // next frame's try, and from then on the log is checkpointed before it grows that long.
    int failure() const { return failure_; }
    enum class Failure { NoRoom, ReadOnly, Other };
    static Failure kindOf(int rc);

    // Logs what the checkpoint thread ran into since the last call (main thread).
    void reportBackgroundError() {
        if (hasBackgroundError_.load(std::memory_order_relaxed)) logBackgroundError();
    }
    // Background checkpoints finished so far.
    int checkpointsDone() const { return checkpoints_.load(); }

    // At shutdown: stops the checkpoint thread for good. Nothing else holds the database then,
    // so a last commit may wait out a busy moment.
    void stopCheckpoints();
    // Copies the whole log into the database and empties it.
    void checkpointAll();
    // Writes the store as it stands to `copy` (under a temporary name, then renamed over it).
    // False, with the reason, when it cannot.
    bool copyTo(const std::filesystem::path& copy, std::string& reason);

  private:
    class Statement {
      public:
        Statement() = default;
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        ~Statement() { finalize(); }
        void finalize();
        int prepare(sqlite3* db, const char* sql);
        sqlite3_stmt* get() const { return stmt_; }
        // Runs a statement that returns no rows; leaves it reset and unbound.
        int run();

      private:
        sqlite3_stmt* stmt_ = nullptr;
    };

    PreferenceDatabase() = default;
    int open(const std::filesystem::path& file, std::vector<Row>& rows, std::string& reason);
    int fault(int rc, std::string text);
    int setUp(std::vector<Row>& rows);
    int relayout(const std::string& prefsAside, const std::string& keyColumn,
                 const std::string& valueColumn, const std::string& kindColumn);
    // Every row; with `partial`, the rows before one that cannot be read, and no failure.
    static int load(sqlite3* db, std::vector<Row>& rows, bool partial = false);
    static std::vector<Row> salvage(const std::filesystem::path& file);
    void keep(const std::vector<Row>& salvaged, std::vector<Row>& rows);
    bool failed(int rc);
    void makeRoom();

    static int onWalCommit(void* self, sqlite3*, const char*, int frames);
    static int retrySoon(void*, int count);
    void startBackground();
    int openBackground(sqlite3*& connection);
    void closeBackground();
    void requestCheckpoint();
    void checkpointLoop();
    std::optional<std::string> checkpointOnce();
    void stopBackground();
    void logBackgroundError();

    std::filesystem::path file_;
    bool made_ = false;  // open() makes the file: nothing of it, its log or its journal was there
    sqlite3* db_ = nullptr;  // the game's connection: main thread only
    Statement begin_, commit_, rollback_, upsert_, remove_, removeAll_;
    int failure_ = 0;           // log a failing commit once, not every frame
    int logFrames_ = 0;         // in the log after the last commit
    int checkpointFrames_ = 0;  // a longer log asks for a checkpoint
    bool shortOfRoom_ = false;  // little room, or a commit found none: checkpoint here, at once
    std::string faultText_;     // why open() failed, when SQLite itself did not say

    // The checkpoint thread's connections: one checkpoints, the other holds the game's writes
    // off when a pass has to finish the log, and writes the marker that starts the log over.
    sqlite3* background_ = nullptr;
    sqlite3* holder_ = nullptr;
    Statement markerBump_;  // prepared on `holder_`
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool stopping_ = false;
    std::string backgroundError_;  // under `mutex_`; logged by the main thread
    std::atomic<bool> hasBackgroundError_{false};
    std::atomic<int> checkpoints_{0};
};

}  // namespace contrail
