// The output switches.
#include "progress/sounds_setting.h"

#include "platform/engine/scene_object.h"
#include "platform/services/device.h"

namespace contrail {

void SoundsSetting::start() {
    Instance = *this;
    // A newly loaded scene takes over the switches chosen earlier in this program run.
    MusicBtn(musicOff);
    SoundBtn(soundOff);
    VibrationBtn(vibrationOff);
}

void SoundsSetting::MusicBtn(bool val) {
    for (auto& source : audios) source->object().setActive(val);
    musicOff = val;
}

void SoundsSetting::SoundBtn(bool val) {
    for (auto& source : btnAudios) source->object().setActive(val);
    soundOff = val;
}

void SoundsSetting::VibrationBtn(bool val) {
    vibrationOff = val;
    if (vibrationOff) Device::vibrate();
}

}  // namespace contrail
