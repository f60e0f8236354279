// The log's sinks: stderr and the open captures.
#include "platform/engine/log.h"

#include <algorithm>
#include <iostream>

namespace contrail {

namespace {
bool gEcho = true;
std::vector<LogCapture*>& captures() {
    static std::vector<LogCapture*> list;
    return list;
}
}  // namespace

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

void Log::write(LogLevel level, std::string_view text) {
    for (LogCapture* c : captures()) c->entries_.push_back({level, std::string(text)});
    if (gEcho) std::cerr << "[" << toString(level) << "] " << text << "\n";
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
LogCapture::~LogCapture() {
    auto& list = captures();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

int LogCapture::count(LogLevel level, std::string_view needle) const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.level == level && e.text.find(needle) != std::string::npos;
    }));
}

bool LogCapture::contains(std::string_view needle) const {
    return find(needle) >= 0;
}

int LogCapture::find(std::string_view needle, int from) const {
    for (int i = std::max(0, from); i < static_cast<int>(entries_.size()); ++i)
        if (entries_[i].text.find(needle) != std::string::npos) return i;
    return -1;
}

}  // namespace contrail
