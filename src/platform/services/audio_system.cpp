// The audio system, the silent back end and the global pause.
#include "platform/services/audio_system.h"

#include <SDL.h>

#include <algorithm>

#include "platform/engine/log.h"
#include "platform/engine/shared_state.h"
#include "platform/engine/time.h"
#include "platform/services/assets.h"

namespace contrail {

namespace {
// The pause is a static that outlives any engine, so SharedState is given a function that lifts
// it.
SharedState::Reset resetPause{[] { AudioListener::setPause(false); }};
}  // namespace

// The name as given comes first, so a "shot.wav" directly under the root wins over
// "sounds/shot.wav". A name with a slash gets no second try.
std::optional<std::filesystem::path> findClipFile(const std::string& clip) {
    if (auto p = Assets::find(clip, {".wav"})) return p;
    // Plain names live in the sounds folder.
    if (clip.find('/') == std::string::npos) return Assets::find("sounds/" + clip, {".wav"});
    return std::nullopt;
}

// --- SilentAudio

SilentAudio::SilentAudio() {
    // play() trims the list before it can pass this size, so recording a clip does not reallocate
    // it.
    played_.reserve(kPlayedKept);
    voices_.reserve(64);
}

// Failures are stored too, as an empty optional, so a missing or unreadable clip is looked for and
// logged once.
std::optional<float> SilentAudio::clipLength(const std::string& clip) {
    if (auto it = lengths_.find(clip); it != lengths_.end()) return it->second;
    std::optional<float> length;
    if (auto file = findClipFile(clip)) {
        SDL_AudioSpec spec;
        Uint8* buffer = nullptr;
        Uint32 bytes = 0;
        if (SDL_LoadWAV(file->string().c_str(), &spec, &buffer, &bytes)) {
            // One frame is a sample for every channel: 16-bit stereo takes 4 bytes, so 176400
            // bytes are 44100 frames, or 1 second at 44100 Hz.
            int frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
            if (frameBytes > 0 && spec.freq > 0) {
                const Uint32 frames = bytes / static_cast<Uint32>(frameBytes);  // whole frames
                length = static_cast<float>(frames) / static_cast<float>(spec.freq);
            }
            SDL_FreeWAV(buffer);
        } else {
            Log::warning("Sound '" + clip + "' could not be read: " + SDL_GetError());
        }
    } else {
        Log::warning("Sound '" + clip + "' was not found");
    }
    lengths_[clip] = length;
    return length;
}

bool SilentAudio::load(const std::string& clip) {
    return clipLength(clip).has_value();
}

SilentAudio::Playing* SilentAudio::find(Voice voice) {
    for (Playing& p : voices_)
        if (p.voice == voice) return &p;
    return nullptr;
}

AudioBackend::Voice SilentAudio::play(const std::string& clip, bool loop, float volume) {
    // At 4096 names the oldest 2048 go, so the trimming is rare instead of happening on each play.
    if (played_.size() >= kPlayedKept)  // keep the latest half
        played_.erase(played_.begin(), played_.begin() + kPlayedKept / 2);
    // -1 marks an unknown length, which advance() never counts down. This call must also come
    // before the next line, as it puts the clip's key into `lengths_`. Map nodes do not move and
    // no entry is erased, so the stored pointer stays valid.
    float length = clipLength(clip).value_or(-1.0f);
    played_.push_back(&lengths_.find(clip)->first);
    Voice v = next_++;
    voices_.push_back(Playing{v, loop, volume, length});
    return v;
}

void SilentAudio::stop(Voice voice) {
    std::erase_if(voices_, [voice](const Playing& p) { return p.voice == voice; });
}

bool SilentAudio::isPlaying(Voice voice) const {
    return std::any_of(voices_.begin(), voices_.end(),
                       [voice](const Playing& p) { return p.voice == voice; });
}

void SilentAudio::setVolume(Voice voice, float volume) {
    if (Playing* p = find(voice)) p->volume = volume;
}

void SilentAudio::advance(float seconds) {
    if (paused_) return;
    for (auto it = voices_.begin(); it != voices_.end();) {
        Playing& p = *it;
        // The order of the tests matters: looping voices and unknown lengths stop before the
        // subtraction. A 0.03 s clip has about 0.013 s left after one 1/60 s frame and ends on the
        // second. A voice that reaches 0 or less is erased at once, so a negative value still
        // means unknown.
        bool ends = !p.loop && p.remaining >= 0 && (p.remaining -= seconds) <= 0;
        it = ends ? voices_.erase(it) : std::next(it);
    }
}

int SilentAudio::playCount(const std::string& clip) const {
    // Counts only the names still kept, so in a long run the result can fall after a trim.
    return static_cast<int>(std::count_if(played_.begin(), played_.end(),
                                          [&](const std::string* p) { return *p == clip; }));
}

std::vector<std::string> SilentAudio::played() const {
    std::vector<std::string> out;
    out.reserve(played_.size());
    for (const std::string* p : played_) out.push_back(*p);
    return out;
}

// --- AudioSystem

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_unique<SilentAudio>()), id_(nextId_++) {}

AudioSystem* AudioSystem::current() {
    Engine* e = Engine::currentOrNull();
    return e ? e->system<AudioSystem>() : nullptr;
}

void AudioSystem::frameBegin() {
    // A system installed while the game was paused picks the pause up here.
    if (appliedPause_ != AudioListener::pause()) {
        // Remembering what was applied means the back end hears only of changes, not of every
        // frame.
        appliedPause_ = AudioListener::pause();
        backend_->pause(appliedPause_);
    }
}

void AudioSystem::frameEnd() {
    // Sound plays in real time: a frame is 1/60 s whatever the time scale.
    backend_->advance(kFrameSeconds);
}

// --- AudioListener

void AudioListener::setPause(bool paused) {
    paused_ = paused;
    // Applies the pause at once instead of at the next frame. `paused_` must be set first, since
    // frameBegin() compares against it; the next regular call then finds nothing to do.
    if (AudioSystem* s = AudioSystem::current()) s->frameBegin();
}

}  // namespace contrail
