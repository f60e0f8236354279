// The upgrade shop, as content. Canvas coordinates are the 1280x720 reference canvas.
#include "content/upgrade_shop.h"

#include "content/auto_close_panel.h"
#include "content/plane_catalog.h"
#include "content/scene_kit.h"

namespace contrail {

using namespace kit;

namespace {
constexpr int kLevels = 3;  // a track's levels above its first, as the manager counts them
}  // namespace

int UpgradeLevelsShown::levelOf(int i) {
    PlayerUpgradeManager* up = PlayerUpgradeManager::Instance.get();
    if (!up || up->planeIndex < 0 || static_cast<std::size_t>(up->planeIndex) >= up->planes.size())
        return 0;
    const auto& specs = up->planes[static_cast<std::size_t>(up->planeIndex)].specs;
    if (i < 0 || static_cast<std::size_t>(i) >= specs.size()) return 0;
    return specs[static_cast<std::size_t>(i)].upgradedLevel;
}

void UpgradeLevelsShown::update() {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        Track& t = tracks[i];
        const int level = levelOf(static_cast<int>(i));
        for (std::size_t p = 0; p < t.pips.size(); ++p)
            if (t.pips[p]) t.pips[p]->color = static_cast<int>(p) < level ? lit : unlit;
        const bool top = level >= kLevels;
        if (t.max && t.max->object().activeSelf() != top) t.max->object().setActive(top);
        // At the top the price the manager still writes is not shown: MAX stands in its place.
        if (t.price && t.price->enabled() == top) t.price->setEnabled(!top);
        if (t.coin && t.coin->activeSelf() == top) t.coin->setActive(!top);
    }
}

PlayerUpgradeManager& buildUpgradeShop(Scene& s, const std::vector<PlaneRig>& planes,
                                       SceneObject& startPanel, Rect strip) {
    auto& upgrades = s.create("Upgrades").addComponent<PlayerUpgradeManager>();
    upgrades.planes = planeCatalog();
    for (std::size_t i = 0; i < planes.size(); ++i) upgrades.planes[i].planeObj = *planes[i].root;

    SceneObject& shop = s.create("UpgradeButtons");
    auto& levels = shop.addComponent<UpgradeLevelsShown>();
    // The objects keep the manager's names; the captions say what the player reads everywhere.
    const char* names[] = {"Speed", "Fuel", "Fever", "Shield"};
    const char* captions[] = {"Speed", "Fuel", "Booster", "Shield"};
    Ref<Text>* labels[] = {&upgrades.speedBtnText, &upgrades.fuelBtnText, &upgrades.feverBtnText,
                           &upgrades.shieldBtnText};
    // Each caption stands clear above its button, the row centred in the strip.
    constexpr float width = 130, gap = 10, captionHeight = 20, captionGap = 10, height = 44;
    const float left = strip.x + (strip.width - (4 * width + 3 * gap)) / 2;
    const float top = strip.y + (strip.height - (captionHeight + captionGap + height)) / 2;
    for (int i = 0; i < 4; ++i) {
        const float x = left + (width + gap) * static_cast<float>(i);
        label(s, "Caption", {x, top, width, captionHeight}, captions[i], 14, &shop);
        Rect r{x, top + captionHeight + captionGap, width, height};
        Button& b = button(s, names[i], r, "", &shop, 16);
        // The price beside a coin in the button's upper part, the level's pips beneath them.
        Ref<Text> price = b.object().child(0).getComponent<Text>();
        price->rect = {r.x + 42, r.y + 2, r.width - 52, 28};
        price->align = Text::Align::Left;
        *labels[i] = price;
        UpgradeLevelsShown::Track track;
        track.price = price;
        track.coin = coinIcon(s, {r.x + 18, r.y + 7, 18, 18}, &b.object()).object();
        track.max = label(s, "Max", {r.x, r.y + 2, r.width, 28}, "MAX", 16, &b.object(),
                          Text::Align::Center, style::accent);
        track.max->object().setActive(false);
        constexpr float pip = 22, pipGap = 6;
        const float pipsLeft = r.x + (r.width - (3 * pip + 2 * pipGap)) / 2;
        for (int p = 0; p < kLevels; ++p)
            track.pips.push_back(panel(
                s, "Pip", {pipsLeft + (pip + pipGap) * static_cast<float>(p), r.y + 32, pip, 5},
                style::track, &b.object(), 2));
        levels.tracks.push_back(track);
        b.addHandler([up = Ref<PlayerUpgradeManager>(upgrades), i] { up->PurchaseUpgrade(i); });
    }
    shop.setParent(&startPanel, false);

    upgrades.notEnughCash = s.create("NotEnoughCash");
    label(s, "Text", {440, 610, 400, 30}, "Not enough coins", 20, upgrades.notEnughCash.get(),
          Text::Align::Center, Color{1, 0.4f, 0.4f});
    upgrades.notEnughCash->addComponent<AutoClosePanel>();  // as the plane panel's note does
    upgrades.notEnughCash->setActive(false);
    return upgrades;
}

}  // namespace contrail
