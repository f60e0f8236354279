// Whole-file helpers for the data folder: test, read, atomic write, delete.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace contrail::files {

bool exists(const std::filesystem::path& file);
// The whole file, or nothing with the reason in `error`; also nothing when it is longer than
// `maxBytes` (it is not read past that), or is not a regular file (a pipe, a device, a folder:
// refused without waiting on it).
std::optional<std::string> readText(const std::filesystem::path& file, std::string* error = nullptr,
                                    std::size_t maxBytes = std::string::npos);
// Writes a temporary file in the same folder, syncs it and renames it over `file`, so a crash
// or a failed write leaves either the old file or the new one, never a torn one. On failure
// the old file is untouched, the temporary is gone and `error` says why.
bool writeTextAtomic(const std::filesystem::path& file, std::string_view text,
                     std::string* error = nullptr);
// True when a file was there and is gone now.
bool remove(const std::filesystem::path& file);
// Removes the temporaries in `folder` that atomic writes cut short (by a kill or a power cut)
// left there; returns how many.
int removeLeftoverTemporaries(const std::filesystem::path& folder);

}  // namespace contrail::files
