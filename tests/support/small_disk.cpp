// The small disk: a pass-through SQLite file system that keeps count of file sizes.
#include "support/small_disk.h"

#include <sqlite3.h>

#include <new>
#include <stdexcept>

namespace contrail::test {

namespace {
// Puts a SQLite file system in front of the real one and refuses growth past a set number of
// bytes, so a full disk can be had on demand. Files opened through it pass their calls to the real
// file behind them, asking grow for room first and telling shrink what was given back. Sizes by
// name and their sum sit in the SmallDisk under one mutex. The disk must outlive the files opened
// through it, since they keep a pointer to it.
SmallDisk* diskOf(sqlite3_vfs* vfs) {
    return static_cast<SmallDisk*>(vfs->pAppData);
}
}  // namespace

// A file of the shim; the real file's own state follows it in the same allocation.
struct SmallDisk::File {
    // Must stay the first member: SQLite hands back a pointer to it, and of casts that pointer to
    // the whole File.
    sqlite3_file base{};
    SmallDisk* disk = nullptr;
    std::string name;  // empty for SQLite's nameless temporaries, which are not counted

    // The real file starts right behind this object, in the extra room the constructor asks for
    // through szOsFile.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    static File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

    // SQLite owns the memory, so the File is destroyed by hand and not freed. Its size stays
    // counted, as a closed file still takes up the disk.
    static int close(sqlite3_file* f) {
        File* self = of(f);
        int rc = self->real()->pMethods->xClose(self->real());
        self->~File();
        return rc;
    }
    static int read(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
        return of(f)->real()->pMethods->xRead(of(f)->real(), out, amount, offset);
    }
    // The end of the write counts, not its length: 4096 bytes at offset 8192 need a file of 12288.
    static int write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
        File* self = of(f);
        if (!self->name.empty() && !self->disk->grow(self->name, offset + amount))
            return SQLITE_FULL;
        return self->real()->pMethods->xWrite(self->real(), data, amount, offset);
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 size) {
        File* self = of(f);
        // A truncate can also lengthen a file, so room is asked for first; for a shorter size grow
        // agrees at once.
        if (!self->name.empty() && !self->disk->grow(self->name, size)) return SQLITE_FULL;
        int rc = self->real()->pMethods->xTruncate(self->real(), size);
        // The real size may differ: SQLite rounds it up to its chunks.
        if (rc == SQLITE_OK && !self->name.empty()) self->disk->shrink(self->name, realSize(f));
        return rc;
    }
    static sqlite3_int64 realSize(sqlite3_file* f) {
        sqlite3_int64 size = 0;
        of(f)->real()->pMethods->xFileSize(of(f)->real(), &size);
        return size;
    }
    static int sync(sqlite3_file* f, int flags) {
        return of(f)->real()->pMethods->xSync(of(f)->real(), flags);
    }
    static int fileSize(sqlite3_file* f, sqlite3_int64* size) {
        return of(f)->real()->pMethods->xFileSize(of(f)->real(), size);
    }
    static int lock(sqlite3_file* f, int level) {
        return of(f)->real()->pMethods->xLock(of(f)->real(), level);
    }
    static int unlock(sqlite3_file* f, int level) {
        return of(f)->real()->pMethods->xUnlock(of(f)->real(), level);
    }
    static int checkReserved(sqlite3_file* f, int* out) {
        return of(f)->real()->pMethods->xCheckReservedLock(of(f)->real(), out);
    }
    static int fileControl(sqlite3_file* f, int op, void* arg) {
        File* self = of(f);
        if (op != SQLITE_FCNTL_SIZE_HINT || self->name.empty())
            return self->real()->pMethods->xFileControl(self->real(), op, arg);
        // A hint makes SQLite allocate the room a file will grow into: room this disk may not
        // have. Refused, the file goes back to its size.
        sqlite3_int64 before = realSize(f);
        // Only the real file system knows how much it will allocate, so the growth is measured
        // afterwards. If 8192 became 32768 and that is refused, the file is cut back to 8192 and
        // the count was never raised.
        int rc = self->real()->pMethods->xFileControl(self->real(), op, arg);
        sqlite3_int64 after = realSize(f);
        if (after > before && !self->disk->grow(self->name, after)) {
            self->real()->pMethods->xTruncate(self->real(), before);
            return SQLITE_FULL;
        }
        return rc;
    }
    static int sectorSize(sqlite3_file* f) {
        return of(f)->real()->pMethods->xSectorSize(of(f)->real());
    }
    static int characteristics(sqlite3_file* f) {
        return of(f)->real()->pMethods->xDeviceCharacteristics(of(f)->real());
    }
    // The shared memory beside a log is a file too ("-shm"), made and grown as it is mapped.
    static int shmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        // Pages count from 0: with a size of 32768, page 1 needs 65536 bytes. Without extend no
        // new room is asked for, so nothing is counted.
        File* self = of(f);
        if (extend && !self->name.empty() &&
            !self->disk->grow(self->name + "-shm", static_cast<std::int64_t>(page + 1) * size))
            return SQLITE_IOERR_SHMSIZE;
        return self->real()->pMethods->xShmMap(self->real(), page, size, extend, out);
    }
    static int shmLock(sqlite3_file* f, int offset, int n, int flags) {
        return of(f)->real()->pMethods->xShmLock(of(f)->real(), offset, n, flags);
    }
    static void shmBarrier(sqlite3_file* f) { of(f)->real()->pMethods->xShmBarrier(of(f)->real()); }
    static int shmUnmap(sqlite3_file* f, int deleteFlag) {
        File* self = of(f);
        int rc = self->real()->pMethods->xShmUnmap(self->real(), deleteFlag);
        if (deleteFlag && !self->name.empty()) self->disk->shrink(self->name + "-shm", 0);
        return rc;
    }
    static int fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
        return of(f)->real()->pMethods->xFetch(of(f)->real(), offset, amount, out);
    }
    static int unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
        return of(f)->real()->pMethods->xUnfetch(of(f)->real(), offset, p);
    }

    static const sqlite3_io_methods methods;
};

// The leading 3 is the table's version, which tells SQLite that the shared memory and fetch
// entries are present. The entries go by position.
const sqlite3_io_methods SmallDisk::File::methods = {
    3,        close,         read,        write,      truncate,        sync,   fileSize, lock,
    unlock,   checkReserved, fileControl, sectorSize, characteristics, shmMap, shmLock,  shmBarrier,
    shmUnmap, fetch,         unfetch,
};

int SmallDisk::open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags,
                    int* outFlags) {
    File* f = new (file) File();
    f->disk = diskOf(vfs);
    if (name) f->name = name;
    sqlite3_vfs* real = f->disk->real_;
    int rc = real->xOpen(real, name, f->real(), flags, outFlags);
    // Without methods SQLite will not call xClose, so the File has to be destroyed here.
    if (!f->real()->pMethods) {
        f->~File();
        return rc;
    }
    // Set even when rc is an error: the real file has methods then, and SQLite's xClose must reach
    // it through close.
    f->base.pMethods = &File::methods;
    sqlite3_int64 size = 0;
    if (rc == SQLITE_OK && !f->name.empty() &&
        f->real()->pMethods->xFileSize(f->real(), &size) == SQLITE_OK) {
        std::lock_guard lock(f->disk->mutex_);
        std::int64_t& known = f->disk->sizes_[f->name];
        // Only the difference is added, so opening a known file of unchanged size adds nothing.
        // What a file already holds is counted even beyond the capacity.
        f->disk->used_ += size - known;
        known = size;
    }
    return rc;
}

int SmallDisk::remove(sqlite3_vfs* vfs, const char* name, int syncDir) {
    SmallDisk* disk = diskOf(vfs);
    int rc = disk->real_->xDelete(disk->real_, name, syncDir);
    // A failed delete leaves the file on the disk, so its bytes stay counted.
    if (rc == SQLITE_OK) {
        std::lock_guard lock(disk->mutex_);
        if (auto it = disk->sizes_.find(name); it != disk->sizes_.end()) {
            disk->used_ -= it->second;
            disk->sizes_.erase(it);
        }
    }
    return rc;
}

// Checks and books the room under one lock, so two connections cannot both take the last bytes.
// With a capacity of 10000, 8192 used and this file at 4096, an end of 5904 just fits, while 6000
// would make 10096 and is refused with the sizes unchanged.
bool SmallDisk::grow(const std::string& name, std::int64_t end) {
    std::lock_guard lock(mutex_);
    std::int64_t& size = sizes_[name];
    // Rewriting within the known size needs no room, so it succeeds even on a full disk.
    if (end <= size) return true;
    if (full_ || used_ + (end - size) > capacity_) {
        ++refusals_;
        return false;
    }
    used_ += end - size;
    size = end;
    return true;
}

void SmallDisk::shrink(const std::string& name, std::int64_t size) {
    std::lock_guard lock(mutex_);
    std::int64_t& known = sizes_[name];
    // Only ever lowers the count; growth has to go through grow, where it can be refused.
    if (size >= known) return;
    used_ -= known - size;
    known = size;
}

SmallDisk::SmallDisk(std::int64_t capacity) : capacity_(capacity) {
    // Looked up before the shim is registered as the default, or the shim would find itself here.
    real_ = sqlite3_vfs_find(nullptr);
    if (!real_) throw std::runtime_error("SQLite has no file system");
    shim_ = new sqlite3_vfs(*real_);
    shim_->iVersion = 1;  // what the shim forwards; SQLite asks nothing newer of it
    // SQLite allocates this much for a file: the File and the real file's state behind it.
    shim_->szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    shim_->pNext = nullptr;
    shim_->zName = "contrail-small-disk";
    shim_->pAppData = this;
    shim_->xOpen = &SmallDisk::open;
    shim_->xDelete = &SmallDisk::remove;
    // The rest are the real file system's own; they do not look at the file system they are
    // called on.
    sqlite3_vfs_register(shim_, 1);
}

SmallDisk::~SmallDisk() {
    // SQLite's list points at the shim, so it has to leave the list before it is freed.
    sqlite3_vfs_unregister(shim_);
    delete shim_;
}

// Also ends fillForGood. A capacity below what is used removes nothing; it only refuses further
// growth.
void SmallDisk::setCapacity(std::int64_t bytes) {
    std::lock_guard lock(mutex_);
    capacity_ = bytes;
    full_ = false;
}

// Refuses growth whatever the capacity, until setCapacity is called; rewriting and shrinking still
// work.
void SmallDisk::fillForGood() {
    std::lock_guard lock(mutex_);
    full_ = true;
}

std::int64_t SmallDisk::used() const {
    std::lock_guard lock(mutex_);
    return used_;
}

// Counts refused requests, not files: the same write tried twice on a full disk adds two.
int SmallDisk::refusals() const {
    std::lock_guard lock(mutex_);
    return refusals_;
}

}  // namespace contrail::test
