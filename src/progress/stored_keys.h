// Every stored preference of the game, declared once with its type, and the functions that
// build the keys made from plane and upgrade names. All of them go through Preferences.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace contrail {

struct IntPref {
    std::string_view key;
    int get(int def = 0) const;
    void set(int v) const;
    bool exists() const;
};
struct FloatPref {
    std::string_view key;
    // A stored value that is not a finite number counts as absent: `def` is read, with one
    // warning a key and program run, and the key stays as it is.
    float get(float def = 0) const;
    void set(float v) const;
    bool exists() const;
};
struct TextPref {
    std::string_view key;
    std::string get(std::string_view def = "") const;
    void set(std::string_view v) const;
    bool exists() const;
};

// Goals, the run history and the looks around the run: the two goals drawn (an index of the
// goal table each), what the ones counted over several runs have so far, what each pays and the
// runs it has been up for, how many have been met, the day the daily goal is for and whether it is
// met, the last runs (JSON), and the ghost, colour-safe and high-contrast switches.
#define CONTRAIL_GOAL_AND_LOOK_PREFS(X) \
    X(IntPref, GoalKind0)               \
    X(IntPref, GoalKind1)               \
    X(IntPref, GoalProgress0)           \
    X(IntPref, GoalProgress1)           \
    X(IntPref, GoalReward0)             \
    X(IntPref, GoalReward1)             \
    X(IntPref, GoalTries0)              \
    X(IntPref, GoalTries1)              \
    X(IntPref, GoalsMet)                \
    X(IntPref, DailyGoalDay)            \
    X(IntPref, DailyGoalDone)           \
    X(TextPref, RunHistory)             \
    X(IntPref, GhostOn)                 \
    X(IntPref, ColourSafe)              \
    X(IntPref, HighContrastHud)

// The fixed keys: type and key, the name in code being the key text. Stored flags are
// integers, 1 for yes and 0 for no.
#define CONTRAIL_FIXED_PREFS(X)      \
    X(IntPref, Coins)                \
    X(IntPref, Player)               \
    X(IntPref, RemoveAds)            \
    X(FloatPref, KilometersRecord)   \
    X(FloatPref, BestScore)          \
    X(FloatPref, MaxValue)           \
    X(IntPref, result_gdpr)          \
    X(IntPref, result_gdpr_sdk)      \
    X(IntPref, once)                 \
    X(IntPref, isConsentdFormOpened) \
    X(IntPref, showAds)              \
    X(IntPref, skipFirstMainMenu)    \
    X(IntPref, skipFirstGamePlay)    \
    X(IntPref, skipFirstPause)       \
    X(IntPref, isConsent)            \
    X(IntPref, canHitApi)            \
    X(IntPref, mainMenu)             \
    X(IntPref, gamePlay)             \
    X(IntPref, pause)                \
    X(FloatPref, MusicVolume)        \
    X(FloatPref, EffectsVolume)      \
    X(IntPref, FullScreen)           \
    X(IntPref, ReducedMotion)        \
    CONTRAIL_GOAL_AND_LOOK_PREFS(X)

namespace stored {

#define CONTRAIL_DECLARE_PREF(Type, Key) inline constexpr Type Key{#Key};
CONTRAIL_FIXED_PREFS(CONTRAIL_DECLARE_PREF)
#undef CONTRAIL_DECLARE_PREF

// A plane's name is its own key; the stored text is kPlaneUnlocked once bought.
std::string planeNameKey(std::string_view planeName);
inline constexpr std::string_view kPlaneUnlocked = "Unlocked";
// Plane + upgrade + "UpgradedLevel": the number of upgrade steps bought.
std::string upgradeLevelKey(std::string_view planeName, std::string_view upgradeName);
// Plane + upgrade + "Value": the upgrade's current value.
std::string upgradeValueKey(std::string_view planeName, std::string_view upgradeName);
// Plane + upgrade: the upgrade's value as the scene sets it.
std::string upgradeDefaultKey(std::string_view planeName, std::string_view upgradeName);

// The stored plane index "Player" when it names one of `planeCount` planes. Any other value (a
// damaged store, a hand edit, a game with more planes) reads as plane 0, with one warning, and 0
// is stored so that every later reader agrees.
int selectedPlane(std::size_t planeCount);

// A stored number as a warning shows it: a few digits, 3e+38 rather than thirty-nine.
std::string shown(float value);

// Every fixed key, for collision checks.
std::span<const std::string_view> fixedKeys();

}  // namespace stored
}  // namespace contrail
