// The upgrade shop, as content. Canvas coordinates are the 1280x720 reference canvas.
#include "content/upgrade_shop.h"

#include "content/auto_close_panel.h"
#include "content/plane_catalog.h"
#include "content/scene_kit.h"

namespace contrail {

using namespace kit;

// Sets up the upgrade manager over the plane catalogue, then builds the widgets it works with:
// four captioned buttons on the start panel and a hidden note. The manager keeps references to
// each button's inner text and to the note, while each button calls back into the manager with its
// own index.
PlayerUpgradeManager& buildUpgradeShop(Scene& s, const std::vector<PlaneRig>& planes,
                                       SceneObject& startPanel, Rect strip) {
    auto& upgrades = s.create("Upgrades").addComponent<PlayerUpgradeManager>();
    upgrades.planes = planeCatalog();
    // Rigs are matched to catalogue entries by index alone, so `planes` must keep the catalogue's
    // order and be no longer than it.
    for (std::size_t i = 0; i < planes.size(); ++i) upgrades.planes[i].planeObj = *planes[i].root;

    SceneObject& shop = s.create("UpgradeButtons");
    const char* names[] = {"Speed", "Fuel", "Fever", "Shield"};
    Ref<Text>* labels[] = {&upgrades.speedBtnText, &upgrades.fuelBtnText, &upgrades.feverBtnText,
                           &upgrades.shieldBtnText};
    // Each caption stands clear above its button, the row centred in the strip.
    constexpr float width = 130, gap = 10, captionHeight = 20, captionGap = 10, height = 44;
    // Four buttons and three gaps take 4 * 130 + 3 * 10 = 550, so in a strip from 0 to 1280 the
    // row runs from 365 to 915.
    const float left = strip.x + (strip.width - (4 * width + 3 * gap)) / 2;
    const float top = strip.y + (strip.height - (captionHeight + captionGap + height)) / 2;
    for (int i = 0; i < 4; ++i) {
        const float x = left + (width + gap) * static_cast<float>(i);
        label(s, "Caption", {x, top, width, captionHeight}, names[i], 14, &shop);
        Rect r{x, top + captionHeight + captionGap, width, height};
        Button& b = button(s, names[i], r, "", &shop, 16);
        *labels[i] = b.object().child(0).getComponent<Text>();  // the button's price
        // `i` is captured by value, as the loop variable is gone by the time of a press; it is
        // also the track number, so `names` and `labels` must keep the manager's order.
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
