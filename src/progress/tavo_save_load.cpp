// The save file: indented JSON of SaveData::Instance with members in a fixed order, and a
// SHA-256 hash over the JSON of its values (not over the file's own text), so that reordering
// or whitespace never resets progress but any edited value does.
#include "progress/tavo_save_load.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/engine/log.h"
#include "platform/services/data_folder.h"
#include "platform/services/files.h"
#include "platform/services/sha256.h"

namespace contrail {

namespace {

using nlohmann::ordered_json;

// The file's form. An unset hash is written as null.
ordered_json toJson(const SaveData& data) {
    ordered_json doc = ordered_json::object();
    doc["RemoveAds"] = data.RemoveAds;
    doc["Level"] = data.Level;
    doc["Coins"] = data.Coins;
    doc["hashOfSaveData"] = data.hashOfSaveData ? ordered_json(*data.hashOfSaveData) : nullptr;
    return doc;
}

std::string toText(const SaveData& data) {
    return toJson(data).dump(4, ' ', false, ordered_json::error_handler_t::replace);
}

// A member of the wrong type counts as absent: the field keeps its value and the hash decides.
void readInt(const ordered_json& doc, const char* name, int& field) {
    auto it = doc.find(name);
    if (it == doc.end()) return;
    if (it->is_number_unsigned()) {
        auto v = it->get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            field = static_cast<int>(v);
    } else if (it->is_number_integer()) {
        auto v = it->get<std::int64_t>();
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            field = static_cast<int>(v);
    }
}

void overwriteFrom(const ordered_json& doc, SaveData& data) {
    if (auto it = doc.find("RemoveAds"); it != doc.end() && it->is_boolean())
        data.RemoveAds = it->get<bool>();
    readInt(doc, "Level", data.Level);
    readInt(doc, "Coins", data.Coins);
    if (auto it = doc.find("hashOfSaveData"); it != doc.end()) {
        if (it->is_string())
            data.hashOfSaveData = it->get<std::string>();
        else if (it->is_null())
            data.hashOfSaveData.reset();
    }
}

bool haveInstance(const char* operation) {
    if (SaveData::Instance) return true;
    Log::error(std::string("Tavo_SaveLoad.") + operation + ": SaveData.Instance is not set");
    return false;
}

}  // namespace

std::string Tavo_SaveLoad::GetSavePath() {
    return (DataFolder::path() / "SavedGame.json").string();
}

void Tavo_SaveLoad::LoadProgress() {
    if (!haveInstance("LoadProgress")) return;
    const std::string path = GetSavePath();
    if (!files::exists(path)) {
        Log::info("New Game Creation Successful --> " + path);
        SaveProgress();
        return;
    }

    // A file that cannot be read or parsed ends the load and stays exactly as it is.
    std::string error;
    std::optional<std::string> text = files::readText(path, &error, kMaxFileBytes);
    if (!text) {
        Log::error("Could not read the save file " + path + ": " + error);
        return;
    }
    ordered_json doc;
    // The parser throws on a damaged file; that is bad input to report, not a failing hook.
    try {
        doc = ordered_json::parse(*text);
    } catch (const ordered_json::exception& e) {
        Log::error("Could not parse the save file " + path + ": " + e.what());
        return;
    }
    if (!doc.is_object()) {
        Log::error("Could not parse the save file " + path + ": not a JSON object");
        return;
    }
    overwriteFrom(doc, *SaveData::Instance);

    const std::string expected = HashGenerator(SaveObjectJSON());
    const auto& stored = SaveData::Instance->hashOfSaveData;
    if (!stored || *stored != expected) {
        SaveData::Instance = std::make_shared<SaveData>();
        DeleteProgress();
        SaveProgress();
        Log::warning("Save file modification detected, Resetting your progress !");
    }
    Log::info("Game Load Successful --> " + path);
}

void Tavo_SaveLoad::SaveProgress() {
    if (!haveInstance("SaveProgress")) return;
    SaveData::Instance->hashOfSaveData = HashGenerator(SaveObjectJSON());
    const std::string path = GetSavePath();
    std::string error;
    if (!files::writeTextAtomic(path, toText(*SaveData::Instance), &error))
        Log::error("Could not write the save file " + path + ": " + error);
}

SaveData Tavo_SaveLoad::SaveObjectCreator() {
    if (!haveInstance("SaveObjectCreator")) return SaveData(false, 1, 0);
    const SaveData& current = *SaveData::Instance;
    return SaveData(current.RemoveAds, current.Level, current.Coins);
}

std::string Tavo_SaveLoad::SaveObjectJSON() {
    return toText(SaveObjectCreator());
}

std::string Tavo_SaveLoad::HashGenerator(std::string_view saveContent) {
    return sha256::hex(saveContent);
}

void Tavo_SaveLoad::DeleteProgress() {
    const std::string path = GetSavePath();
    if (files::exists(path)) files::remove(path);
}

}  // namespace contrail
