// The per-user folder that holds the preference store and the save file.
#pragma once

#include <filesystem>
#include <string>

namespace contrail {

class DataFolder {
  public:
    // Where the folder is: `--data-dir` (cliOverride), else CONTRAIL_DATA_DIR, else SDL's
    // per-user pref path for the app. Does not change the folder in use.
    static std::filesystem::path resolve(const std::string& cliOverride = "");
    // Uses `folder` from now on (made absolute), creating it when missing.
    static void set(const std::filesystem::path& folder);
    // The folder in use; resolved and set on first use when nobody set one.
    static const std::filesystem::path& path();
    // Forgets the folder, so the next path() resolves again (tests).
    static void clear();
};

}  // namespace contrail
