// The music, sound-effect and vibration switches. Each flag is true while its output is ON,
// starts true at every program start, and survives scene loads (never stored).
#pragma once

#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/engine/shared_state.h"
#include "platform/services/audio_source.h"

namespace contrail {

class SoundsSetting : public ComponentOf<SoundsSetting> {
  public:
    static inline Ref<SoundsSetting> Instance;

    std::vector<Ref<AudioSource>> audios;     // music
    std::vector<Ref<AudioSource>> btnAudios;  // sound effects
    static inline bool musicOff = true;
    static inline bool soundOff = true;
    static inline bool vibrationOff = true;

    void start() override;
    void MusicBtn(bool val);
    void SoundBtn(bool val);
    void VibrationBtn(bool val);

  private:
    static inline SharedState::Reset resetShared{[] {
        Instance = {};
        musicOff = true;
        soundOff = true;
        vibrationOff = true;
    }};
};

}  // namespace contrail
