// The plane screen's values beside its bars.
#include "content/plane_stats.h"

#include <algorithm>
#include <cmath>

#include "content/plane_catalog.h"
#include "content/scene_kit.h"
#include "platform/services/preferences.h"
#include "progress/stored_keys.h"
#include "progress/tavo_player_selection.h"

namespace contrail {

using namespace kit;

// Compares the rounded values, so a gain too small to change the whole number, such as 30 to 30.4,
// still shows "30" with no arrow.
std::string PlaneStatsShown::valueText(float base, float now) {
    auto shown = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
    if (std::lround(now) == std::lround(base)) return shown(base);
    return shown(base) + " \u2192 " + shown(now);
}

void PlaneStatsShown::update() {
    Tavo_PlayerSelection* sel = Tavo_PlayerSelection::Instance.get();
    // The empty check also keeps the clamp below valid, since its upper bound would otherwise be
    // -1.
    if (!sel || planes.empty()) return;
    const int at = std::clamp(sel->SequenceID, 0, static_cast<int>(planes.size()) - 1);
    // A purchase may change a level while the screen is up: looked at again now and then.
    if (at == shownPlane_ && ++refresh_ % 15 != 0) return;
    // shownPlane_ starts at -1, which the clamped index can't equal, so the first update fills the
    // texts at once.
    shownPlane_ = at;
    const auto& plane = planes[static_cast<std::size_t>(at)];
    // maxed is indexed by t without a bound of its own, so it must be as long as values.
    for (std::size_t t = 0; t < plane.specs.size() && t < values.size(); ++t) {
        const auto& track = plane.specs[t];
        const int level =
            std::clamp(IntPref{stored::upgradeLevelKey(plane.PlaneName, track.upgradeName)}.get(),
                       0, kTopLevel);
        // With a base of 30, a step of 5 and level 2, this gives 40.
        const float now = track.Value + static_cast<float>(level * track.increamentValue);
        std::string text = valueText(track.Value, now);
        if (values[t]->text != text) values[t]->text = text;
        const bool top = level >= kTopLevel;
        if (maxed[t]->object().activeSelf() != top) maxed[t]->object().setActive(top);
    }
}

void buildPlaneStats(Scene& s, SceneObject& selectionPanel) {
    SceneObject& root = s.create("PlaneStats", &selectionPanel);
    auto& stats = root.addComponent<PlaneStatsShown>();
    // SequenceID indexes this list, so its order must match the selection screen's planes.
    stats.planes = planeCatalog();
    // The bars' rows, as the screen lays them out: 38 apart from 344.
    for (int i = 0; i < 4; ++i) {
        // Rows fall at 344, 382, 420 and 458, and row i shows specs[i].
        const float y = 344.0f + 38.0f * static_cast<float>(i);
        stats.values.push_back(
            label(s, "Value", {896, y, 84, 30}, "", 18, &root, Text::Align::Left, style::text));
        Ref<Text> max =
            label(s, "Max", {976, y, 56, 30}, "MAX", 16, &root, Text::Align::Left, style::accent);
        max->object().setActive(false);
        stats.maxed.push_back(max);
    }
}

}  // namespace contrail
