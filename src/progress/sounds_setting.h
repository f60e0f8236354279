// The music, sound-effect and vibration switches and the two volumes. Each flag is true while
// its output is ON and survives scene loads. The switches are never stored: every program start
// begins with all three outputs on. The volumes are stored, so a player who wants silence at
// every launch turns a volume down to 0.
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
    static inline float musicVolume = 1;    // 0..1
    static inline float effectsVolume = 1;  // 0..1

    void start() override;
    void MusicBtn(bool val);
    void SoundBtn(bool val);
    void VibrationBtn(bool val);
    // Clamped to 0..1 (a value that is not a number is ignored); applied to this scene's lists.
    void SetMusicVolume(float v);
    void SetEffectsVolume(float v);

    // The stored volumes, read once a program run (the first settings that start); later
    // scenes take over the volumes as they stand.
    static void loadStored();

  private:
    void applyVolumes();
    static inline bool loaded_ = false;
    static inline SharedState::Reset resetShared{[] {
        Instance = {};
        musicOff = true;
        soundOff = true;
        vibrationOff = true;
        musicVolume = 1;
        effectsVolume = 1;
        loaded_ = false;
    }};
};

}  // namespace contrail
