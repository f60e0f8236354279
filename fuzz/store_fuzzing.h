// What the preference-store fuzz targets share: a scratch folder of their own and the report of
// a broken property with the log that led to it.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/engine/log.h"

namespace contrail::fuzzing {

// A folder of its own in memory (tmpfs where there is one), so that the syncs cost nothing.
inline std::filesystem::path scratchFolder(const char* name) {
    namespace fs = std::filesystem;
    Log::setEcho(false);
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / (std::string(name) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) abort();
    return pattern;
}

[[noreturn]] inline void fail(const char* what, const LogCapture* log = nullptr) {
    fprintf(stderr, "property broken: %s\n", what);
    if (log)
        for (const LogEntry& e : log->entries())
            fprintf(stderr, "  [%s] %s\n", toString(e.level), e.text.c_str());
    abort();
}

}  // namespace contrail::fuzzing
