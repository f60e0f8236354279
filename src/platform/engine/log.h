// The game's log: information, warnings and errors to stderr (from a chosen level up), the whole
// text to a file of bounded size, and a capture that tests read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace contrail {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

class Log {
  public:
    static void info(std::string_view text) { write(LogLevel::Info, text); }
    static void warning(std::string_view text) { write(LogLevel::Warning, text); }
    static void error(std::string_view text) { write(LogLevel::Error, text); }
    // Every sink gets the text as valid UTF-8 (see printable()).
    static void write(LogLevel level, std::string_view text);
    // `text` with each byte that starts no whole UTF-8 character written as \xNN.
    static std::string printable(std::string_view text);

    // Echo to stderr (on by default; the test world turns it off and reads the capture).
    static void setEcho(bool on);
    static bool echo();
    // The lowest level echoed (every level by default; the program shows warnings and errors
    // unless asked for more).
    static void setEchoLevel(LogLevel lowest);
    static LogLevel echoLevel();

    // Every line from now on, of every level, also goes to `file`, appended. When the file
    // reaches `maxBytes` it is moved aside as FILE.1 (replacing an older one) and begun afresh,
    // so the two never hold much more than twice that. False when it cannot be opened; the log
    // goes on without it. Another file replaces the one open.
    static bool openFile(const std::filesystem::path& file, std::uintmax_t maxBytes);
    static void closeFile();
    static std::filesystem::path filePath();  // empty while none is open
};

// Collects every line written while it lives. Captures nest; each sees all lines.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& entries() const { return entries_; }
    // Lines of that level containing `needle`.
    int count(LogLevel level, std::string_view needle = {}) const;
    bool contains(std::string_view needle) const;
    // Index of the first entry at or after `from` containing `needle`, or -1.
    int find(std::string_view needle, int from = 0) const;
    void clear() { entries_.clear(); }

  private:
    friend class Log;
    std::vector<LogEntry> entries_;
};

const char* toString(LogLevel level);

}  // namespace contrail
