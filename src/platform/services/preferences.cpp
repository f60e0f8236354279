// The preference store. Reads and writes go to the in-memory cache; at the end of a frame the
// writes since the last commit go to the database (preference_database.h) in one transaction.
#include "platform/services/preferences.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/engine/log.h"
#include "platform/services/data_folder.h"
#include "platform/services/lasting_storage.h"
#include "platform/services/preference_database.h"

namespace contrail {

namespace {

// The stores made with `install` set, oldest first, as plain pointers that own nothing. A store
// adds itself when constructed and takes itself out when destroyed, so no entry outlives its
// store. The list is a local static, so it exists from the first call on.
std::vector<PreferenceStore*>& installed() {
    static std::vector<PreferenceStore*> stores;
    return stores;
}

template <class T>
std::optional<T> convertedTo(const std::variant<int, float, std::string>& v);

// To an integer: a whole number, nothing lost.
template <>
std::optional<int> convertedTo<int>(const std::variant<int, float, std::string>& v) {
    // A float and a number read from text both pass through a double, which holds every 32-bit
    // integer exactly, so one check below serves both. 3.0 comes out as 3, while 2.5 gives none.
    double d = 0;
    if (auto* f = std::get_if<float>(&v)) {
        d = *f;
    } else if (auto* t = std::get_if<std::string>(&v)) {
        std::optional<double> n = storedNumber(*t);
        if (!n) return {};
        d = *n;
    } else {
        return std::get<int>(v);
    }
    // The range is tested before the cast, because casting a double an int cannot hold is
    // undefined. The test is written as a negation so that a NaN, which fails each comparison, is
    // turned away too. A stored float of 2147483648 is one past the largest int and gives none.
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) ||
        d != std::floor(d))
        return {};
    return static_cast<int>(d);
}

// To a float: a number a float holds as it is.
template <>
std::optional<float> convertedTo<float>(const std::variant<int, float, std::string>& v) {
    if (auto* i = std::get_if<int>(&v)) {
        auto f = static_cast<float>(*i);
        // Both sides are compared as doubles, which hold either one exactly. 16777216 survives the
        // trip; 16777217 becomes 16777216 as a float, so the two differ and the result is none.
        if (static_cast<double>(f) != static_cast<double>(*i)) return {};
        return f;
    }
    if (auto* t = std::get_if<std::string>(&v)) {
        std::optional<double> n = storedNumber(*t);
        // A finite number past the largest float, such as 1e39, is refused before the cast, which
        // would be undefined for it. An infinity passes, since a float has one. Unlike the integer
        // case, digits may be rounded here: 0.1 is accepted.
        if (!n || (std::isfinite(*n) && std::fabs(*n) > std::numeric_limits<float>::max()))
            return {};
        return static_cast<float>(*n);
    }
    return std::get<float>(v);
}

// To text: only text. A number is no text the game stores (its texts are names and marks).
template <>
std::optional<std::string> convertedTo<std::string>(
    const std::variant<int, float, std::string>& v) {
    if (auto* t = std::get_if<std::string>(&v)) return *t;
    return {};
}

// Nine significant digits are enough to tell any two floats apart, so 0.1f is shown as
// 0.100000001. The longest result, with sign, point and exponent, fits well within the 32
// characters.
std::string digitsOf(float f) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(f));
    return text;
}

// The words that complete "which is not ..." in the warnings of converted().
template <class T>
constexpr const char* kindName() {
    if constexpr (std::is_same_v<T, int>)
        return "an integer";
    else if constexpr (std::is_same_v<T, float>)
        return "a number";
    else
        return "text";
}

std::string described(const std::variant<int, float, std::string>& v) {
    if (auto* i = std::get_if<int>(&v)) return "the integer " + std::to_string(*i);
    if (auto* f = std::get_if<float>(&v)) return "the number " + digitsOf(*f);
    std::string text = std::get<std::string>(v);
    // Keeps a long text from flooding the log: 24 bytes are shown whole, while 25 or more are cut
    // to the first 24 and given dots.
    if (text.size() > 24) text = text.substr(0, 24) + "...";
    return "the text '" + text + "'";
}

}  // namespace

PreferenceStore::PreferenceStore(bool install) : installed_(install) {
    if (installed_) installed().push_back(this);
}

PreferenceStore::~PreferenceStore() {
    // Closing comes first, so the last commit runs while the store is still listed and its members
    // are alive.
    close();
    if (installed_) {
        auto& list = installed();
        // Removal is by address, so stores may be destroyed in any order. When the newest goes,
        // the one installed before it is current again.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

std::unique_ptr<PreferenceStore> PreferenceStore::inMemory() {
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(true));
}

// Returns a store whatever happens to the file: a failure shows in `state_`, and the store then
// works from memory. The store is installed before the lock is tried, so each early return still
// hands back one that Preferences will use. `file_` has to be set before readOnly(), which reads
// from it.
std::unique_ptr<PreferenceStore> PreferenceStore::open(const std::filesystem::path& file) {
    auto store = inMemory();
    store->file_ = file;
    std::filesystem::path folder = file.parent_path();
    store->lock_ = FolderLock::take(folder.empty() ? "." : folder);
    if (store->lock_->state() == FolderLock::State::HeldByAnother) {
        pid_t holder = store->lock_->holder();
        // A holder of 0 means the process is not known, and the number is left out of the message.
        store->readOnly({SaveState::AnotherInstance, folder},
                        "another copy of the program" +
                            (holder ? " (process " + std::to_string(holder) + ")" : std::string()) +
                            " is using " + folder.string());
        return store;
    }
    std::filesystem::path unwritable = PreferenceDatabase::unwritablePart(file);
    if (store->lock_->state() != FolderLock::State::Held && unwritable.empty()) {
        // Without the lock nothing keeps another copy from writing the store at the same time:
        // this one runs as a second copy would.
        const std::string why = store->lock_->reason();
        store->readOnly({SaveState::NoLock, folder, why},
                        "the lock " + (folder / FolderLock::kFileName).string() +
                            " cannot be taken (" + why + "), so this copy runs as a second copy");
        return store;
    }
    // A log or shared memory that is a folder (say) lets nothing open the store: that part is
    // named, and the progress is read from the file as it stands.
    if (std::filesystem::path odd = PreferenceDatabase::notAFile(file);
        !odd.empty() && odd != file) {
        store->readOnly({SaveState::NotOpened, odd}, odd.string() + " is not a file");
        return store;
    }
    PreferenceDatabase::repairLogPermissions(file);
    // Asked a second time because the repair may just have given the log and shared memory their
    // permissions back, which makes the earlier answer stale.
    unwritable = PreferenceDatabase::unwritablePart(file);
    if (!unwritable.empty()) {
        store->readOnly({SaveState::ReadOnly, unwritable},
                        unwritable.string() + " cannot be written");
        return store;
    }
    std::vector<PreferenceDatabase::Row> rows;
    int code = 0;
    std::string reason;
    store->db_ = PreferenceDatabase::open(file, rows, code, reason);
    if (store->db_) {
        store->fill(rows);
    } else if (PreferenceDatabase::kindOf(code) == PreferenceDatabase::Failure::NoRoom) {
        // The disk has no room for the files the store needs (its log's shared memory, say):
        // the progress is read as it stands and this launch's writes wait in memory for room.
        store->state_ = {SaveState::DiskFull, folder.empty() ? "." : folder};
        // A vector of its own, so that nothing the failed open may have left in `rows` reaches the
        // cache.
        std::vector<PreferenceDatabase::Row> found;
        std::string why;
        bool read = PreferenceDatabase::read(file, found, why);
        if (read) store->fill(found);
        std::error_code ec;
        // True only when there is a file whose contents could not be read. A missing file holds no
        // progress to lose, so a launch that finds none is not counted as unread. reopen() uses
        // this to decide whether the launch's writes or the stored values win.
        store->startedUnread_ = !read && std::filesystem::exists(file, ec);
        Log::warning("Preference store: the disk is full (" + reason + "); " +
                     (read ? "progress is read from " + file.string()
                           : "nothing could be read from " + file.string() + " (" + why + ")") +
                     ", and this launch's progress is kept in memory until there is room");
        // While this is set, commit() keeps the pending writes instead of dropping their marks,
        // and frameEnd() tries reopen() each time `nextReopen_` has passed.
        store->reopenPending_ = true;
        store->nextReopen_ = std::chrono::steady_clock::now() + store->reopenSpacing_;
    } else if (PreferenceDatabase::kindOf(code) == PreferenceDatabase::Failure::ReadOnly) {
        // SQLite found the store read-only although the checks above did not, so the part is
        // looked up again. The database file is named when no part stands out.
        if (unwritable = PreferenceDatabase::unwritablePart(file); unwritable.empty())
            unwritable = file;
        store->readOnly({SaveState::ReadOnly, unwritable},
                        unwritable.string() + " cannot be written");
    } else {
        Log::error("Could not open the preference store " + file.string() + " (" + reason +
                   "); preferences are kept in memory only and will not be saved");
        // With no database and no reopen pending, commit() only clears the marks, so values last
        // as long as this object.
        store->state_ = {SaveState::NotOpened, file};
    }
    return store;
}

// Tries again to open a store the disk had no room for, then merges the file with what the launch
// has written so far. With still no room it returns with the cache and the pending writes
// untouched; any other failure ends the tries for good.
void PreferenceStore::reopen() {
    // Set before the attempt, so a failed one also waits out the spacing rather than being
    // repeated every frame.
    nextReopen_ = std::chrono::steady_clock::now() + reopenSpacing_;
    std::vector<PreferenceDatabase::Row> rows;
    int code = 0;
    std::string reason;
    std::unique_ptr<PreferenceDatabase> db = PreferenceDatabase::open(file_, rows, code, reason);
    if (!db) {
        if (PreferenceDatabase::kindOf(code) == PreferenceDatabase::Failure::NoRoom) return;
        reopenPending_ = false;
        Log::error("Could not open the preference store " + file_.string() + " (" + reason +
                   "); preferences are kept in memory only and will not be saved");
        state_ = {SaveState::NotOpened, file_};
        return;
    }
    reopenPending_ = false;
    // What the file holds stands for every key this launch has not written. A launch that could
    // read nothing started from nothing: its writes of keys the file holds were made without
    // the stored progress, and the stored values stand.
    int dropped = 0;
    // Say the file holds 50 for a key and the launch wrote 70. If the stored progress had been
    // read at the start, 70 stays pending and is committed below. If `startedUnread_` is set, 50
    // replaces it and counts as one dropped value.
    for (auto& row : rows) {
        if (clearAll_) break;  // the launch erased the store
        // The commit below removes this row, so loading it would bring a deleted key back into the
        // cache.
        if (std::find(deleted_.begin(), deleted_.end(), row.key) != deleted_.end()) continue;
        auto it = cache_.find(row.key);
        if (it != cache_.end() && it->second.dirty) {
            if (!startedUnread_) continue;
            // Has to come before the entry is erased or overwritten: `dirty_` points at the entry
            // itself and would be left pointing at freed memory, or would write the stored value
            // back as a change.
            unmarkDirty(*it);
            ++dropped;
        }
        if (!row.unreadable.empty()) {
            // The cached value goes as well, so the key reads as never stored, as it would after a
            // normal open.
            if (it != cache_.end()) cache_.erase(it);
            unreadable_.insert_or_assign(row.key, row.unreadable);
            continue;
        }
        cache_.insert_or_assign(std::move(row.key), Entry{std::move(row.value), false});
    }
    if (dropped)
        Log::warning("Preference store: " + std::to_string(dropped) + " value" +
                     (dropped == 1 ? "" : "s") + " written before the store could be read " +
                     (dropped == 1 ? "is" : "are") + " dropped for the stored one" +
                     (dropped == 1 ? "" : "s"));
    // `db_` is set before commit(), which without a database and with `reopenPending_` already
    // false would clear the marks and lose the writes. `state_` is reset first too, since commit()
    // returns early when nothing is pending and may otherwise record a new failure.
    db_ = std::move(db);
    state_ = {};
    Log::info("Preference store: there is room on the disk again; committing to " + file_.string());
    commit();
}

// Takes the rows apart by moving from them. A readable one becomes a clean cache entry; an
// unreadable one is only noted in `unreadable_`, so hasKey() is false for it and the getters give
// their default.
void PreferenceStore::fill(std::vector<PreferenceDatabase::Row>& rows) {
    for (auto& row : rows) {
        if (!row.unreadable.empty()) {
            unreadable_.insert_or_assign(std::move(row.key), std::move(row.unreadable));
            continue;
        }
        cache_.insert_or_assign(std::move(row.key), Entry{std::move(row.value), false});
    }
}

// Used by open() for a store that may be read but not written. `db_` stays null, so later writes
// change the cache only and commit() forgets their marks.
void PreferenceStore::readOnly(SaveState state, const std::string& why) {
    state_ = std::move(state);
    std::vector<PreferenceDatabase::Row> rows;
    std::string reason;
    if (PreferenceDatabase::read(file_, rows, reason)) {
        fill(rows);
        Log::warning("Preference store: " + why + "; progress is read from " + file_.string() +
                     " but will not be saved");
    } else {
        Log::warning("Preference store: " + why + "; nothing could be read from " + file_.string() +
                     " (" + reason + ") and progress will not be saved");
    }
}

int PreferenceStore::checkpointsDone() const {
    return db_ ? db_->checkpointsDone() : 0;
}

// The newest installed store, or null when there is none. Preferences::store() has its own
// fallback for that case.
PreferenceStore* PreferenceStore::current() {
    auto& list = installed();
    return list.empty() ? nullptr : list.back();
}

template <class T>
const T* PreferenceStore::find(std::string_view key) const {
    auto it = cache_.find(key);
    return it == cache_.end() ? nullptr : std::get_if<T>(&it->second.value);
}

// A key's value, when there is one, as type T: converted when stored as another type.
template <class T>
std::optional<T> PreferenceStore::converted(std::string_view key) const {
    auto it = cache_.find(key);
    if (it == cache_.end()) {
        // An empty note is the mark left by repairing(), which has nothing to warn about.
        if (auto u = unreadable_.find(key); u != unreadable_.end() && !u->second.empty())
            cannotRead(key, u->second + ", which is not " + kindName<T>());
        return std::nullopt;
    }
    // The cached value keeps its stored type whether or not the conversion works. When it fails,
    // the key is still there for hasKey() and for a getter of the right type.
    std::optional<T> out = convertedTo<T>(it->second.value);
    if (!out)
        cannotRead(
            key, described(it->second.value) + ", which is not " + kindName<T>() + " as it stands");
    return out;
}

// Notes the key in `unreadable_`, so that the next write or delete of it asks for a copy of the
// store first, and warns once per key however often it is read. An earlier note is kept, since
// try_emplace does not overwrite.
void PreferenceStore::cannotRead(std::string_view key, const std::string& what) const {
    unreadable_.try_emplace(std::string(key), what);
    auto [it, first] = warned_.try_emplace(std::string(key), true);
    if (first)
        Log::warning("Stored \"" + std::string(key) + "\" holds " + what +
                     "; read as never stored");
}

// Lets a caller announce that it is about to replace a value it found to be bad. The next set or
// delete of the key then sets `repairPending_`, just as for a value that could not be read.
void PreferenceStore::repairing(std::string_view key) {
    unreadable_.try_emplace(std::string(key), std::string());
}

void PreferenceStore::keepBeforeRepair() {
    repairPending_ = false;
    if (repairCopied_ || !db_) return;
    // Set before the copy is tried, so there is one attempt for this store object. A second copy
    // would hold the store after a repair and overwrite the one as found. A failed copy is logged
    // and does not hold up the commit.
    repairCopied_ = true;
    std::filesystem::path copy = file_.string() + std::string(kBeforeRepairSuffix);
    std::string why;
    if (db_->copyTo(copy, why))
        Log::info("Preference store: kept the store as found as " + copy.string() +
                  " before repairing it");
    else
        Log::warning("Preference store: could not keep the store as found as " + copy.string() +
                     " (" + why + ")");
}

// The way in for every setter: finds or makes the entry, marks it for the next commit and returns
// it for the caller to assign. `dirty_` keeps the entry's address, so `cache_` must not move its
// entries when it grows. The flag keeps an entry from being listed twice when it is set several
// times in a frame.
PreferenceStore::Cache::value_type& PreferenceStore::slot(std::string_view key) {
    if (auto u = unreadable_.find(key); u != unreadable_.end()) {
        unreadable_.erase(u);
        repairPending_ = true;
    }
    auto it = cache_.find(key);
    if (it == cache_.end()) it = cache_.emplace(std::string(key), Entry{}).first;
    if (!it->second.dirty) {
        it->second.dirty = true;
        dirty_.push_back(&*it);
    }
    return *it;
}

// Call this before erasing an entry, as `dirty_` holds its address.
void PreferenceStore::unmarkDirty(Cache::value_type& item) {
    if (!item.second.dirty) return;
    dirty_.erase(std::remove(dirty_.begin(), dirty_.end(), &item), dirty_.end());
    item.second.dirty = false;
}

int PreferenceStore::getInt(std::string_view key, int def) const {
    // The usual case, a value stored under the asked type, needs no conversion. Otherwise a stored
    // 3.0 is returned as 3, while 3.5 gives `def` and one warning.
    if (const int* v = find<int>(key)) return *v;
    return converted<int>(key).value_or(def);
}
float PreferenceStore::getFloat(std::string_view key, float def) const {
    if (const float* v = find<float>(key)) return *v;
    return converted<float>(key).value_or(def);
}
std::string PreferenceStore::getString(std::string_view key, std::string_view def) const {
    if (const std::string* v = find<std::string>(key)) return *v;
    std::optional<std::string> v = converted<std::string>(key);
    return v ? *std::move(v) : std::string(def);
}

// The value stored and committed already, under the same type: writing it again is no change.
template <class T, class V>
bool PreferenceStore::standsAs(std::string_view key, const V& v) const {
    auto it = cache_.find(key);
    // An entry still waiting to be committed answers false; setting it again just overwrites the
    // value and adds no second mark. The type counts as well: the integer 1 and the float 1.0 are
    // different stored values, so going from one to the other is written.
    if (it == cache_.end() || it->second.dirty) return false;
    const T* stored = std::get_if<T>(&it->second.value);
    return stored && *stored == v;
}

void PreferenceStore::setInt(std::string_view key, int v) {
    if (standsAs<int>(key, v)) return;
    slot(key).second.value = v;
}
void PreferenceStore::setFloat(std::string_view key, float v) {
    if (standsAs<float>(key, v)) return;
    slot(key).second.value = v;
}
void PreferenceStore::setString(std::string_view key, std::string_view v) {
    if (standsAs<std::string>(key, v)) return;
    Value& value = slot(key).second.value;
    if (auto* text = std::get_if<std::string>(&value))
        text->assign(v);  // keeps the buffer
    else
        value = std::string(v);
}

// False for a row that could not be read when the file was loaded, since such rows never enter the
// cache.
bool PreferenceStore::hasKey(std::string_view key) const {
    return cache_.find(key) != cache_.end();
}

std::optional<PreferenceStore::Value> PreferenceStore::stored(std::string_view key) const {
    auto it = cache_.find(key);
    if (it == cache_.end()) return std::nullopt;
    return it->second.value;
}

void PreferenceStore::deleteKey(std::string_view key) {
    // A row that could not be read may be missing from the cache, so its removal is queued here;
    // the early return below would otherwise leave it in the file.
    if (auto u = unreadable_.find(key); u != unreadable_.end()) {
        unreadable_.erase(u);
        repairPending_ = true;
        deleted_.emplace_back(key);
    }
    auto it = cache_.find(key);
    if (it == cache_.end()) return;
    // Before the erase, which frees the entry that `dirty_` points to.
    unmarkDirty(*it);
    cache_.erase(it);
    deleted_.emplace_back(key);
}

void PreferenceStore::deleteAll() {
    cache_.clear();
    // These pointers lead into the cache just emptied. Single deletions are dropped too, as
    // removing everything covers them. Keys set after this call are marked afresh and written
    // after the removal.
    dirty_.clear();
    deleted_.clear();
    clearAll_ = true;
}

// The order matters: everything, then single keys, then the new values. A key deleted and set
// again in the same frame is in both lists and must end up stored. The lists are not changed here,
// so after a false the whole set can be written again in a new transaction.
bool PreferenceStore::write(PreferenceDatabase& d) {
    if (!d.beginWrite() || (clearAll_ && !d.removeAll())) return false;
    for (const std::string& key : deleted_)
        if (!d.remove(key)) return false;
    for (auto* item : dirty_)
        if (!d.put(item->first, item->second.value)) return false;
    return d.endWrite();
}

// Whether any waiting change concerns more than the keys in `routine_`. Erasing the store always
// does. commit() passes the answer on as how soon the change should be made lasting.
bool PreferenceStore::pendingMatters() const {
    auto routine = [this](std::string_view key) {
        return std::find(routine_.begin(), routine_.end(), key) != routine_.end();
    };
    if (clearAll_) return true;
    for (const std::string& key : deleted_)
        if (!routine(key)) return true;
    for (const auto* item : dirty_)
        if (!routine(item->first)) return true;
    return false;
}

void PreferenceStore::commit() {
    if (db_) db_->reportBackgroundError();
    if (dirty_.empty() && deleted_.empty() && !clearAll_) return;
    if (!db_ && reopenPending_) return;  // the writes wait for room to open the store
    if (db_) {
        // Asked while the lists are still full; they are emptied at the end.
        const bool matters = pendingMatters();
        // Before the write, so the copy holds the values as they were found.
        if (repairPending_) keepBeforeRepair();
        // Set for a failed try as well, so frameEnd() spaces out the retries too.
        lastCommit_ = std::chrono::steady_clock::now();
        bool written = write(*db_);
        // The code stays set until a write goes in again. A frame turned away by a running
        // checkpoint therefore keeps reporting an earlier failure, and with no earlier failure it
        // leaves `state_` as it was.
        if (int rc = db_->failure()) {
            state_ = failureState(rc);
        } else if (written) {
            state_ = {};
        }
        if (!written) return;  // a busy database or a failure: the writes wait for the next frame
        lasting_storage::changed(matters ? lasting_storage::Soon::AtOnce
                                         : lasting_storage::Soon::Routine);
    }
    // Reached after a successful write, or when there is no database to write to. In the second
    // case the marks are dropped so they do not pile up, and the values stay in the cache.
    for (auto* item : dirty_) item->second.dirty = false;
    dirty_.clear();
    deleted_.clear();
    clearAll_ = false;
}

SaveState PreferenceStore::failureState(int rc) const {
    switch (PreferenceDatabase::kindOf(rc)) {
        case PreferenceDatabase::Failure::NoRoom:
            return {SaveState::DiskFull, file_.parent_path()};
        case PreferenceDatabase::Failure::ReadOnly: {
            std::filesystem::path part = PreferenceDatabase::unwritablePart(file_);
            // The part may have become writable since the failure, and then the store's file is
            // named instead.
            return {SaveState::ReadOnly, part.empty() ? file_ : part};
        }
        case PreferenceDatabase::Failure::Other:
            break;
    }
    return {SaveState::WriteFailed, file_};
}

void PreferenceStore::frameEnd() {
    if (reopenPending_ && std::chrono::steady_clock::now() >= nextReopen_) reopen();
    // True when the last try was less than `spacing_` ago. Only the commit is put off: the getters
    // already see the new values in the cache, and what the checkpoint thread ran into is still
    // logged.
    if (db_ && pendingWrites() != 0 && lastCommit_ > std::chrono::steady_clock::now() - spacing_) {
        db_->reportBackgroundError();
        return;  // these writes go with a later frame's
    }
    commit();
}

// Once: the engine's shutdown, and again the store's close. The log is emptied into the database
// before the one commit, so that a commit that failed for want of room has it now.
void PreferenceStore::shutdown() {
    // Comes before the test of `db_`, since a reopen that works is what sets it.
    if (reopenPending_ && !shutDown_) reopen();  // one last try for room
    if (!db_ || shutDown_) return;
    shutDown_ = true;
    // The thread has to stop first: it could otherwise hold the database and turn away the last
    // commit, which has no later frame to wait for.
    db_->stopCheckpoints();
    db_->checkpointAll();
    commit();
    // Brings the commit just made out of the log and into the database file.
    db_->checkpointAll();
}

// Does nothing for a store that has no database and is not waiting for one. `lock_` is left alone,
// so the database is closed before the folder is let go.
void PreferenceStore::close() {
    if (!db_ && !reopenPending_) return;
    shutdown();
    db_.reset();
}

// Preferences

PreferenceStore& Preferences::store() {
    // Looked up on every call, so a store opened or closed later takes effect at once.
    if (PreferenceStore* s = PreferenceStore::current()) return *s;
    // Not installed, so it never becomes current() and any store opened later takes over. Values
    // set here are not carried over to that store.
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
std::optional<std::variant<int, float, std::string>> Preferences::stored(std::string_view key) {
    return store().stored(key);
}
void Preferences::deleteKey(std::string_view key) {
    store().deleteKey(key);
}
void Preferences::deleteAll() {
    store().deleteAll();
}
void Preferences::repairing(std::string_view key) {
    store().repairing(key);
}
// Commits at once, without the spacing that frameEnd() keeps.
void Preferences::save() {
    store().commit();
}
SaveState Preferences::saveState() {
    return store().saveState();
}

}  // namespace contrail
