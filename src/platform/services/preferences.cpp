// The preference store. Reads and writes go to the in-memory cache; at the end of a frame the
// writes since the last commit go to the database (preference_database.h) in one transaction.
#include "platform/services/preferences.h"

#include <algorithm>

#include "platform/engine/log.h"
#include "platform/services/data_folder.h"
#include "platform/services/lasting_storage.h"
#include "platform/services/preference_database.h"

namespace contrail {

namespace {

std::vector<PreferenceStore*>& installed() {
    static std::vector<PreferenceStore*> stores;
    return stores;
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
    store->file_ = file;
    std::filesystem::path folder = file.parent_path();
    store->lock_ = FolderLock::take(folder.empty() ? "." : folder);
    if (store->lock_->state() == FolderLock::State::HeldByAnother) {
        pid_t holder = store->lock_->holder();
        store->readOnly({SaveState::AnotherInstance, folder},
                        "another copy of the program" +
                            (holder ? " (process " + std::to_string(holder) + ")" : std::string()) +
                            " is using " + folder.string());
        return store;
    }
    PreferenceDatabase::repairLogPermissions(file);
    std::filesystem::path unwritable = PreferenceDatabase::unwritablePart(file);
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
    } else if (PreferenceDatabase::kindOf(code) == PreferenceDatabase::Failure::ReadOnly) {
        if (unwritable = PreferenceDatabase::unwritablePart(file); unwritable.empty())
            unwritable = file;
        store->readOnly({SaveState::ReadOnly, unwritable},
                        unwritable.string() + " cannot be written");
    } else {
        Log::error("Could not open the preference store " + file.string() + " (" + reason +
                   "); preferences are kept in memory only and will not be saved");
        store->state_ = {SaveState::NotOpened, file};
    }
    return store;
}

void PreferenceStore::fill(std::vector<PreferenceDatabase::Row>& rows) {
    for (auto& row : rows)
        cache_.insert_or_assign(std::move(row.key), Entry{std::move(row.value), false});
}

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

// The value stored and committed already, under the same type: writing it again is no change.
template <class T, class V>
bool PreferenceStore::standsAs(std::string_view key, const V& v) const {
    auto it = cache_.find(key);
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

bool PreferenceStore::write(PreferenceDatabase& d) {
    if (!d.beginWrite() || (clearAll_ && !d.removeAll())) return false;
    for (const std::string& key : deleted_)
        if (!d.remove(key)) return false;
    for (auto* item : dirty_)
        if (!d.put(item->first, item->second.value)) return false;
    return d.endWrite();
}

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
    if (db_) {
        const bool matters = pendingMatters();
        lastCommit_ = std::chrono::steady_clock::now();
        bool written = write(*db_);
        if (int rc = db_->failure()) {
            state_ = failureState(rc);
        } else if (written) {
            state_ = {};
        }
        if (!written) return;  // a busy database or a failure: the writes wait for the next frame
        lasting_storage::changed(matters ? lasting_storage::Soon::AtOnce
                                         : lasting_storage::Soon::Routine);
    }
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
            return {SaveState::ReadOnly, part.empty() ? file_ : part};
        }
        case PreferenceDatabase::Failure::Other:
            break;
    }
    return {SaveState::WriteFailed, file_};
}

void PreferenceStore::frameEnd() {
    if (db_ && pendingWrites() != 0 && lastCommit_ > std::chrono::steady_clock::now() - spacing_) {
        db_->reportBackgroundError();
        return;  // these writes go with a later frame's
    }
    commit();
}

// Once: the engine's shutdown, and again the store's close. The log is emptied into the database
// before the one commit, so that a commit that failed for want of room has it now.
void PreferenceStore::shutdown() {
    if (!db_ || shutDown_) return;
    shutDown_ = true;
    db_->stopCheckpoints();
    db_->checkpointAll();
    commit();
    db_->checkpointAll();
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
SaveState Preferences::saveState() {
    return store().saveState();
}

}  // namespace contrail
