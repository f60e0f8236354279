// The output switches and volumes.
#include "progress/sounds_setting.h"

#include <cmath>

#include "platform/engine/math.h"
#include "platform/engine/scene_object.h"
#include "platform/services/device.h"
#include "progress/stored_keys.h"

namespace contrail {

void SoundsSetting::loadStored() {
    if (loaded_) return;
    loaded_ = true;
    // The getter already swaps an infinite or NaN entry for 1, so the clamp only meets finite
    // numbers: a stored 1.7 plays as 1 and -0.5 as 0, while the stored entry itself is not
    // rewritten.
    musicVolume = mathf::clamp01(stored::MusicVolume.get(1));
    effectsVolume = mathf::clamp01(stored::EffectsVolume.get(1));
}

void SoundsSetting::start() {
    Instance = *this;
    // Must come before applyVolumes, which copies the two static volumes into this scene's
    // sources.
    loadStored();
    // A newly loaded scene takes over the switches chosen earlier.
    MusicBtn(musicOff);
    SoundBtn(soundOff);
    VibrationBtn(vibrationOff);
    applyVolumes();
}

void SoundsSetting::MusicBtn(bool val) {
    // Switches the objects that hold the sources and leaves groupVolume alone, so switch and
    // volume stay independent.
    for (auto& source : audios) source->object().setActive(val);
    musicOff = val;
}

void SoundsSetting::SoundBtn(bool val) {
    for (auto& source : btnAudios) source->object().setActive(val);
    soundOff = val;
}

void SoundsSetting::VibrationBtn(bool val) {
    vibrationOff = val;
    // Also reached from start, so a scene starting with the switch on requests a vibration.
    if (vibrationOff) Device::vibrate();
}

void SoundsSetting::SetMusicVolume(float v) {
    // Leaves before the clamp, so both the current and the stored volume keep their last value.
    if (std::isnan(v)) return;
    musicVolume = mathf::clamp01(v);
    stored::MusicVolume.set(musicVolume);
    applyVolumes();
}

void SoundsSetting::SetEffectsVolume(float v) {
    if (std::isnan(v)) return;
    effectsVolume = mathf::clamp01(v);
    stored::EffectsVolume.set(effectsVolume);
    applyVolumes();
}

void SoundsSetting::applyVolumes() {
    for (auto& source : audios)
        if (source) source->groupVolume = musicVolume;
    for (auto& source : btnAudios)
        if (source) source->groupVolume = effectsVolume;
}

}  // namespace contrail
