// A press of WATCH A VIDEO that outlasts a video still loading.
#include "content/video_button.h"

#include "platform/sdk/ads_sdk.h"
#include "run/game_manager.h"

namespace contrail {

namespace {
bool videoReady() {
    sdk::Ads* ads = sdk::Ads::current();
    return ads && ads->isLoaded(sdk::AdType::RewardedVideo);
}
}  // namespace

void VideoButton::Press() {
    const bool ready = videoReady();
    // The game's own placement: it shows a ready video, and asks for one otherwise.
    if (GameManager::Instance) GameManager::Instance->ShowRewardedVideo();
    waiting_ = !ready;
    showLabel(waiting_ ? kLoading : kReady);
}

void VideoButton::update() {
    // Only while the offer is up: this object is part of it.
    if (!waiting_ || !videoReady()) return;
    waiting_ = false;
    showLabel(kReady);
    if (GameManager::Instance) GameManager::Instance->ShowRewardedVideo();
}

void VideoButton::onDisable() {
    // The offer closed (the countdown ran out, or a video revived the plane): the press is
    // spent.
    waiting_ = false;
    showLabel(kReady);
}

void VideoButton::showLabel(const char* text) {
    if (label) label->text = text;
}

}  // namespace contrail
