// MixerAudio: each voice is a mixer channel; a channel that is reused gets a new voice, so an
// old voice never reports a newer sound as its own.
#include "platform/sdl/mixer_audio.h"

#include <SDL.h>

#include "platform/engine/log.h"
#include "platform/sdl/quiet_stderr.h"

namespace contrail {

namespace {
constexpr int kChannels = 32;
constexpr int kFrequency = 22050;
}  // namespace

// Opens in two steps, the SDL audio subsystem and then the mixer, and undoes the first if the
// second fails, so a null result leaves nothing open. The reason is read before anything is shut
// down.
std::unique_ptr<MixerAudio> MixerAudio::open(std::string& error) {
    // Without a sound card the sound library lists its every step to the terminal; the one
    // warning of our own says it.
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, 2, 1024) != 0) {
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<MixerAudio> audio(new MixerAudio());
    int channels = Mix_AllocateChannels(kChannels);
    // Sized by what the mixer really granted, which may differ from the number asked for; 0 marks
    // a channel with no voice.
    audio->channelVoice_.assign(static_cast<std::size_t>(channels), 0);
    return audio;
}

std::unique_ptr<AudioBackend> openDeviceAudio() {
    std::string error;
    if (auto mixer = MixerAudio::open(error)) return mixer;
    Log::warning("No audio device opened (" + error + "); playing silently");
    return std::make_unique<SilentAudio>();
}

MixerAudio::~MixerAudio() {
    // The order matters: all channels stop, the chunks are freed while the mixer is still open,
    // and only then is the device closed. Left to the members' own destruction, the chunks would
    // go after Mix_CloseAudio.
    Mix_HaltChannel(-1);
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerAudio::load(const std::string& clip) {
    if (chunks_.contains(clip)) return true;
    // A clip that failed once is not looked for again, so it warns once and not at every play.
    if (failed_.contains(clip)) return false;
    auto file = findClipFile(clip);
    Mix_Chunk* chunk = file ? Mix_LoadWAV(file->string().c_str()) : nullptr;
    if (!chunk) {
        Log::warning("Sound '" + clip + "' " +
                     (file ? std::string("could not be read: ") + Mix_GetError()
                           : std::string("was not found")));
        failed_[clip] = true;
        return false;
    }
    chunks_.emplace(clip, chunk);
    return true;
}

AudioBackend::Voice MixerAudio::play(const std::string& clip, bool loop, float volume) {
    if (!load(clip)) return 0;
    int channel = Mix_PlayChannel(-1, chunks_.at(clip).get(), loop ? -1 : 0);
    // The mixer gives -1 when all channels are busy; the sound is then dropped and the caller gets
    // voice 0, which the other methods ignore.
    if (channel < 0 || channel >= static_cast<int>(channelVoice_.size())) return 0;
    Mix_Volume(channel, static_cast<int>(volume * MIX_MAX_VOLUME));
    // Mix_Pause(-1) reaches only what was playing at the time, so a sound started during a pause
    // has to be held by itself.
    if (paused_) Mix_Pause(channel);
    Voice v = next_++;
    channelVoice_[static_cast<std::size_t>(channel)] = v;
    return v;
}

int MixerAudio::channelOf(Voice voice) const {
    if (!voice) return -1;
    for (std::size_t i = 0; i < channelVoice_.size(); ++i)
        if (channelVoice_[i] == voice) return static_cast<int>(i);
    return -1;
}

void MixerAudio::stop(Voice voice) {
    int channel = channelOf(voice);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    channelVoice_[static_cast<std::size_t>(channel)] = 0;
}

bool MixerAudio::isPlaying(Voice voice) const {
    int channel = channelOf(voice);
    // A paused channel still counts as playing here; only one that ended or was halted does not.
    return channel >= 0 && Mix_Playing(channel);
}

void MixerAudio::setVolume(Voice voice, float volume) {
    int channel = channelOf(voice);
    if (channel >= 0) Mix_Volume(channel, static_cast<int>(volume * MIX_MAX_VOLUME));
}

void MixerAudio::pause(bool paused) {
    paused_ = paused;
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

}  // namespace contrail
