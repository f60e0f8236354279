// `AudioSource`: a component that plays one clip (music, shots, the buzzer).
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/component.h"
#include "platform/services/audio_system.h"

namespace contrail {

class AudioSource : public ComponentOf<AudioSource> {
  public:
    std::string clip;  // resource path without extension ("sounds/shot" or "shot")
    bool loop = false;
    float volume = 1;       // 0..1
    float groupVolume = 1;  // the player's volume for this kind of sound (music, effects), 0..1
    bool mute = false;
    bool playOnWake = false;  // plays whenever the source becomes active and enabled

    AudioSource() = default;
    AudioSource(const AudioSource& o);  // a copy is not playing

    // From the start. Does nothing on a source that is not active and enabled.
    void play();
    void stop();
    // With no audio system installed, a played source counts as playing until it is stopped.
    bool isPlaying() const;
    // Plays started since the source was made.
    int playCount() const { return playCount_; }

    void onEnable() override;
    void onDisable() override;
    void update() override;
    void onDestroy() override;

  private:
    float effectiveVolume() const { return mute ? 0.0f : volume * groupVolume; }

    bool playing_ = false;
    int playCount_ = 0;
    AudioBackend::Voice voice_ = 0;
    std::uint64_t systemId_ = 0;  // which audio system the voice belongs to
    float appliedVolume_ = -1;
};

}  // namespace contrail
