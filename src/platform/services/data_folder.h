// The per-user folder that holds the preference store and the save file, and the lock that keeps
// a second copy of the program from writing it at the same time.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

namespace contrail {

// An advisory lock on a folder (flock on its file "instance.lock"), taken by whatever of this
// program writes there. Holders in one process share one lock; it goes with the last of them,
// or with the process however it ends.
class FolderLock {
  public:
    static constexpr const char* kFileName = "instance.lock";
    enum class State {
        Held,           // this process holds it
        HeldByAnother,  // another process does: leave the folder's files alone
        Unavailable,    // no lock can be had here (say, a read-only folder); nobody holds one
    };

    static std::shared_ptr<FolderLock> take(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return state_; }
    const std::filesystem::path& folder() const { return folder_; }
    // The process that holds it, as that process wrote it in the lock file; 0 when unknown.
    pid_t holder() const { return holder_; }
    // Why it could not be taken, when it is Unavailable, in a few words ("instance.lock is not a
    // file").
    const std::string& reason() const { return reason_; }

  private:
    FolderLock() = default;

    std::filesystem::path folder_;
    State state_ = State::Unavailable;
    int fd_ = -1;
    pid_t owner_ = 0;  // the process that took it (a forked child inherits the object, not it)
    pid_t holder_ = 0;
    std::string reason_;
};

class DataFolder {
  public:
    // Where the folder is: `--data-dir` (cliOverride), else CONTRAIL_DATA_DIR, else SDL's
    // per-user pref path for the app. Does not change the folder in use.
    static std::filesystem::path resolve(const std::string& cliOverride = "");
    // Uses `folder` from now on (made absolute), creating it when missing, and takes its lock.
    // With the lock held, the temporary files that an atomic write cut short left there are
    // removed.
    static void set(const std::filesystem::path& folder);
    // The folder in use; resolved and set on first use when nobody set one.
    static const std::filesystem::path& path();
    // The folder's lock as set() found it; null before a folder is set.
    static const FolderLock* lock();
    // Forgets the folder and lets its lock go, so the next path() resolves again (tests).
    static void clear();
};

}  // namespace contrail
