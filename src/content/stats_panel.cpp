// The STATS panel, as content. Canvas coordinates are the 1280x720 reference canvas.
#include "content/stats_panel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/scene_kit.h"
#include "platform/services/camera.h"
#include "run/run_numbers.h"

namespace contrail {

using namespace kit;

namespace {

// Clear of the notices along the foot of the screen.
constexpr Rect kArea{140, 36, 1000, 596};
constexpr Rect kChart{200, 150, 900, 230};  // the distance bars stand on its bottom
constexpr Rect kCoins{200, 405, 900, 56};
constexpr Rect kShares{200, 480, 900, 26};
// One slot for each run the history can keep. With 30 kept, a slot is 30 wide and its bar 22,
// leaving 4 free on either side.
constexpr float kSlot = kChart.width / RunHistory::kKept;
constexpr float kBarWidth = kSlot - 8;
constexpr float kMark = 12;

// Each ending has its own colour, brightness and mark, so that the causes are told apart
// without their hue: crash a square, fuel a disc, ship a flat bar, left a thin line.
struct EndLook {
    const char* word;
    Color color;
    float markWidth, markHeight, markRound;
};
// Indexed by runEndIndex, so the rows must stay in that order. A kind added without a row would
// have a null word, which refresh() turns into a std::string.
constexpr EndLook kLooks[kRunEndKinds] = {
    {"CRASH", {0.86f, 0.24f, 0.2f}, kMark, kMark, 0},
    {"FUEL", {1.0f, 0.86f, 0.25f}, kMark, kMark, kMark / 2},
    {"SHIP", {0.42f, 0.3f, 0.72f}, kBarWidth, 6, 0},
    {"LEFT", {0.62f, 0.66f, 0.72f}, kBarWidth, 2, 0},
};
constexpr Color kBest = style::accent;

// Adding half of whole before dividing rounds to the nearest percent: 2 of 3 gives (200 + 1) / 3 =
// 67. whole must not be 0, so refresh() writes "-" when there are no runs. Rounded shares need not
// add up to 100: three equal thirds show 33% each.
std::string percent(std::size_t part, std::size_t whole) {
    return std::to_string((part * 100 + whole / 2) / whole) + "%";
}

}  // namespace

// The history is loaded anew at each opening, so runs flown since the last one are counted before
// the panel shows.
void StatsPanel::open() {
    refresh();
    object().setActive(true);
    openNow = *this;
}

void StatsPanel::close() {
    object().setActive(false);
    // Left alone if another panel has registered itself since.
    if (openNow.get() == this) openNow = {};
}

void StatsPanel::refresh() {
    const std::vector<RunRecord> runs = RunHistory::load();
    float longest = 0;
    int mostCoins = 0;
    long long coins = 0;
    std::size_t best = 0;
    std::size_t ends[kRunEndKinds] = {};
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // Strictly greater, so of equal distances the earliest in the list is the best. If no run
        // got beyond 0, best stays 0 and longest stays 0, which the height below allows for.
        if (runs[i].distance > longest) {
            longest = runs[i].distance;
            best = i;
        }
        mostCoins = std::max(mostCoins, runs[i].coins);
        coins += runs[i].coins;
        // An end beyond the known kinds is counted as the last one, LEFT, instead of writing past
        // the array. The bars below use the same limit, so chart and shares agree.
        ++ends[std::min(runEndIndex(runs[i].end), kRunEndKinds - 1)];
    }
    empty->object().setActive(runs.empty());
    summary->text = runs.empty() ? "NO RUNS YET"
                                 : std::to_string(runs.size()) + " RUNS   BEST " +
                                       formatDistanceFlight(longest) + kDistanceSuffix;
    coinsTotal->text = "COINS EARNED  " + std::to_string(coins);

    // The widgets are a fixed pool built once; those past the number of runs are hidden and
    // skipped, since runs[i] does not exist for them.
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const bool shown = i < runs.size();
        bars[i]->object().setActive(shown);
        marks[i]->object().setActive(shown);
        coinBars[i]->object().setActive(shown && runs[i].coins > 0);
        if (!shown) continue;
        const RunRecord& run = runs[i];
        const EndLook& look = kLooks[std::min(runEndIndex(run.end), kRunEndKinds - 1)];
        const float x = kChart.x + kSlot * static_cast<float>(i) + (kSlot - kBarWidth) / 2;
        // Scaled to the longest run: half its distance gives 115 of the chart's 230. The minimum
        // of 3 keeps a very short run visible, and the test on longest avoids dividing by zero.
        const float h = longest > 0 ? std::max(3.0f, kChart.height * run.distance / longest) : 3;
        bars[i]->rect = {x, kChart.y + kChart.height - h, kBarWidth, h};
        // The best run's bar gives up its ending's colour for the accent; its mark keeps that
        // colour, so the cause can still be read.
        bars[i]->color = i == best ? kBest : look.color;
        // Centred over the bar, 4 above its top. On a full-height bar a mark 12 high spans 134 to
        // 146, just under the caption, which ends at 134.
        marks[i]->rect = {x + (kBarWidth - look.markWidth) / 2,
                          kChart.y + kChart.height - h - 4 - look.markHeight, look.markWidth,
                          look.markHeight};
        marks[i]->color = look.color;
        marks[i]->cornerRadius = look.markRound;
        // Scaled to the richest run: with 40 as the most, 10 coins give 56 * 10 / 40 = 14. A run
        // without coins has its bar hidden above; one with few gets at least 1 unit.
        const float c = mostCoins > 0 ? kCoins.height * static_cast<float>(run.coins) /
                                            static_cast<float>(mostCoins)
                                      : 0;
        coinBars[i]->rect = {x, kCoins.y + kCoins.height - c, kBarWidth, std::max(1.0f, c)};
    }
    bestMark->object().setActive(!runs.empty());
    bestRing->object().setActive(!runs.empty());
    if (!runs.empty()) {
        // best indexes the bar pool, so the history may hold no more than RunHistory::kKept runs.
        const Rect& b = bars[best]->rect;
        // Beside the bar's top, on whichever side has room.
        const bool right = b.x + b.width + 130 < kChart.x + kChart.width;
        // The label needs 6 + 120 beside the bar, and the test asks for 130. With 30 slots, slot
        // 24 still has its label on the right (924 + 22 + 130 = 1076, below 1100), while slot 25
        // reaches 1106 and has it on the left, aligned right to stay next to the bar.
        bestMark->rect = {right ? b.x + b.width + 6 : b.x - 126, b.y, 120, 22};
        bestMark->align = right ? Text::Align::Left : Text::Align::Right;
        bestMark->text = "BEST " + formatDistanceFlight(longest);
        bestRing->rect = {b.x - 3, b.y - 3, b.width + 6, b.height + 6};
    }

    // The segments lie end to end, x moving on by each width, and together fill kShares. Six of
    // ten runs give 540 of 900. A kind with no runs has no width and is hidden, but its legend
    // still reads 0%.
    float x = kShares.x;
    for (std::size_t k = 0; k < kRunEndKinds; ++k) {
        const float w = runs.empty() ? 0
                                     : kShares.width * static_cast<float>(ends[k]) /
                                           static_cast<float>(runs.size());
        shares[k]->object().setActive(w > 0);
        shares[k]->rect = {x, kShares.y, w, kShares.height};
        x += w;
        shareTexts[k]->text = std::string(kLooks[k].word) + "  " +
                              (runs.empty() ? "-" : percent(ends[k], runs.size()));
    }
}

StatsPanel& buildStatsPanel(Scene& s) {
    SceneObject& o = s.create("StatsPanel");
    auto& stats = o.addComponent<StatsPanel>();
    modalBackdrop(s, kArea, o);
    label(s, "Title", {kArea.x, kArea.y + 8, kArea.width, 60}, "STATS", style::headingSize, &o,
          Text::Align::Center, style::accent);
    stats.summary = label(s, "Summary", {kArea.x, kArea.y + 70, kArea.width, 30}, "",
                          style::bodySize, &o, Text::Align::Center, style::textDim);
    // The 30 here is fixed text, while the slots and the pool follow RunHistory::kKept; change
    // them together.
    label(s, "DistanceCaption", {kChart.x, kChart.y - 40, 300, 24}, "DISTANCE, LAST 30 RUNS",
          style::hintSize, &o, Text::Align::Left, style::textDim);
    panel(s, "Chart", {kChart.x - 6, kChart.y - 6, kChart.width + 12, kChart.height + 12},
          style::track, &o, 6);
    stats.empty = label(s, "Empty", kChart, "Fly a run and it shows here", style::bodySize, &o,
                        Text::Align::Center, style::textDim);
    // Built before the bars, so that it lies behind them and only its 3-unit margin shows as an
    // outline.
    stats.bestRing = panel(s, "BestRing", {}, Color::white(), &o, 3);
    for (std::size_t i = 0; i < RunHistory::kKept; ++i) {
        // Made without a place or final colour; refresh() sets both. bars, marks and coinBars must
        // stay equally long, as one index serves all three.
        stats.bars.push_back(panel(s, "Run", {}, style::text, &o));
        stats.marks.push_back(panel(s, "End", {}, style::text, &o));
    }
    stats.bestMark = label(s, "BestMark", {}, "", style::hintSize, &o, Text::Align::Center, kBest);

    stats.coinsTotal = label(s, "CoinsCaption", {kCoins.x, kCoins.y - 26, 400, 22}, "",
                             style::hintSize, &o, Text::Align::Left, style::textDim);
    panel(s, "Coins", {kCoins.x - 6, kCoins.y - 4, kCoins.width + 12, kCoins.height + 8},
          style::track, &o, 6);
    for (std::size_t i = 0; i < RunHistory::kKept; ++i)
        stats.coinBars.push_back(panel(s, "RunCoins", {}, style::accent, &o));

    label(s, "EndingsCaption", {kShares.x, kShares.y - 26, 400, 22}, "HOW THE RUNS ENDED",
          style::hintSize, &o, Text::Align::Left, style::textDim);
    panel(s, "Endings", {kShares.x - 4, kShares.y - 4, kShares.width + 8, kShares.height + 8},
          style::track, &o, 6);
    // Four kinds get 225 each. In its column the key is centred within a bar's width from 30, and
    // the text starts at 60; both are centred on kShares.y + 46.
    const float legend = kShares.width / kRunEndKinds;
    for (std::size_t k = 0; k < kRunEndKinds; ++k) {
        stats.shares.push_back(panel(s, "Share", {}, kLooks[k].color, &o));
        const float lx = kShares.x + legend * static_cast<float>(k);
        const EndLook& look = kLooks[k];
        Image& key = panel(s, "Key",
                           {lx + 30 + (kBarWidth - look.markWidth) / 2,
                            kShares.y + 46 - look.markHeight / 2, look.markWidth, look.markHeight},
                           look.color, &o, look.markRound);
        (void)key;
        stats.shareTexts.push_back(label(s, "Share", {lx + 60, kShares.y + 34, legend - 60, 24}, "",
                                         style::hintSize, &o, Text::Align::Left));
    }

    Ref<StatsPanel> p = stats;
    button(s, "BackButton", {kArea.x + kArea.width / 2 - 150, kArea.y + kArea.height - 70, 300, 56},
           "BACK  (Esc)", &o)
        .addHandler([p] { p->close(); });
    o.setActive(false);
    return stats;
}

void buildStatsScene(Scene& s) {
    SceneObject& cam = s.create("Main Camera");
    cam.setTag("MainCamera");
    cam.addComponent<Camera>().background = style::backdrop;
    // The panel is built hidden, so it has to be opened here to be seen and filled.
    buildStatsPanel(s).open();
}

}  // namespace contrail
