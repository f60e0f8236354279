// `MixerAudio`: clips played through SDL2_mixer, and the window's choice of audio back end.
#pragma once

#include <SDL_mixer.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/audio_system.h"

namespace contrail {

class MixerAudio : public AudioBackend {
  public:
    // Opens the audio device; null (with the reason in `error`) when none opens.
    static std::unique_ptr<MixerAudio> open(std::string& error);
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    bool load(const std::string& clip) override;
    Voice play(const std::string& clip, bool loop, float volume) override;
    void stop(Voice voice) override;
    bool isPlaying(Voice voice) const override;
    void setVolume(Voice voice, float volume) override;
    void pause(bool paused) override;

  private:
    MixerAudio() = default;
    int channelOf(Voice voice) const;

    struct ChunkFree {
        void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
    };
    std::map<std::string, std::unique_ptr<Mix_Chunk, ChunkFree>> chunks_;
    std::map<std::string, bool> failed_;
    std::vector<Voice> channelVoice_;  // the voice each channel last started
    Voice next_ = 1;
    bool paused_ = false;
};

// SDL2_mixer on the audio device; when none opens, one warning and the silent back end, so the
// game plays on without sound.
std::unique_ptr<AudioBackend> openDeviceAudio();

}  // namespace contrail
