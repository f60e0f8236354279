// AudioSource: one clip on one voice of the audio system, or just the bookkeeping without one.
#include "platform/services/audio_source.h"

namespace contrail {

AudioSource::AudioSource(const AudioSource& o)
    : ComponentOf<AudioSource>(o),
      clip(o.clip),
      loop(o.loop),
      volume(o.volume),
      groupVolume(o.groupVolume),
      mute(o.mute),
      playOnWake(o.playOnWake) {}

void AudioSource::play() {
    if (!isActiveAndEnabled()) return;
    stop();
    playing_ = true;
    ++playCount_;
    if (AudioSystem* sys = AudioSystem::current()) {
        appliedVolume_ = mathf::clamp01(effectiveVolume());
        voice_ = sys->backend().play(clip, loop, appliedVolume_);
        systemId_ = sys->id();
    }
}

void AudioSource::stop() {
    playing_ = false;
    if (voice_) {
        AudioSystem* sys = AudioSystem::current();
        if (sys && sys->id() == systemId_) sys->backend().stop(voice_);
    }
    voice_ = 0;
    systemId_ = 0;
}

bool AudioSource::isPlaying() const {
    if (!playing_) return false;
    if (!systemId_) return true;  // no audio system: playing until stopped
    if (!voice_) return false;    // the back end could not play the clip
    AudioSystem* sys = AudioSystem::current();
    return sys && sys->id() == systemId_ && sys->backend().isPlaying(voice_);
}

void AudioSource::onEnable() {
    if (playOnWake) play();
}

void AudioSource::onDisable() {
    stop();
}

void AudioSource::update() {
    // Volume and mute set between frames reach the voice here.
    if (!voice_) return;
    float v = mathf::clamp01(effectiveVolume());
    if (v == appliedVolume_) return;
    AudioSystem* sys = AudioSystem::current();
    if (sys && sys->id() == systemId_) sys->backend().setVolume(voice_, v);
    appliedVolume_ = v;
}

void AudioSource::onDestroy() {
    stop();
}

}  // namespace contrail
