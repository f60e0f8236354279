// The stored preferences, through Preferences, and the keys built from names.
#include "progress/stored_keys.h"

#include <cmath>
#include <set>
#include <sstream>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/shared_state.h"
#include "platform/services/preferences.h"

namespace contrail {

int IntPref::get(int def) const {
    int v = Preferences::getInt(key, def);
    // The coin balance never goes below 0: a stored balance below it (a damaged store, a hand
    // edit) would show as a debt and buy nothing. It is repaired to 0, with one warning.
    if (v >= 0 || key != stored::Coins.key || !Preferences::hasKey(key)) return v;
    Log::warning("Stored \"" + std::string(key) + "\" is " + std::to_string(v) +
                 ", below 0; repaired to 0");
    Preferences::repairing(key);
    Preferences::setInt(key, 0);
    return 0;
}
void IntPref::set(int v) const {
    Preferences::setInt(key, v);
}
bool IntPref::exists() const {
    return Preferences::hasKey(key);
}

namespace {
// The keys already warned of this program run.
std::set<std::string, std::less<>> warnedNotFinite;
SharedState::Reset resetWarned{[] { warnedNotFinite.clear(); }};
}  // namespace

float FloatPref::get(float def) const {
    float v = Preferences::getFloat(key, def);
    if (std::isfinite(v)) return v;
    // Nothing the game does with an infinity or a NaN ends well (a plane flying to infinity
    // takes the world with it), so such a value is as good as never written.
    if (warnedNotFinite.insert(std::string(key)).second)
        Log::warning("Stored \"" + std::string(key) + "\" is " +
                     (std::isnan(v) ? "not a number" : "infinite") + "; read as never stored");
    return def;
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
// No separator goes between the parts: "Jet", "Speed" and "Value" give "JetSpeedValue". Two
// different sets of names must therefore not run together into the same text, and a changed order
// or suffix would leave stored upgrades unfound.
std::string joined(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string key;
    key.reserve(a.size() + b.size() + c.size());
    key.append(a).append(b).append(c);
    return key;
}
}  // namespace

// Shares one key space with the fixed keys, so a plane must not be named like one of them, say
// "Coins".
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

std::string shown(float value) {
    std::ostringstream text;
    // Streams write six significant digits by default, so 1234567 comes out as 1.23457e+06: fit
    // for a message, not for reading back.
    text << value;
    return text.str();
}

int selectedPlane(std::size_t planeCount) {
    int index = Player.get();
    if (index >= 0 && static_cast<std::size_t>(index) < planeCount) return index;
    Log::warning("Stored \"Player\" is " + std::to_string(index) + ", not one of the " +
                 std::to_string(planeCount) + " planes; plane 0 is chosen");
    Preferences::repairing(Player.key);
    Player.set(0);
    return 0;
}

std::span<const std::string_view> fixedKeys() {
#define CONTRAIL_KEY_OF(Type, Key) Key.key,
    // Static storage keeps the returned span valid after the call, and a row added to
    // CONTRAIL_FIXED_PREFS enters the list by itself.
    static constexpr std::string_view keys[] = {CONTRAIL_FIXED_PREFS(CONTRAIL_KEY_OF)};
#undef CONTRAIL_KEY_OF
    return keys;
}

}  // namespace stored
}  // namespace contrail
