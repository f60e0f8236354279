// The preference store: integer, float and text values under exact keys, kept in memory and
// committed to SQLite (WAL) at the end of a frame; and `Preferences`, the static face the game
// calls.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/engine/engine.h"

namespace contrail {

class FolderLock;
class PreferenceDatabase;
struct PreferenceRow;

// Whether the store's writes reach its file, for whoever tells the player.
struct SaveState {
    enum Kind {
        Saving,           // commits go in (or the store lives in memory by design)
        DiskFull,         // the last commit found no room; tried again at frame ends
        WriteFailed,      // the last commit failed otherwise; tried again at frame ends
        ReadOnly,         // `where` cannot be written: the store was read, and is never saved
        AnotherInstance,  // another program uses the folder `where`: read, never saved
        NotOpened,        // `where` could not be opened: nothing read, nothing saved
        NoLock,           // the lock of the folder `where` cannot be taken (`why`): read, never
                          // saved, as by a second copy
    };
    Kind kind = Saving;
    std::filesystem::path where;
    std::string why = {};  // for NoLock: the reason

    bool saving() const { return kind == Saving; }
};

class PreferenceStore : public EngineSystem {
  public:
    // The store's file name inside the data folder.
    static constexpr std::string_view kFileName = "preferences.db";

    // Opens (or creates) the store in `file`. Never throws for a bad file: a file that is
    // corrupt or not a database is moved aside under a dated name with a warning and a fresh
    // store is opened; when nothing can be opened the store lives in memory (with an error).
    // It takes the lock of the file's folder first. When another program holds it, or a file
    // of the store cannot be written, the store is read from the file, says so (saveState()
    // and a warning) and is never written.
    static std::unique_ptr<PreferenceStore> open(const std::filesystem::path& file);
    // A store that never touches the disk.
    static std::unique_ptr<PreferenceStore> inMemory();
    ~PreferenceStore() override;
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // On a disk with no room for the files the store needs at start-up, the store is read as it
    // stands and the launch's writes are kept in memory; it tries to open again this often,
    // and commits them once it can.
    static constexpr std::chrono::seconds kReopenSpacing{3};
    // The store as found is copied here before the first repair of a launch writes over a
    // stored value (one copy kept).
    static constexpr std::string_view kBeforeRepairSuffix = ".before-repair";

    // A key never written reads as the default. One written with another type reads as its
    // value converted, when it converts exactly (5000.0 and "5000" are the integer 5000);
    // otherwise, as a value that cannot be read, as the default, with one warning.
    int getInt(std::string_view key, int def = 0) const;
    float getFloat(std::string_view key, float def = 0) const;
    std::string getString(std::string_view key, std::string_view def = "") const;
    void setInt(std::string_view key, int v);
    void setFloat(std::string_view key, float v);
    void setString(std::string_view key, std::string_view v);
    bool hasKey(std::string_view key) const;
    // The value under `key` as it is stored, of whatever type; none when absent.
    std::optional<std::variant<int, float, std::string>> stored(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();
    // The next write of `key` repairs the value stored under it: the store as found is copied
    // beside its file first (once a launch).
    void repairing(std::string_view key);

    // Commits the writes so far in one transaction. When the database is busy (a background
    // checkpoint holds it) the writes wait for the next frame rather than the frame for it.
    void commit();
    // Frames closer together than this commit together: a window's frames are further apart,
    // so each of them commits its own writes, while a headless run, hundreds of frames a real
    // second, commits a hundred times a second instead of every frame (a commit costs more than
    // the rest of such a frame). A crash loses at most the writes of this much real time before
    // the frame under way.
    static constexpr std::chrono::milliseconds kCommitSpacing{10};
    // Commits when the last commit was at least `spacing` ago (kCommitSpacing; zero commits
    // every frame).
    void frameEnd() override;
    void setCommitSpacing(std::chrono::steady_clock::duration spacing) { spacing_ = spacing; }
    // Keys written over and over (a distance stored every frame): a commit of these alone is
    // copied to lasting storage only every so often; any other key's commit is copied at once.
    void setRoutineKeys(std::vector<std::string> keys) { routine_ = std::move(keys); }
    // Whether the writes waiting for the next commit hold a key that is not routine.
    bool pendingMatters() const;
    void setReopenSpacing(std::chrono::steady_clock::duration spacing) {
        reopenSpacing_ = spacing;
        nextReopen_ = std::min(nextReopen_, std::chrono::steady_clock::now() + spacing);
    }
    void shutdown() override;  // makes room, commits once, final checkpoint

    const SaveState& saveState() const { return state_; }

    // The file the store was opened on; empty for one made in memory.
    const std::filesystem::path& file() const { return file_; }
    // Writes not yet committed (tests and the benchmark).
    std::size_t pendingWrites() const {
        return dirty_.size() + deleted_.size() + (clearAll_ ? 1 : 0);
    }

    // Background checkpoints finished so far (tests and the benchmark).
    int checkpointsDone() const;

    // The store installed most recently that is still alive, or null.
    static PreferenceStore* current();

  private:
    friend class Preferences;
    using Value = std::variant<int, float, std::string>;  // PreferenceValue, as stored
    struct Entry {
        Value value;
        bool dirty = false;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept {
            return std::hash<std::string_view>{}(key);
        }
    };
    using Cache = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;

    explicit PreferenceStore(bool install);
    template <class T>
    const T* find(std::string_view key) const;
    template <class T>
    std::optional<T> converted(std::string_view key) const;
    void cannotRead(std::string_view key, const std::string& what) const;
    Cache::value_type& slot(std::string_view key);
    template <class T, class V>
    bool standsAs(std::string_view key, const V& v) const;
    void unmarkDirty(Cache::value_type& item);
    void fill(std::vector<PreferenceRow>& rows);
    // A store that is read from its file and never written; `why` says so in the log.
    void readOnly(SaveState state, const std::string& why);
    // Opens the database again, after a start on a full disk.
    void reopen();
    void keepBeforeRepair();
    bool write(PreferenceDatabase& d);
    SaveState failureState(int rc) const;
    void close();

    Cache cache_;
    std::vector<Cache::value_type*> dirty_;  // entries written since the last commit
    std::vector<std::string> deleted_;       // keys deleted since the last commit
    bool clearAll_ = false;                  // deleteAll since the last commit
    std::vector<std::string> routine_;       // setRoutineKeys
    std::chrono::steady_clock::duration spacing_ = kCommitSpacing;
    std::chrono::steady_clock::time_point lastCommit_ =  // the last commit tried
        std::chrono::steady_clock::time_point::min();
    SaveState state_;
    std::filesystem::path file_;
    std::shared_ptr<FolderLock> lock_;  // held while the store may write its folder
    std::unique_ptr<PreferenceDatabase> db_;
    bool shutDown_ = false;
    bool installed_;
    // Keys whose stored value cannot be read as the game asks for it, with what it holds; a
    // write over one repairs it.
    mutable std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>> unreadable_;
    mutable std::unordered_map<std::string, bool, KeyHash, std::equal_to<>> warned_;
    bool repairPending_ = false;  // a repair waits for the copy of the store as found
    bool repairCopied_ = false;   // made this launch
    // A start on a full disk: the database is opened again at the next try.
    bool reopenPending_ = false;
    bool startedUnread_ = false;  // and nothing could be read from the store's file then
    std::chrono::steady_clock::time_point nextReopen_;
    std::chrono::steady_clock::duration reopenSpacing_ = kReopenSpacing;
};

// The game's preference calls, on the installed store. With none installed they use a
// process-wide store in memory and say so once in the log.
class Preferences {
  public:
    static int getInt(std::string_view key, int def = 0);
    static float getFloat(std::string_view key, float def = 0);
    static std::string getString(std::string_view key, std::string_view def = "");
    static void setInt(std::string_view key, int v);
    static void setFloat(std::string_view key, float v);
    static void setString(std::string_view key, std::string_view v);
    static bool hasKey(std::string_view key);
    static std::optional<std::variant<int, float, std::string>> stored(std::string_view key);
    static void deleteKey(std::string_view key);
    static void deleteAll();
    static void repairing(std::string_view key);
    static void save();
    // The installed store's state.
    static SaveState saveState();

  private:
    static PreferenceStore& store();
};

}  // namespace contrail
