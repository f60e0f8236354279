// The data folder: chosen once at start-up, created when missing, locked while in use.
#include "platform/services/data_folder.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/engine/log.h"
#include "platform/services/files.h"
#include "platform/services/lasting_storage.h"

namespace contrail {

namespace {
std::filesystem::path& folderInUse() {
    static std::filesystem::path folder;
    return folder;
}

std::shared_ptr<FolderLock>& folderLock() {
    static std::shared_ptr<FolderLock> lock;
    return lock;
}

// The locks this process holds, by folder.
std::mutex& locksMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<std::filesystem::path, std::weak_ptr<FolderLock>>& heldLocks() {
    static std::map<std::filesystem::path, std::weak_ptr<FolderLock>> locks;
    return locks;
}

std::filesystem::path lockKey(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path key = std::filesystem::weakly_canonical(folder, ec);
    return ec ? std::filesystem::absolute(folder, ec) : key;
}

pid_t readPid(int fd) {
    char text[32] = {};
    ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    return n > 0 ? static_cast<pid_t>(std::atol(text)) : 0;
}

void writePid(int fd) {
    std::string text = std::to_string(::getpid()) + "\n";
    ssize_t written = ::ftruncate(fd, 0) == 0 ? ::pwrite(fd, text.data(), text.size(), 0) : -1;
    (void)written;  // the pid is only for the other copy's message; the lock holds without it
}
}  // namespace

std::shared_ptr<FolderLock> FolderLock::take(const std::filesystem::path& folder) {
    std::lock_guard guard(locksMutex());
    const std::filesystem::path key = lockKey(folder);
    auto& held = heldLocks();
    if (auto it = held.find(key); it != held.end()) {
        // A forked child finds its parent's entries; the lock is not its own.
        if (auto lock = it->second.lock(); lock && lock->owner_ == ::getpid()) return lock;
        held.erase(it);
    }
    std::shared_ptr<FolderLock> lock(new FolderLock);
    lock->folder_ = folder;
    lock->owner_ = ::getpid();
    if (lasting_storage::heldElsewhere()) {
        lock->state_ = State::HeldByAnother;  // a browser's other tab
        return lock;
    }
    const std::filesystem::path file = folder / kFileName;
    // A link in the lock file's place that points nowhere would make the lock wherever it
    // points: it is replaced by a file of its own, made beside it and renamed over it. A link
    // to a file is followed, as every copy follows it.
    std::error_code ec;
    const bool linked = std::filesystem::is_symlink(file, ec);
    if (linked && !std::filesystem::exists(file, ec)) {
        std::filesystem::path fresh = file.string() + "." + std::to_string(::getpid()) + ".new";
        int made = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (made >= 0) {
            ::close(made);
            if (::rename(fresh.c_str(), file.c_str()) == 0)
                Log::info("Replaced the link " + file.string() + " with a lock file of its own");
            else
                ::unlink(fresh.c_str());
        }
    }
    const int follow = linked && std::filesystem::exists(file, ec) ? 0 : O_NOFOLLOW;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | follow | O_CLOEXEC, 0644);
    bool canWrite = fd >= 0;
    if (fd < 0) fd = ::open(file.c_str(), O_RDONLY | follow | O_CLOEXEC);  // left read-only
    if (fd < 0) {
        lock->reason_ = std::string(kFileName) + ": " + std::strerror(errno);
        return lock;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        lock->state_ = errno == EWOULDBLOCK ? State::HeldByAnother : State::Unavailable;
        if (lock->state_ == State::HeldByAnother)
            lock->holder_ = readPid(fd);
        else
            lock->reason_ = std::string("locking ") + kFileName + ": " + std::strerror(errno);
        ::close(fd);
        return lock;
    }
    // Locked, but only worth it while the file is still the one under the name (another copy
    // may have replaced a link there meanwhile).
    struct stat opened {
    }, named{};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        lock->reason_ = std::string(kFileName) + " is not a file";
        ::close(fd);
        return lock;
    }
    if (::stat(file.c_str(), &named) != 0 || opened.st_ino != named.st_ino ||
        opened.st_dev != named.st_dev) {
        lock->reason_ = std::string(kFileName) + " changed while it was locked";
        ::close(fd);
        return lock;
    }
    lock->fd_ = fd;
    lock->state_ = State::Held;
    lock->holder_ = ::getpid();
    if (canWrite) writePid(fd);
    held[key] = lock;
    return lock;
}

FolderLock::~FolderLock() {
    // Closing the last descriptor lets the lock go. The lock file stays: removing it would let a
    // third copy lock a new file while the second still waits on the old one.
    if (fd_ >= 0) ::close(fd_);
}

std::filesystem::path DataFolder::resolve(const std::string& cliOverride) {
    if (!cliOverride.empty()) return cliOverride;
    if (const char* env = std::getenv("CONTRAIL_DATA_DIR"); env && *env) return env;
    // SDL_GetPrefPath needs no SDL_Init; it creates the folder itself.
    if (char* pref = SDL_GetPrefPath("Contrail", "Contrail")) {
        std::filesystem::path folder(pref);
        SDL_free(pref);
        return folder;
    }
    std::error_code ec;
    std::filesystem::path fallback = std::filesystem::current_path(ec) / "ContrailData";
    Log::warning(std::string("No per-user folder for saved progress (") + SDL_GetError() +
                 "); using " + fallback.string());
    return fallback;
}

void DataFolder::set(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    if (ec) absolute = folder;
    std::filesystem::create_directories(absolute, ec);
    if (ec)
        Log::error("Could not create the data folder " + absolute.string() + ": " + ec.message());
    folderInUse() = absolute;
    folderLock() = FolderLock::take(absolute);
    // Only with the lock: another copy's temporaries may be writes under way.
    if (folderLock()->state() != FolderLock::State::Held) return;
    if (int removed = files::removeLeftoverTemporaries(absolute))
        Log::info("Removed " + std::to_string(removed) + " temporary file" +
                  (removed == 1 ? "" : "s") + " that writes cut short left in " +
                  absolute.string());
}

const std::filesystem::path& DataFolder::path() {
    if (folderInUse().empty()) set(resolve());
    return folderInUse();
}

const FolderLock* DataFolder::lock() {
    return folderLock().get();
}

void DataFolder::clear() {
    folderInUse().clear();
    folderLock().reset();
}

}  // namespace contrail
