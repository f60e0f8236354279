// Plane content. A run that reaches the end of the first distance bar earns 500 coins, so the
// first step of every track (300) is one or two runs away; later steps ask for more.
#include "content/plane_catalog.h"

namespace contrail {

namespace {
PlayerUpgradeManager::fullSpecs track(const char* name, float value, int step,
                                      std::vector<int> prices, int maxValue) {
    PlayerUpgradeManager::fullSpecs t;
    t.upgradeName = name;
    t.Value = value;
    t.increamentValue = step;
    t.Amount = std::move(prices);
    t.maxValue = maxValue;
    return t;
}

PlayerUpgradeManager::PlaneSpecs plane(const char* name, float speed, float fuel, float fever,
                                       float shield, int priceScale) {
    auto p = [priceScale](int base) { return base * priceScale; };
    PlayerUpgradeManager::PlaneSpecs s;
    s.PlaneName = name;
    s.specs = {
        track("Speed", speed, 5, {p(300), p(900), p(2000)}, static_cast<int>(speed) + 15),
        track("Fuel", fuel, 10, {p(300), p(900), p(2000)}, static_cast<int>(fuel) + 30),
        track("Fever", fever, 2, {p(300), p(900), p(2000)}, static_cast<int>(fever) + 6),
        // The shield's top label shows a fourth price.
        track("Shield", shield, 2, {p(300), p(900), p(2000), p(2000)},
              static_cast<int>(shield) + 6),
    };
    return s;
}
}  // namespace

std::vector<PlayerUpgradeManager::PlaneSpecs> planeCatalog() {
    return {
        plane("Sparrow", 30, 40, 10, 5, 1),
        plane("Hornet", 36, 50, 12, 6, 2),
    };
}

}  // namespace contrail
