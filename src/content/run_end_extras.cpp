// The end of a run's extras.
#include "content/run_end_extras.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/scene_kit.h"
#include "platform/engine/time.h"
#include "progress/sounds_setting.h"
#include "progress/stored_keys.h"
#include "run/game_manager.h"

namespace contrail {

using namespace kit;

int ReviveCountdownShown::secondsLeft(float fillAmount) {
    return static_cast<int>(std::ceil(std::max(0.0f, fillAmount) * kOfferSeconds - 1e-4f));
}

void ReviveCountdownShown::update() {
    if (!fill) return;
    const float f = fill->fillAmount();
    const int left = secondsLeft(f);
    if (left != shown_) {
        shown_ = left;
        seconds->text = std::to_string(left);
    }
    // Gold while there is time, red as the last second runs.
    const float t = std::clamp(f * 2, 0.0f, 1.0f);
    badge->color = Color{0.85f + 0.15f * t, 0.2f + 0.6f * t, 0.18f + 0.02f * t};
}

std::string RunOverExtras::breakdownText(const GameManager& gm) {
    using F = GameManager::CoinsFor;
    return "Distance " + std::to_string(gm.coinsFor(F::Distance)) + "   Hits " +
           std::to_string(gm.coinsFor(F::Hits)) + "   Ships " +
           std::to_string(gm.coinsFor(F::Ships)) + "   Pickups " +
           std::to_string(gm.coinsFor(F::Pickups));
}

void RunOverExtras::update() {
    // This object lives on the run-over panel: it runs only while the panel is up.
    if (!shown_) {
        shown_ = true;
        clock_ = 0;
        const float best = stored::BestScore.get();
        newBest_ = best > bestBefore && best > 0;
        if (banner) banner->setActive(newBest_);
        if (newBest_ && fanfare && SoundsSetting::soundOff) {
            fanfare->groupVolume = SoundsSetting::effectsVolume;
            fanfare->play();
        }
        if (breakdown && GameManager::Instance)
            breakdown->text = breakdownText(*GameManager::Instance);
    }
    clock_ += Time::realFrameTime();
    if (newBest_ && bannerPlate) {
        const float glow = 0.5f + 0.5f * std::sin(clock_ * 6);
        bannerPlate->color = Color{1.0f, 0.72f + 0.14f * glow, 0.15f + 0.15f * glow};
    }
}

void RunOverExtras::onDisable() {
    // A revive takes the panel down; the next end of the run tells afresh.
    shown_ = false;
}

void buildRunEndExtras(Scene& s, GameManager& gm) {
    // The offer: a badge at its top right corner, over the rim.
    if (gm.revivePanel && gm.reviveFillImage) {
        SceneObject& holder = s.create("ReviveCountdown", gm.revivePanel.get());
        auto& countdown = holder.addComponent<ReviveCountdownShown>();
        countdown.fill = gm.reviveFillImage;
        // The offer's card is {960, 240, 290, 260}, beside the run-over panel.
        constexpr Rect kBadge{1206, 208, 64, 64};
        countdown.badge = panel(s, "Badge", kBadge, style::accent, &holder, 32);
        countdown.seconds =
            label(s, "Seconds", kBadge, "4", 40, &holder, Text::Align::Center, style::panelSolid);
    }
    if (!gm.restartPanel) return;
    SceneObject& extras = s.create("RunOverExtras", gm.restartPanel.get());
    auto& run = extras.addComponent<RunOverExtras>();
    run.bestBefore = stored::BestScore.get();
    // A banner over the panel's top edge.
    SceneObject& banner = s.create("NewBest", &extras);
    run.bannerPlate = panel(s, "Plate", {470, 112, 340, 50}, style::accent, &banner, 25);
    label(s, "Text", {470, 112, 340, 50}, "NEW BEST!", 32, &banner, Text::Align::Center,
          style::panelSolid);
    banner.setActive(false);
    run.banner = banner;
    label(s, "CoinsFrom", {360, 352, 560, 20}, "WHERE THE COINS CAME FROM", style::hintSize,
          &extras, Text::Align::Center, style::textDim);
    run.breakdown = label(s, "Breakdown", {360, 372, 560, 26}, "", style::bodySize, &extras,
                          Text::Align::Center, style::text);
    auto& fanfare = extras.addComponent<AudioSource>();
    fanfare.clip = "new_best";
    fanfare.volume = 0.8f;
    run.fanfare = fanfare;
}

}  // namespace contrail
