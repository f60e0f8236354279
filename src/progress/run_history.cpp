// The run history in the store.
#include "progress/run_history.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/engine/log.h"
#include "progress/goals.h"
#include "progress/stored_keys.h"

namespace contrail {

namespace {

using nlohmann::json;

// Types are checked before any `get`, which would throw on a mismatch. On failure `out` may be
// partly filled, so the caller must discard it.
bool readRun(const json& j, RunRecord& out) {
    if (!j.is_object()) return false;
    auto d = j.find("distance");
    auto c = j.find("coins");
    auto e = j.find("end");
    auto t = j.find("date");
    if (d == j.end() || !d->is_number() || c == j.end() || !c->is_number_integer() ||
        e == j.end() || !e->is_string() || t == j.end() || !t->is_string())
        return false;
    double distance = d->get<double>();
    long long coins = c->get<long long>();
    // The bounds come before the narrowing casts: a larger coin count would not fit an `int`.
    if (!std::isfinite(distance) || distance < 0 || distance > 1e9 || coins < 0 ||
        coins > INT32_MAX)
        return false;
    out.distance = static_cast<float>(distance);
    out.coins = static_cast<int>(coins);
    out.end = e->get<std::string>();
    out.date = t->get<std::string>();
    return runEndIndex(out.end) < kRunEndKinds && out.date.size() <= 10;
}

}  // namespace

// `kRunEndKinds`, one past the last index, means the name is unknown.
std::size_t runEndIndex(const std::string& end) {
    for (std::size_t i = 0; i < kRunEndKinds; ++i)
        if (end == kRunEnds[i]) return i;
    return kRunEndKinds;
}

std::vector<RunRecord> RunHistory::load() {
    std::vector<RunRecord> runs;
    if (!stored::RunHistory.exists()) return runs;
    const std::string text = stored::RunHistory.get();
    // Stored as another kind, it reads as nothing, and the store has said so.
    if (text.empty()) return runs;
    // Text that is not JSON gives a discarded value instead of an exception. That is no array
    // either, so it takes the same reset as JSON of the wrong shape.
    json list = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!list.is_array()) {
        Log::warning("Stored \"RunHistory\" is not a list of runs; it starts again empty");
        stored::RunHistory.set("[]");
        return runs;
    }
    std::size_t dropped = 0;
    for (const json& j : list) {
        RunRecord run;
        if (readRun(j, run))
            runs.push_back(std::move(run));
        else
            ++dropped;
    }
    if (runs.size() > kKept) {
        dropped += runs.size() - kKept;
        // New runs are added at the back, so the oldest go: with three too many, the first three.
        runs.erase(runs.begin(), runs.end() - kKept);
    }
    if (dropped > 0) {
        Log::warning("Stored \"RunHistory\" had " + std::to_string(dropped) +
                     " entries that are not runs (or too many); they are left out");
        // Storing the shortened list keeps the next load from warning again.
        stored::RunHistory.set(encode(runs));
    }
    return runs;
}

// `load` has already cut the list to `kKept`, so at most one old run is dropped here.
void RunHistory::add(RunRecord run) {
    std::vector<RunRecord> runs = load();
    runs.push_back(std::move(run));
    if (runs.size() > kKept) runs.erase(runs.begin(), runs.end() - kKept);
    stored::RunHistory.set(encode(runs));
}

// The field names and types must match what `readRun` accepts, or the next load drops the runs.
std::string RunHistory::encode(const std::vector<RunRecord>& runs) {
    json list = json::array();
    for (const RunRecord& r : runs)
        list.push_back(
            {{"distance", r.distance}, {"coins", r.coins}, {"end", r.end}, {"date", r.date}});
    return list.dump();
}

// Uses the goals' day, so a date set for a replay applies here too. The result has ten characters,
// the longest date `readRun` accepts.
std::string localDate() {
    int day = Goals::today();
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", (day / 10000) % 10000, (day / 100) % 100,
                  day % 100);
    return text;
}

}  // namespace contrail
