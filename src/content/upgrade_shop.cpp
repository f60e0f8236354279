// The upgrade shop, as content. Canvas coordinates are the 1280x720 reference canvas.
#include "content/upgrade_shop.h"

#include "content/plane_catalog.h"
#include "content/scene_kit.h"

namespace contrail {

using namespace kit;

PlayerUpgradeManager& buildUpgradeShop(Scene& s, const std::vector<PlaneRig>& planes,
                                       SceneObject& startPanel) {
    auto& upgrades = s.create("Upgrades").addComponent<PlayerUpgradeManager>();
    upgrades.planes = planeCatalog();
    for (std::size_t i = 0; i < planes.size(); ++i) upgrades.planes[i].planeObj = *planes[i].root;

    SceneObject& shop = s.create("UpgradeButtons");
    const char* names[] = {"Speed", "Fuel", "Fever", "Shield"};
    Ref<Text>* labels[] = {&upgrades.speedBtnText, &upgrades.fuelBtnText, &upgrades.feverBtnText,
                           &upgrades.shieldBtnText};
    for (int i = 0; i < 4; ++i) {
        Rect r{370.0f + 140.0f * static_cast<float>(i), 560, 130, 44};
        Button& b = button(s, names[i], r, "", &shop, 16);
        *labels[i] = b.object().child(0).getComponent<Text>();  // the button's price
        label(s, "Caption", {r.x, r.y - 22, r.width, 20}, names[i], 14, &shop);
        b.addHandler([up = Ref<PlayerUpgradeManager>(upgrades), i] { up->PurchaseUpgrade(i); });
    }
    shop.setParent(&startPanel, false);

    upgrades.notEnughCash = s.create("NotEnoughCash");
    label(s, "Text", {440, 610, 400, 30}, "Not enough coins", 20, upgrades.notEnughCash.get(),
          Text::Align::Center, Color{1, 0.4f, 0.4f});
    upgrades.notEnughCash->setActive(false);
    return upgrades;
}

}  // namespace contrail
