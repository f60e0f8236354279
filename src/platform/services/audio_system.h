// Audio: the back-end interface, the silent back end that records what played, the system that
// owns a back end for the running engine, and the global pause. The program picks the back end
// (the SDL layer has the one that plays through a device).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace contrail {

// Something that plays clips. Clips are resource paths without extension ("sounds/shot");
// a plain name ("shot") is also looked for under "sounds/".
class AudioBackend {
  public:
    using Voice = int;  // 0: nothing is playing
    virtual ~AudioBackend() = default;

    // Finds and decodes a clip ahead of its first play. False (with one log line per clip) when
    // it cannot be found or decoded; playing it then plays nothing.
    virtual bool load(const std::string& clip) = 0;
    virtual Voice play(const std::string& clip, bool loop, float volume) = 0;
    virtual void stop(Voice voice) = 0;
    virtual bool isPlaying(Voice voice) const = 0;
    virtual void setVolume(Voice voice, float volume) = 0;
    // Holds every voice where it is (the global pause); voices started meanwhile start held.
    virtual void pause(bool paused) = 0;
    // Real seconds of playback gone by (called once a frame by the system).
    virtual void advance(float /*seconds*/) {}
};

// Headless runs and tests: nothing is heard; what played is recorded. A clip's length comes from
// its WAV when one is found, so a one-shot ends on time; a clip of unknown length plays until it
// is stopped.
class SilentAudio : public AudioBackend {
  public:
    SilentAudio();
    bool load(const std::string& clip) override;
    Voice play(const std::string& clip, bool loop, float volume) override;
    void stop(Voice voice) override;
    bool isPlaying(Voice voice) const override;
    void setVolume(Voice voice, float volume) override;
    void pause(bool paused) override { paused_ = paused; }
    void advance(float seconds) override;

    // The clips started, in order (the latest kPlayedKept of them in a long run).
    static constexpr std::size_t kPlayedKept = 4096;
    std::vector<std::string> played() const;
    int playCount(const std::string& clip) const;
    bool paused() const { return paused_; }
    // Seconds, or nothing when no WAV was found for it.
    std::optional<float> clipLength(const std::string& clip);

  private:
    struct Playing {
        Voice voice;
        bool loop;
        float volume;
        float remaining;  // seconds; negative: unknown length
    };
    Playing* find(Voice voice);
    // Flat and reused: a gun that fires every few frames costs no allocation here. The names
    // are the keys of `lengths_`, which every clip played has.
    std::vector<const std::string*> played_;
    std::vector<Playing> voices_;
    std::map<std::string, std::optional<float>> lengths_;
    Voice next_ = 1;
    bool paused_ = false;
};

class AudioSystem : public EngineSystem {
  public:
    // Null: the silent back end.
    explicit AudioSystem(std::unique_ptr<AudioBackend> backend);

    // The running engine's audio system, or null (no engine, or none installed).
    static AudioSystem* current();

    AudioBackend& backend() { return *backend_; }
    // Tells systems apart, so a source never asks one system about another's voice.
    std::uint64_t id() const { return id_; }
    // The back end as the silent one, or null when it is something else.
    SilentAudio* silent() { return dynamic_cast<SilentAudio*>(backend_.get()); }

    void frameBegin() override;
    void frameEnd() override;

  private:
    std::unique_ptr<AudioBackend> backend_;
    std::uint64_t id_;
    bool appliedPause_ = false;
    static inline std::uint64_t nextId_ = 1;
};

// Where a clip's WAV lies under the resource root, if anywhere.
std::optional<std::filesystem::path> findClipFile(const std::string& clip);

// The global audio pause (the pause menu), common to every source.
class AudioListener {
  public:
    static void setPause(bool paused);
    static bool pause() { return paused_; }

  private:
    static inline bool paused_ = false;
};

}  // namespace contrail
