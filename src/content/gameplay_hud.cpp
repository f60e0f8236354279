// The HUD, as content. Canvas coordinates are the 1280x720 reference canvas.
#include "content/gameplay_hud.h"

#include <algorithm>
#include <cmath>

#include "contact/gaint_ship_controller.h"
#include "contact/plane_detection.h"
#include "content/scene_kit.h"
#include "platform/engine/time.h"
#include "run/game_logic.h"
#include "run/game_manager.h"

namespace contrail {

namespace {

using namespace kit;

constexpr float kBowLength = 8;  // from the giant ship's middle to its bow and collider's front

// A small plane seen from above: body, wings and tail.
void lifeIcon(Scene& s, Rect r, SceneObject& parent, std::vector<Ref<Image>>& icons) {
    // The parts are fractions of r that share one centre line: the body runs from 0.42 to 0.58 of
    // the width, the wings from 0 to 1 and the tail from 0.3 to 0.7.
    Image& body = panel(s, "Life", {r.x + r.width * 0.42f, r.y, r.width * 0.16f, r.height},
                        style::danger, &parent, r.width * 0.08f);
    Image& wings = panel(s, "Wings", {r.x, r.y + r.height * 0.35f, r.width, r.height * 0.2f},
                         style::danger, &body.object(), r.height * 0.1f);
    Image& tail = panel(
        s, "Tail", {r.x + r.width * 0.3f, r.y + r.height * 0.82f, r.width * 0.4f, r.height * 0.14f},
        style::danger, &body.object(), r.height * 0.07f);
    // Exactly three entries go in for each icon, one icon after another. LivesShown::update
    // divides an image's index by three to find its life, so a part added here needs that divisor
    // changed too.
    icons.insert(icons.end(), {body, wings, tail});
}

void buildLives(Scene& s, SceneObject& hud) {
    label(s, "LivesLabel", {20, 46, 80, 24}, "LIVES", 18, &hud, Text::Align::Left);
    auto& lives = s.create("Lives", &hud).addComponent<LivesShown>();
    lives.live = style::danger;
    // The icons are 28 wide at a step of 34, so they start at x = 108, 142 and 176.
    for (int i = 0; i < 3; ++i)
        lifeIcon(s, {108.0f + 34.0f * static_cast<float>(i), 44, 28, 28}, lives.object(),
                 lives.icons);
}

void buildFuelGauge(Scene& s, GameLogic& logic, SceneObject& hud) {
    label(s, "FuelLabel", {20, 14, 80, 24}, "FUEL", 18, &hud, Text::Align::Left);
    logic.fuelFill = panel(s, "FuelLight", {82, 18, 18, 18}, Color::grey(), &hud);
    logic.fuelSider = bar(s, "FuelBar", {108, 16, 260, 22}, 40, Color{1.0f, 0.6f, 0.15f}, &hud);
}

// This run's distance with the best one beneath it.
void buildDistanceGauge(Scene& s, GameLogic& logic, SceneObject& hud) {
    logic.kilometerSlider = bar(s, "DistanceBar", {440, 14, 400, 14}, 20, palette::gold, &hud);
    // It has the same left edge, width and maximum of 20 as the bar above, so the two fills can be
    // compared by eye.
    logic.indicatorSlider =
        bar(s, "BestBar", {440, 30, 400, 5}, 20, Color{0.95f, 0.3f, 0.5f}, &hud);
    label(s, "DistanceCaption", {440, 42, 130, 28}, "DISTANCE", style::hintSize, &hud,
          Text::Align::Left, style::textDim);
    logic.kilometerText = label(s, "DistanceText", {440, 38, 400, 36}, "0.00 km", 28, &hud);
    label(s, "BestCaption", {440, 74, 130, 22}, "BEST", style::hintSize, &hud, Text::Align::Left,
          style::textDim);
    logic.indicatorText = label(s, "BestText", {440, 74, 400, 22}, "0.00 km", style::hintSize, &hud,
                                Text::Align::Center, Color{0.95f, 0.8f, 0.85f});
}

void buildCoinCounters(Scene& s, GameManager& gm, SceneObject& hud) {
    coinIcon(s, {1160, 17, 26, 26}, &hud);
    label(s, "TotalCaption", {900, 48, 176, 24}, "TOTAL", style::hintSize, &hud, Text::Align::Right,
          style::textDim);
    // Right-aligned in a box that ends at 900 + 252 = 1152, 8 short of the coin icon at 1160, so a
    // longer number grows leftwards, away from the icon.
    gm.CoinsCollectInGame =
        label(s, "RunCoins", {900, 14, 252, 32}, "0", 26, &hud, Text::Align::Right, palette::gold);
    gm.TotalCoinsCollect =
        label(s, "TotalCoins", {1084, 48, 96, 24}, "0", 18, &hud, Text::Align::Left);
}

void buildBooster(Scene& s, GameLogic& logic, SceneObject& hud) {
    logic.boosterSlider = bar(s, "BoosterBar", {1060, 628, 200, 14}, 10, palette::shield, &hud);
    logic.boosterSlider->object().setActive(false);
    logic.boosterBtn = button(s, "BoosterButton", {1060, 648, 200, 56}, "BOOST  (B)", &hud, 22);
    logic.boosterBtn->takesFocus = false;
    // The handler runs long after this function has returned, so it captures a Ref of its own by
    // value.
    Ref<GameLogic> l = logic;
    logic.boosterBtn->addHandler([l] { l->EnableBooster(true); });
}

// The giant ship's warning, with two lights that blink. The lights sit inside the warning, so
// that hiding it hides them in whatever state the blink left them.
void buildShipWarning(Scene& s, GameManager& gm, SceneObject& hud) {
    gm.buzzerImage =
        panel(s, "ShipWarning", {440, 110, 400, 44}, Color{0.6f, 0.05f, 0.05f, 0.85f}, &hud);
    label(s, "Text", {440, 110, 400, 44}, "GIANT SHIP AHEAD!", 26, &gm.buzzerImage->object());
    gm.buzzerLightImages = panel(s, "WarningLights", {400, 114, 36, 36}, Color{1, 0.2f, 0.1f},
                                 &gm.buzzerImage->object());
    // A child of the left light, so that switching that one object blinks both.
    panel(s, "Right", {844, 114, 36, 36}, Color{1, 0.2f, 0.1f}, &gm.buzzerLightImages->object());
    gm.buzzerImage->object().setActive(false);
    // Inactive in its own right: showing the warning does not bring up the lights until they are
    // switched on as well.
    gm.buzzerLightImages->object().setActive(false);
}

// Under the warning: the ship's name, its bar and the hits it has left; the sign beneath.
void buildShipHealth(Scene& s, SceneObject& hud) {
    // The component sits on this root, which stays active, and only the child "Shown" is hidden.
    // Were it on the hidden part, its update could not bring the bar back.
    SceneObject& root = s.create("ShipHealth", &hud);
    auto& health = root.addComponent<ShipHealthShown>();
    SceneObject& shown = s.create("Shown", &root);
    panel(s, "Plate", {440, 160, 400, 46}, style::hudPlate, &shown, style::buttonRadius);
    label(s, "Caption", {452, 160, 120, 46}, "GIANT SHIP", style::hintSize, &shown,
          Text::Align::Left, style::textDim);
    health.bar = bar(s, "HealthBar", {572, 174, 180, 18}, ShipHealthShown::kHitsToSink,
                     style::danger, &shown);
    health.left = label(s, "HitsLeft", {756, 160, 76, 46}, "", style::hintSize, &shown,
                        Text::Align::Right, style::text);
    SceneObject& sign = s.create("Escaping", &shown);
    panel(s, "Back", {490, 212, 300, 36}, Color{0.6f, 0.05f, 0.05f, 0.85f}, &sign,
          style::buttonRadius);
    label(s, "Text", {490, 212, 300, 36}, "IT IS GETTING AWAY!", 22, &sign);
    health.escaping = sign;
    health.shown = shown;
    shown.setActive(false);
}

}  // namespace

void ShipHealthShown::start() {
    // The ships are gathered once, so that fought() need not walk the whole scene every frame. A
    // ship created after this would not be in the list.
    scene().forEachObject([&](SceneObject& o) {
        if (auto c = o.getComponent<GaintShipController>()) ships_.emplace_back(c.get());
    });
}

GaintShipController* ShipHealthShown::fought() const {
    // An active ship is not enough: the plane's detection must also have its gaintShip flag set.
    // Without either the result is null, and update() then hides the bar.
    if (!PlaneDetection::Instance || !PlaneDetection::Instance->gaintShip) return nullptr;
    for (const auto& c : ships_)
        if (c && c->isActiveAndEnabled()) return c.get();
    return nullptr;
}

void ShipHealthShown::update() {
    GaintShipController* ship = fought();
    if (shown && shown->activeSelf() != (ship != nullptr)) shown->setActive(ship != nullptr);
    if (!ship) return;
    const int hits = static_cast<int>(ship->hits);
    // The bar and text change only when the whole number of hits does. shownHits_ starts at -1, so
    // a ship with 0 hits still gets its first "50 / 50".
    if (hits != shownHits_) {
        shownHits_ = hits;
        // After 12 hits this is 50 - 12 = 38, shown as "38 / 50". Hits beyond 50 stay at 0 instead
        // of going negative.
        const float remaining = std::max(0.0f, kHitsToSink - ship->hits);
        bar->setValue(remaining);
        left->text = std::to_string(static_cast<int>(remaining)) + " / " +
                     std::to_string(static_cast<int>(kHitsToSink));
    }
    // How far the ship's bow is from the end of its zone, in seconds of its advance.
    float seconds = 1e9f;
    // The end marker is looked for among the ship's siblings. With no parent, no marker or a ship
    // that isn't advancing, seconds keeps its huge value and the sign stays down; the speed test
    // also prevents a division by zero.
    if (SceneObject* group = ship->object().parent())
        for (SceneObject* c : group->children())
            if (c->hasTag("ShipAreaEnd") && ship->speed > 0) {
                const float bow = ship->transform().position().z + kBowLength;
                // With the marker at z = 100, the ship at 73 and a speed of 5, the bow is at 81
                // and 19 / 5 = 3.8 seconds remain, under the limit of 4. Past the marker the value
                // is negative, which still counts as close.
                seconds = (c->transform().position().z - bow) / ship->speed;
            }
    const bool close = seconds < kEscapingSeconds;
    // Real frame time keeps the blink's pace apart from the game's time scale. Going back to 0
    // while the ship is far makes the next warning begin with the sign lit.
    blink_ = close ? blink_ + Time::realFrameTime() : 0;
    // Lit for the first 0.32 of every 0.5 seconds: at 0.7 the remainder is 0.2 and the sign is up,
    // at 0.9 it is 0.4 and the sign is down.
    const bool lit = close && std::fmod(blink_, 0.5f) < 0.32f;
    if (escaping->activeSelf() != lit) escaping->setActive(lit);
}

void LivesShown::update() {
    // With no plane the count is 0 and every icon is dimmed. shown_ starts at -1, which makes the
    // first update colour the icons even then.
    int left = PlaneDetection::Instance ? PlaneDetection::Instance->lifes : 0;
    if (left == shown_) return;
    // With 2 lives left, images 0 to 5 give 0 or 1 and stay live, while 6 to 8 give 2 and are
    // dimmed.
    shown_ = left;
    // Three images make one icon.
    for (std::size_t i = 0; i < icons.size(); ++i)
        if (icons[i]) icons[i]->color = static_cast<int>(i / 3) < left ? live : lost;
}

// The parts are stored in gm and logic as they are built. Pause and fire get no handler here, so
// both are handed back for the caller to connect.
Hud buildHud(Scene& s, GameManager& gm, GameLogic& logic) {
    Hud out;
    SceneObject& hud = s.create("HUD");
    // Plates behind the groups, so that they read over sky and ground alike.
    for (Rect r : {Rect{10, 6, 368, 74}, Rect{430, 6, 420, 96}, Rect{890, 6, 306 - 8, 72}})
        panel(s, "Plate", r, style::hudPlate, &hud, style::buttonRadius);
    buildFuelGauge(s, logic, hud);
    buildLives(s, hud);
    buildDistanceGauge(s, logic, hud);
    buildCoinCounters(s, gm, hud);
    out.pause = &button(s, "PauseButton", {1196, 14, 64, 48}, "II", &hud, 24);
    out.pause->takesFocus = false;
    buildBooster(s, logic, hud);
    out.fire = &button(s, "FireButton", {20, 648, 200, 56}, "FIRE  (hold P)", &hud, 22);
    out.fire->takesFocus = false;
    gm.countDownText = label(s, "CountDown", {490, 250, 300, 140}, "", 110, &hud,
                             Text::Align::Center, palette::gold);
    buildShipWarning(s, gm, hud);
    buildShipHealth(s, hud);
    gm.touchPad = s.create("TouchPad", &hud);
    gm.touchPad->setActive(false);
    return out;
}

}  // namespace contrail
