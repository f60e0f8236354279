// The cross-promotion panel's objects and field values. Both layouts are built hidden; the
// panel's set-up shows the one its `PromoType` names.
#include "content/cross_promotion_panel.h"

#include <algorithm>
#include <string>

#include "content/promo_icon_tile.h"
#include "content/scene_kit.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace contrail {

namespace {

constexpr float kPad = 12;
constexpr float kCaptionHeight = 30;
constexpr float kButtonHeight = 46;
constexpr int kFontSize = 22;

// The icon of the shown game, a plain tile until there is one.
Image& iconTile(Scene& s, Rect r, SceneObject& parent) {
    SceneObject& o = s.create("Icon", &parent);
    auto& tile = o.addComponent<PromoIconTile>();
    auto& icon = o.addComponent<Image>();
    icon.rect = r;
    icon.color = tile.placeholder;
    return icon;
}

}  // namespace

Tavo_CrossPromotion& buildCrossPromotionPanel(Scene& s, SceneObject* parent, Rect area) {
    SceneObject& root = s.create("CrossPromotion", parent);
    auto& promo = root.addComponent<Tavo_CrossPromotion>();
    promo.EnabePromotion = true;
    promo.Developr = Developers::NimbusForge;
    promo.PromoType = Promo::Banner;
    promo.RepeatRate = 5;

    // The backdrop is the panel's own image, so it draws before everything inside it.
    Image& backdrop =
        kit::panel(s, "PromotionPanel", area, kit::palette::panel, &root, style::panelRadius);
    SceneObject& panel = backdrop.object();
    kit::label(s, "Caption", {area.x, area.y + kPad / 2, area.width, kCaptionHeight}, "MORE GAMES",
               kFontSize, &panel, Text::Align::Center, kit::palette::gold);

    // Between the caption and the button: a square for the icon, the name beside it.
    const float top = area.y + kPad / 2 + kCaptionHeight + kPad / 2;
    const float buttonY = area.y + area.height - kPad - kButtonHeight;
    const float side = std::max(0.0f, std::min(buttonY - kPad - top, area.width - 2 * kPad));

    SceneObject& banner = s.create("BannerPanel", &panel);
    Image& bannerIcon = iconTile(s, {area.x + kPad, top, side, side}, banner);
    const float nameX = area.x + 2 * kPad + side;
    Text& name = kit::label(s, "Name",
                            {nameX, top, std::max(0.0f, area.x + area.width - kPad - nameX), side},
                            "", kFontSize, &banner, Text::Align::Left);
    banner.setActive(false);

    SceneObject& frame = s.create("FramePanel", &panel);
    const float frameX = area.x + (area.width - side) / 2;
    // A gold rim and a dark mat, so the icon's rounded corners sit on the panel's colour.
    auto inset = [&](float by) {
        return Rect{frameX + by, top + by, std::max(0.0f, side - 2 * by),
                    std::max(0.0f, side - 2 * by)};
    };
    kit::panel(s, "Frame", inset(0), kit::palette::gold, &frame);
    kit::panel(s, "Mat", inset(4), Color{0.05f, 0.08f, 0.15f}, &frame);
    Image& frameIcon = iconTile(s, inset(8), frame);
    frame.setActive(false);

    SceneObject& open = s.create("OpenButton", &panel);
    auto& button = open.addComponent<Button>();
    button.rect = {area.x + kPad, buttonY, area.width - 2 * kPad, kButtonHeight};
    button.color = style::button;
    button.hoverColor = style::buttonHover;
    button.pressedColor = style::buttonPressed;
    button.disabledColor = style::buttonDisabled;
    button.focusColor = style::focus;
    button.cornerRadius = style::buttonRadius;
    kit::label(s, "Label", button.rect, "GET IT", kFontSize, &open, Text::Align::Center);
    kit::ensureClickSound(s);
    button.addHandler([] { kit::ClickSound::request(); });

    promo.PromotionPanel = panel;
    promo.BannerPanel = banner;
    promo.FramePanel = frame;
    promo.Icon_banner = bannerIcon;
    promo.Icon_frame = frameIcon;
    promo.Name_banner = name;
    Ref<Tavo_CrossPromotion> self = promo;
    button.addHandler([self] { self->OpenPromoGame(); });
    return promo;
}

}  // namespace contrail
