// Every stored key, left absent or holding a value the game cannot use (negative, huge, not a
// number, of the wrong type), through a headless play from launch and a screenshot: the run
// starts and flies, the world stays drawn, and each key costs at most one warning.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/play_session.h"
#include "content/plane_catalog.h"
#include "platform/engine/log.h"
#include "platform/engine/shared_state.h"
#include "platform/services/data_folder.h"
#include "platform/services/preferences.h"
#include "progress/stored_keys.h"
#include "support/sky_colour.h"
#include "support/temp_dir.h"

namespace contrail {
namespace {

enum class Type { Int, Float, Text };

struct Key {
    std::string name;
    Type type;
};

template <class Pref>
constexpr Type typeOf() {
    // A class that is neither IntPref nor FloatPref falls through to Text, so a new numeric
    // preference class has to be named here or its keys get the text damage.
    if constexpr (std::is_same_v<Pref, IntPref>) return Type::Int;
    if constexpr (std::is_same_v<Pref, FloatPref>) return Type::Float;
    return Type::Text;
}

// The fixed keys with their declared types, and the keys built from every plane's names.
std::vector<Key> everyKey() {
    // Inside the macro, Type is the row's preference class and hides the enum of the same name.
    // #Name turns the row's identifier into the key's text, so identifier and stored key are
    // spelled alike.
    std::vector<Key> keys = {
#define CONTRAIL_KEY_ROW(Type, Name) {#Name, typeOf<Type>()},
        CONTRAIL_FIXED_PREFS(CONTRAIL_KEY_ROW)
#undef CONTRAIL_KEY_ROW
    };
    // A plane gives one text key plus three keys for each upgrade track, so one with four tracks
    // adds 1 + 4 * 3 = 13.
    for (const auto& plane : planeCatalog()) {
        keys.push_back({stored::planeNameKey(plane.PlaneName), Type::Text});
        for (const auto& track : plane.specs) {
            keys.push_back(
                {stored::upgradeLevelKey(plane.PlaneName, track.upgradeName), Type::Int});
            keys.push_back(
                {stored::upgradeValueKey(plane.PlaneName, track.upgradeName), Type::Float});
            keys.push_back(
                {stored::upgradeDefaultKey(plane.PlaneName, track.upgradeName), Type::Float});
        }
    }
    return keys;
}

// One way of damaging a key, for the keys of the types it applies to.
struct Damage {
    const char* name;
    std::vector<Type> types;
    std::function<void(PreferenceStore&, const Key&)> write;
};

// The rows are picked by index, and their count is repeated in the Range at the end of the file.
// The names become test names, so they must be unique and made of letters, digits or underscores.
const Damage kDamages[] = {
    {"negative",
     {Type::Int, Type::Float},
     [](PreferenceStore& s, const Key& k) {
         k.type == Type::Int ? s.setInt(k.name, -1) : s.setFloat(k.name, -1e30f);
     }},
    {"huge",
     {Type::Int, Type::Float, Type::Text},
     [](PreferenceStore& s, const Key& k) {
         if (k.type == Type::Int) s.setInt(k.name, INT_MAX);
         // 3e38 is still finite, just under the largest float of about 3.4e38, but doubling it
         // overflows to infinity.
         if (k.type == Type::Float) s.setFloat(k.name, 3e38f);
         if (k.type == Type::Text) s.setString(k.name, std::string(1 << 20, 'U'));
     }},
    {"infinite",
     {Type::Float},
     [](PreferenceStore& s, const Key& k) {
         s.setFloat(k.name, std::numeric_limits<float>::infinity());
     }},
    {"nan",
     {Type::Float},
     [](PreferenceStore& s, const Key& k) {
         // Ordered comparisons with NaN are false, so a range check written as x < low or x > high
         // does not catch it.
         s.setFloat(k.name, std::numeric_limits<float>::quiet_NaN());
     }},
    {"wrongType",
     {Type::Int, Type::Float, Type::Text},
     [](PreferenceStore& s, const Key& k) {
         // Numeric keys get text that reads as a number; text keys get an integer.
         k.type == Type::Text ? s.setInt(k.name, 1) : s.setString(k.name, "12");
     }},
};

// The share of a rectangle of the picture that is not sky.
double notSky(SDL_Surface* img, SDL_Rect r) {
    // Reads four bytes a pixel in the order red, green, blue, alpha and does not clip, so the
    // surface must be RGBA32 and the rectangle must lie inside it and not be empty.
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            auto* p = static_cast<Uint8*>(img->pixels) + y * img->pitch + x * 4;
            n += !test::looksLikeSky(p[0], p[1], p[2]);
        }
    return static_cast<double>(n) / (r.w * r.h);
}

// Plays from launch on a store holding `damage` (or nothing) and checks what a player would see.
void playsOn(const std::function<void(PreferenceStore&)>& damage, const std::string& key) {
    test::TempDir dir{"contrail-stored"};
    {
        // The damage is written through a store of its own, shut down before playSession is given
        // the same folder.
        auto store = PreferenceStore::open(dir / PreferenceStore::kFileName);
        if (damage) damage(*store);
        store->shutdown();
    }
    // Many sessions run one after another in one process, so shared state is reset on both sides
    // of a session to keep one key's values out of the next.
    SharedState::resetAll();
    bool echo = Log::echo();
    Log::setEcho(false);
    const std::string shot = (dir / "shot.png").string();
    PlayResult r;
    int warnings = 0, errors = 0;
    {
        LogCapture log;
        PlayOptions o;
        o.player = "autopilot";
        o.seed = 1;
        o.seconds = 14;
        o.dataDir = dir.path().string();
        o.screenshot = shot;
        o.screenshotAt = 13.5;
        r = playSession(o);
        // The quotes keep a key from being counted when its name is merely the beginning of a
        // longer one.
        warnings = log.count(LogLevel::Warning, "\"" + key + "\"");
        errors = log.count(LogLevel::Error);
        if (int first = log.find("Exception"); first >= 0)
            ADD_FAILURE() << "first error: " << log.entries()[static_cast<std::size_t>(first)].text;
    }
    Log::setEcho(echo);
    DataFolder::clear();
    SharedState::resetAll();

    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(errors, 0);
    if (!key.empty()) {
        EXPECT_LE(warnings, 1) << "warnings naming the key";
    }
    EXPECT_EQ(r.summary.runs, 1);
    EXPECT_EQ(r.summary.ended, "time") << "still flying when the time is up";
    EXPECT_GT(r.summary.distance, 1.0f);
    EXPECT_LT(r.summary.runCoins, 500) << "no distance bonus before the bar's first end";
    for (const Violation& v : r.violations)
        if (v.check == "flight") ADD_FAILURE() << v.describe();

    SDL_Surface* raw = IMG_Load(shot.c_str());
    // A failure here returns from playsOn but not from its caller, so the remaining keys are still
    // played.
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    SDL_Surface* img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    EXPECT_GT(notSky(img, {100, 420, 1080, 200}), 0.95) << "ground beneath the plane";
    EXPECT_LT(notSky(img, {200, 110, 880, 60}), 0.05) << "open sky above the horizon";
    int planePixels = 0;
    for (int y = 360; y < 520; ++y)
        for (int x = 500; x < 780; ++x) {
            auto* p = static_cast<Uint8*>(img->pixels) + y * img->pitch + x * 4;
            // Counts strong blue with little red, or near white. The window holds 280 * 160 =
            // 44800 pixels, so the 800 asked for are under 2 percent.
            planePixels += (p[2] > 180 && p[0] < 90) || (p[0] > 200 && p[1] > 200 && p[2] > 200);
        }
    EXPECT_GT(planePixels, 800) << "the plane";
    SDL_FreeSurface(img);
}

TEST(StoredValues, AFreshStorePlays) {
    playsOn(nullptr, "");
}

class StoredValues : public ::testing::TestWithParam<int> {};

TEST_P(StoredValues, EveryKeyDamagedThisWayStillPlays) {
    const Damage& damage = kDamages[GetParam()];
    for (const Key& key : everyKey()) {
        if (std::find(damage.types.begin(), damage.types.end(), key.type) == damage.types.end())
            continue;
        SCOPED_TRACE(key.name + " " + damage.name);
        playsOn([&](PreferenceStore& s) { damage.write(s, key); }, key.name);
    }
}

// Range leaves out its end, so 0 to 5 gives the indices 0 to 4 of the five rows.
INSTANTIATE_TEST_SUITE_P(Damages, StoredValues, ::testing::Range(0, 5),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(kDamages[info.param].name);
                         });

}  // namespace
}  // namespace contrail
