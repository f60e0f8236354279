// The stored preferences, through Preferences, and the keys built from names.
#include "progress/stored_keys.h"

#include "platform/services/preferences.h"

namespace contrail {

int IntPref::get(int def) const {
    return Preferences::getInt(key, def);
}
void IntPref::set(int v) const {
    Preferences::setInt(key, v);
}
bool IntPref::exists() const {
    return Preferences::hasKey(key);
}

float FloatPref::get(float def) const {
    return Preferences::getFloat(key, def);
}
void FloatPref::set(float v) const {
    Preferences::setFloat(key, v);
}
bool FloatPref::exists() const {
    return Preferences::hasKey(key);
}

std::string TextPref::get(std::string_view def) const {
    return Preferences::getString(key, def);
}
void TextPref::set(std::string_view v) const {
    Preferences::setString(key, v);
}
bool TextPref::exists() const {
    return Preferences::hasKey(key);
}

namespace stored {

namespace {
std::string joined(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string key;
    key.reserve(a.size() + b.size() + c.size());
    key.append(a).append(b).append(c);
    return key;
}
}  // namespace

std::string planeNameKey(std::string_view planeName) {
    return std::string(planeName);
}
std::string upgradeLevelKey(std::string_view planeName, std::string_view upgradeName) {
    return joined(planeName, upgradeName, "UpgradedLevel");
}
std::string upgradeValueKey(std::string_view planeName, std::string_view upgradeName) {
    return joined(planeName, upgradeName, "Value");
}
std::string upgradeDefaultKey(std::string_view planeName, std::string_view upgradeName) {
    return joined(planeName, upgradeName);
}

std::span<const std::string_view> fixedKeys() {
#define CONTRAIL_KEY_OF(Type, Key) Key.key,
    static constexpr std::string_view keys[] = {CONTRAIL_FIXED_PREFS(CONTRAIL_KEY_OF)};
#undef CONTRAIL_KEY_OF
    return keys;
}

}  // namespace stored
}  // namespace contrail
