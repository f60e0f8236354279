// Whole-file helpers over POSIX calls, so that a write can be synced before it replaces the
// old file and every failure comes with its reason.
#include "platform/services/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/services/lasting_storage.h"

namespace contrail::files {

namespace {
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kTemporaryLetters = 6;  // the XXXXXX of mkostemp

std::filesystem::path temporaryPattern(const std::filesystem::path& file) {
    return file.parent_path() / ("." + file.filename().string() + std::string(kTemporaryMark) +
                                 std::string(kTemporaryLetters, 'X'));
}

// ".<name>.tmp-" and six letters or digits: a name temporaryPattern() gives.
bool isTemporaryName(std::string_view name) {
    const std::size_t tail = kTemporaryMark.size() + kTemporaryLetters;
    if (name.size() < 2 + tail || name[0] != '.') return false;
    if (name.substr(name.size() - tail, kTemporaryMark.size()) != kTemporaryMark) return false;
    for (char c : name.substr(name.size() - kTemporaryLetters))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

bool fail(std::string* error, std::string_view what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    return false;
}

// Keeps errno of the first failure while closing or removing what is left behind.
class ErrnoKeeper {
  public:
    ErrnoKeeper() : saved_(errno) {}
    ~ErrnoKeeper() { errno = saved_; }

  private:
    int saved_;
};
}  // namespace

bool exists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::exists(file, ec);
}

std::optional<std::string> readText(const std::filesystem::path& file, std::string* error,
                                    std::size_t maxBytes) {
    // Opened without waiting (a pipe would wait for a writer for ever), then read only when it
    // is a plain file.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        fail(error, "cannot open");
        return std::nullopt;
    }
    std::string text;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        fail(error, "cannot read");
        ErrnoKeeper keep;
        ::close(fd);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        if (error)
            *error = std::string("not a regular file") + (S_ISDIR(info.st_mode) ? " (a directory)"
                                                          : S_ISFIFO(info.st_mode) ? " (a pipe)"
                                                          : S_ISSOCK(info.st_mode) ? " (a socket)"
                                                                                   : " (a device)");
        ::close(fd);
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (info.st_size > 0) text.reserve(std::min(static_cast<size_t>(info.st_size), maxBytes));
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail(error, "cannot read");
            ErrnoKeeper keep;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        // Counted as it comes rather than from fstat, which a file still growing outruns.
        if (static_cast<size_t>(n) > maxBytes - text.size()) {
            if (error) *error = "longer than " + std::to_string(maxBytes) + " bytes";
            ::close(fd);
            return std::nullopt;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

bool writeTextAtomic(const std::filesystem::path& file, std::string_view text, std::string* error) {
    // The temporary sits next to the file so that the rename stays on one file system.
    std::filesystem::path folder = file.parent_path();
    std::string pattern = temporaryPattern(file).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return fail(error, "cannot create a temporary file in " + folder.string());

    auto abandon = [&](std::string_view what) {
        fail(error, what);
        ErrnoKeeper keep;
        if (fd >= 0) ::close(fd);
        ::unlink(name.data());
        return false;
    };
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return abandon("cannot write");
        data += n;
        left -= static_cast<size_t>(n);
    }
    // (In a browser the folder is in memory, and a sync would copy all of it out with the
    // game held: the page copies it after the change instead.)
#ifndef __EMSCRIPTEN__
    if (::fsync(fd) != 0) return abandon("cannot sync");
#endif
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return abandon("cannot close");
    if (::rename(name.data(), file.c_str()) != 0) return abandon("cannot replace");
        // Sync the folder too, so that the rename itself survives a power cut.
#ifndef __EMSCRIPTEN__
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
    lasting_storage::changed();
    return true;
}

bool remove(const std::filesystem::path& file) {
    std::error_code ec;
    bool removed = std::filesystem::remove(file, ec);
    if (removed) lasting_storage::changed();
    return removed;
}

int removeLeftoverTemporaries(const std::filesystem::path& folder) {
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeError;
        if (!isTemporaryName(it->path().filename().string()) || !it->is_regular_file(typeError) ||
            typeError)
            continue;
        std::error_code removeError;
        if (std::filesystem::remove(it->path(), removeError)) ++removed;
    }
    return removed;
}

}  // namespace contrail::files
