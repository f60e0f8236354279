// A small disk for SQLite: while the object lives, SQLite's default file system is a shim over
// the real one that counts the bytes of the files it opens and refuses, with SQLITE_FULL as a
// full disk does, any write that would grow them past the capacity (and, with SQLITE_IOERR_SHMSIZE,
// a log's shared memory that would grow past it). Truncating and deleting give the room back.
// Connections opened before it was installed are not counted.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

struct sqlite3_vfs;
struct sqlite3_file;

namespace contrail::test {

class SmallDisk {
  public:
    explicit SmallDisk(std::int64_t capacity);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Frees room (a larger capacity) or fills the disk (a smaller one).
    void setCapacity(std::int64_t bytes);
    // Fills the disk: from now on a file grows only into room another one gave back.
    void fill() { setCapacity(used()); }
    // Fills the disk as other programs do: room a file gives back is taken at once, so no file
    // grows until setCapacity() frees some.
    void fillForGood();
    std::int64_t used() const;
    // Writes refused so far.
    int refusals() const;

  private:
    struct File;
    static int open(sqlite3_vfs*, const char*, sqlite3_file*, int, int*);
    static int remove(sqlite3_vfs*, const char*, int);

    // Called by the shim's files, under `mutex_`.
    bool grow(const std::string& name, std::int64_t end);
    void shrink(const std::string& name, std::int64_t size);

    mutable std::mutex mutex_;  // the checkpoint thread writes too
    std::int64_t capacity_;
    std::int64_t used_ = 0;
    bool full_ = false;  // fillForGood()
    int refusals_ = 0;
    std::map<std::string, std::int64_t> sizes_;
    sqlite3_vfs* real_;
    sqlite3_vfs* shim_;
};

}  // namespace contrail::test
