// Goal rows and the goal tracker, as content.
#include "content/goal_rows.h"

#include <string>

#include "content/scene_kit.h"
#include "platform/engine/time.h"
#include "progress/goals.h"
#include "run/goal_tracker.h"

namespace contrail {

using namespace kit;

void GoalRows::update() {
    // Counts time since the last refresh from any caller, as refresh() itself zeroes the count;
    // the rows are reread about four times a second, not every frame.
    sinceRefresh_ += Time::realFrameTime();
    if (sinceRefresh_ >= 0.25f) refresh();
}

void GoalRows::refresh() {
    sinceRefresh_ = 0;
    auto goals = Goals::current();
    // Stops at the shorter of the two lists, so a call made before the rows are filled changes
    // nothing.
    for (std::size_t i = 0; i < rows.size() && i < goals.size(); ++i) {
        const GoalSlot& g = goals[i];
        std::string text = std::string(g.daily ? "TODAY: " : "GOAL: ") + g.text() + "   " +
                           std::to_string(g.progress) + "/" + std::to_string(g.target) + "   ";
        text += g.done ? "DONE, a new one at midnight" : "+" + std::to_string(g.reward);
        if (!g.daily && !g.done && g.runsLeft == 1) text += "   (last run)";
        if (rows[i]->text != text) rows[i]->text = text;
        // Done is tested first, so a finished daily goal is dimmed too and loses its accent.
        rows[i]->color = g.done ? style::textDim : g.daily ? style::accent : style::text;
    }
}

GoalRows& buildGoalRows(Scene& s, SceneObject& parent, Rect r, int size) {
    SceneObject& o = s.create("Goals", &parent);
    auto& rows = o.addComponent<GoalRows>();
    // The slots share the height evenly: with three, a 90-high `r` gives rows at 0, 30 and 60
    // below its top.
    const float h = r.height / Goals::kSlots;
    for (int i = 0; i < Goals::kSlots; ++i)
        rows.rows.push_back(label(s, "Goal", {r.x, r.y + h * static_cast<float>(i), r.width, h}, "",
                                  size, &o, Text::Align::Left));
    // The labels start empty and were added after the component, so they are filled here without
    // waiting for update().
    rows.refresh();
    return rows;
}

void buildGoalHud(Scene& s) {
    SceneObject& o = s.create("GoalTracker");
    auto& tracker = o.addComponent<GoalTracker>();
    Image& plate =
        panel(s, "GoalMet", {290, 164, 700, 40}, style::hudPlate, &o, style::buttonRadius);
    // Takes the plate's own rectangle, since a child's is also in canvas coordinates; 290 + 700 /
    // 2 = 640 centres both on the 1280 width.
    tracker.toast = label(s, "Text", {290, 164, 700, 40}, "", 22, &plate.object(),
                          Text::Align::Center, style::accent);
    tracker.toastPanel = plate.object();
}

}  // namespace contrail
