// SaveData: the small record kept in the save file, and the shared current record.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/engine/shared_state.h"

namespace contrail {

struct SaveData {
    // The current record. The caller creates it before loading; a reset replaces it.
    static inline std::shared_ptr<SaveData> Instance;

    bool RemoveAds = false;
    int Level = 1;
    int Coins = 0;
    // Unset until a save; then 64 lowercase hexadecimal digits.
    std::optional<std::string> hashOfSaveData;

    SaveData() = default;
    // The record the hash is taken over: the values, with the hash unset.
    SaveData(bool ads, int levels, int coins) : RemoveAds(ads), Level(levels), Coins(coins) {}

    bool operator==(const SaveData&) const = default;

  private:
    static inline SharedState::Reset resetShared{[] { Instance.reset(); }};
};

}  // namespace contrail
