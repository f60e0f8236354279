// The last runs flown, for the STATS panel: each run's distance, coins, how it ended and the
// local date, newest last, kept in the stored text "RunHistory" as JSON.
#pragma once

#include <string>
#include <vector>

namespace contrail {

struct RunRecord {
    float distance = 0;
    int coins = 0;
    std::string end;   // one of kRunEnds
    std::string date;  // "2027-01-04"
    bool operator==(const RunRecord&) const = default;
};

// How a run may end: wrecked, out of fuel, past the giant ship, or left (restart or menu).
inline constexpr const char* kRunEnds[] = {"crash", "fuel", "ship", "left"};
inline constexpr std::size_t kRunEndKinds = std::size(kRunEnds);
std::size_t runEndIndex(const std::string& end);  // kRunEndKinds when it is none of them

class RunHistory {
  public:
    static constexpr std::size_t kKept = 30;

    // The runs kept. A stored text that is not such a list is dropped (one warning, and the
    // empty list stored); a run in it that is not one is left out (one warning for them all).
    static std::vector<RunRecord> load();
    // Adds a run, the oldest giving way beyond kKept.
    static void add(RunRecord run);

    static std::string encode(const std::vector<RunRecord>& runs);
};

// The local date as "2027-01-04", from Goals::today.
std::string localDate();

}  // namespace contrail
