// The STATS panel: the last runs drawn rather than listed. A bar a run (its height the distance,
// its colour and mark how it ended), the best run marked, a strip of the coins each run earned
// with their sum, and the share of endings by cause as one divided bar. The main menu opens it;
// `contrail --headless ... --plot FILE.png` draws the same panel into a picture.
#pragma once

#include <vector>

#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/shared_state.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress/run_history.h"

namespace contrail {

class StatsPanel : public ComponentOf<StatsPanel> {
  public:
    void open();
    void close();
    bool isOpen() const { return object().activeSelf(); }
    // Draws the runs kept now.
    void refresh();

    std::vector<Ref<Image>> bars;       // a run's distance, oldest first
    std::vector<Ref<Image>> marks;      // on each bar's top: how it ended, by shape
    std::vector<Ref<Image>> coinBars;   // a run's coins
    std::vector<Ref<Image>> shares;     // the endings, one piece a cause
    std::vector<Ref<Text>> shareTexts;  // "CRASH 60%"
    Ref<Text> summary;
    Ref<Text> empty;
    Ref<Text> bestMark;
    Ref<Text> coinsTotal;
    Ref<Image> bestRing;

    static inline Ref<StatsPanel> openNow;

  private:
    static inline SharedState::Reset resetShared{[] { openNow = {}; }};
};

// A root object "StatsPanel", hidden.
StatsPanel& buildStatsPanel(Scene& s);
// A scene showing only the panel, open: what --plot draws.
void buildStatsScene(Scene& s);
inline constexpr const char* kStatsScene = "Stats";

}  // namespace contrail
