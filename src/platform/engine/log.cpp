// The log's sinks: stderr, the log file and the open captures.
#include "platform/engine/log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>

namespace contrail {

namespace {
// Turns each logged text into valid UTF-8 once, then hands the same line to the open captures, to
// stderr if echo is on and the level is high enough, and to the log file if one is open. Captures
// and the file take every level; the echo settings affect stderr alone. The file's state sits
// behind one mutex, which the Log functions take before calling into it, since the file's own
// methods do not lock. A file that would outgrow its limit is renamed and a new one begun.
bool gEcho = true;
LogLevel gEchoLevel = LogLevel::Info;

// The file: written from whichever thread logs (the store's checkpoints log from their own).
struct LogFile {
    std::mutex mutex;
    std::ofstream out;
    std::filesystem::path path;
    std::uintmax_t maxBytes = 0;
    std::uintmax_t bytes = 0;

    // Appends to an existing file and counts its present size towards the limit; one already full
    // is moved aside first. On failure the path is left empty.
    bool open(const std::filesystem::path& p, std::uintmax_t max) {
        out.close();
        path = p;
        maxBytes = max;
        std::error_code ec;
        bytes = std::filesystem::exists(p, ec) ? std::filesystem::file_size(p, ec) : 0;
        if (ec) bytes = 0;
        if (bytes >= maxBytes) {
            moveAside();
        } else {
            out.open(p, std::ios::app | std::ios::binary);
        }
        if (!out) path.clear();
        return out.good();
    }
    // Keeps one older file: the rename replaces an earlier ".1". A rename error goes into `ec` and
    // does not throw, and the truncating open then starts from empty either way.
    void moveAside() {
        out.close();
        std::error_code ec;
        std::filesystem::path old = path;
        old += ".1";
        std::filesystem::rename(path, old, ec);
        out.open(path, std::ios::trunc | std::ios::binary);
        bytes = 0;
    }
    void write(LogLevel level, std::string_view text) {
        if (!out.is_open()) return;
        std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[32];
        std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
        std::string line = std::string(stamp, n) + " [" + toString(level) + "] ";
        line.append(text);
        line += '\n';
        // The limit is checked before writing: with a limit of 100 and 80 bytes in the file, a
        // 30-byte line goes to a new file, whose count becomes 30. A line longer than the limit is
        // still written whole, into an empty file.
        if (bytes + line.size() > maxBytes && bytes > 0) moveAside();
        out << line;
        out.flush();  // a crash still leaves what led up to it
        bytes += line.size();
    }
};
LogFile& logFile() {
    static LogFile file;
    return file;
}
std::vector<LogCapture*>& captures() {
    static std::vector<LogCapture*> list;
    return list;
}
}  // namespace

// `text` as valid UTF-8: a byte that starts no whole character (a file name or a stored text
// in another encoding, say) is written as \xNN. Every sink then takes any bytes as they come.
std::string Log::printable(std::string_view text) {
    auto continuation = [&](std::size_t at) {
        return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    std::string out;
    std::size_t copied = 0;  // text before this is in `out` already
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        // C0 and C1 could only begin over-long forms, so they count as no lead byte, like F5 and
        // above.
        std::size_t length = c < 0x80                 ? 1
                             : c >= 0xC2 && c <= 0xDF ? 2
                             : c >= 0xE0 && c <= 0xEF ? 3
                             : c >= 0xF0 && c <= 0xF4 ? 4
                                                      : 0;
        bool whole = length != 0;
        for (std::size_t k = 1; whole && k < length; ++k) whole = continuation(i + k);
        if (whole && length >= 3) {
            // No over-long forms, no surrogates, nothing past U+10FFFF.
            auto c1 = static_cast<unsigned char>(text[i + 1]);
            if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) ||
                (c == 0xF4 && c1 > 0x8F))
                whole = false;
        }
        if (whole) {
            i += length;
            continue;
        }
        static constexpr char kHex[] = "0123456789ABCDEF";
        out.append(text.substr(copied, i - copied));
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
        // Only this one byte is escaped and the scan resumes at the next, so a cut-off E2 82 at
        // the end becomes \xE2\x82.
        copied = ++i;
    }
    // An escape sets `copied` to at least 1, so 0 means the text was valid throughout.
    if (copied == 0) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

const char* toString(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::write(LogLevel level, std::string_view raw) {
    const std::string line = printable(raw);
    const std::string_view text = line;
    for (LogCapture* c : captures()) c->entries_.push_back({level, line});
    if (gEcho && level >= gEchoLevel) std::cerr << "[" << toString(level) << "] " << text << "\n";
    LogFile& file = logFile();
    std::lock_guard lock(file.mutex);
    file.write(level, text);
}

void Log::setEchoLevel(LogLevel lowest) {
    gEchoLevel = lowest;
}
LogLevel Log::echoLevel() {
    return gEchoLevel;
}

bool Log::openFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    LogFile& f = logFile();
    std::lock_guard lock(f.mutex);
    // A limit of at least 1 keeps an empty or new file, at 0 bytes, from counting as full.
    return f.open(file, std::max<std::uintmax_t>(maxBytes, 1));
}

void Log::closeFile() {
    LogFile& f = logFile();
    std::lock_guard lock(f.mutex);
    f.out.close();
    f.path.clear();
}

std::filesystem::path Log::filePath() {
    LogFile& f = logFile();
    std::lock_guard lock(f.mutex);
    return f.path;
}

void Log::setEcho(bool on) {
    gEcho = on;
}
bool Log::echo() {
    return gEcho;
}

LogCapture::LogCapture() {
    captures().push_back(this);
}
// `Log::write` goes through the listed pointers, so a capture must leave the list before it is
// gone.
LogCapture::~LogCapture() {
    auto& list = captures();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Matches exactly this level, not those above it; an empty needle counts every entry of the level.
int LogCapture::count(LogLevel level, std::string_view needle) const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.level == level && e.text.find(needle) != std::string::npos;
    }));
}

bool LogCapture::contains(std::string_view needle) const {
    return find(needle) >= 0;
}

int LogCapture::find(std::string_view needle, int from) const {
    // A negative `from` starts at the first entry; one past the end finds nothing and gives -1.
    for (int i = std::max(0, from); i < static_cast<int>(entries_.size()); ++i)
        if (entries_[i].text.find(needle) != std::string::npos) return i;
    return -1;
}

}  // namespace contrail
