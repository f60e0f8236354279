// Tavo_SaveLoad: the save file "SavedGame.json" in the data folder, written with a SHA-256 hash
// of its values so that an edited file is found and reset.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "progress/save_data.h"

namespace contrail {

class Tavo_SaveLoad {
  public:
    // A save file is a few lines; a longer one is not read, and is left as it is.
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;

    // Loads and checks the save file into SaveData::Instance, or creates it. A file whose hash
    // does not match its values is reset to the defaults and rewritten. A file that cannot be
    // read or parsed, or is longer than kMaxFileBytes, is logged as an error and left exactly as
    // it is.
    static void LoadProgress();
    // Hashes SaveData::Instance, stores the hash in it and writes the file atomically.
    static void SaveProgress();
    // The record the hash is taken over: Instance's values, hash unset.
    static SaveData SaveObjectCreator();
    // The indented JSON of that record.
    static std::string SaveObjectJSON();
    // SHA-256 of the UTF-8 bytes of `saveContent`, as 64 lowercase hexadecimal digits.
    static std::string HashGenerator(std::string_view saveContent);
    // Deletes the save file when there is one.
    static void DeleteProgress();

  private:
    static std::string GetSavePath();
};

}  // namespace contrail
