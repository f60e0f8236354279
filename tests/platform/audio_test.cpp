// Audio: sources with and without an audio system, the silent back end's record and clip
// lengths, the global pause, and falling back to silence when no device opens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/sdl/mixer_audio.h"
#include "platform/services/audio_source.h"
#include "platform/services/audio_system.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;

// With no audio system there is no clip length to consult, so a source keeps only its own playing
// state and ends when it is told to.
TEST(AudioSourceWithoutSystem, TracksPlayingUntilStopped) {
    TestWorld world;
    world.engine().removeSystem<AudioSystem>();
    auto& src = world.add<AudioSource>("music");
    src.clip = "music_run";
    // This early call is ignored and not counted, so the count of 2 further down comes from the
    // two calls after the step.
    src.play();  // not woken yet: not active and enabled
    EXPECT_FALSE(src.isPlaying());
    world.step();
    src.play();
    src.play();
    // 600 frames are ten seconds at sixty frames a second, well past the four seconds of
    // music_run.
    world.step(600);
    EXPECT_TRUE(src.isPlaying());
    EXPECT_EQ(src.playCount(), 2);
    src.stop();
    EXPECT_FALSE(src.isPlaying());
    src.setEnabled(false);
    // A disabled source ignores play just as an unwoken one does, and the count stays at 2.
    src.play();
    EXPECT_FALSE(src.isPlaying());
    EXPECT_EQ(src.playCount(), 2);
}

// Fixture that swaps the world's audio system for one with a silent back end. The members depend
// on their order: the old system is removed while "replaced" is initialised, before the new one is
// added, and "silent" is then taken from the new one.
struct AudioTest : ::testing::Test {
    TestWorld world;
    bool replaced = world.engine().removeSystem<AudioSystem>() != nullptr;
    AudioSystem& audio =
        world.engine().addSystem(std::make_unique<AudioSystem>(std::make_unique<SilentAudio>()));
    SilentAudio& silent = *audio.silent();

    // Adds a source on an object named after its clip. It wakes in the next step, so tests step
    // once before they call play.
    AudioSource& source(const std::string& clip, bool loop = false) {
        auto& s = world.add<AudioSource>(clip);
        s.clip = clip;
        s.loop = loop;
        return s;
    }
};

TEST_F(AudioTest, SilentBackendKnowsClipLengthsFromTheirWavs) {
    ASSERT_TRUE(silent.clipLength("countdown"));
    EXPECT_NEAR(*silent.clipLength("countdown"), 0.15f, 1e-3f);
    // A clip is found by its bare name or with the "sounds/" folder in front.
    EXPECT_NEAR(*silent.clipLength("sounds/music_run"), 4.0f, 1e-3f);
    // An unknown clip and a path that climbs out of the folder both give an empty length, not
    // zero.
    EXPECT_FALSE(silent.clipLength("no_such_clip"));
    EXPECT_FALSE(silent.clipLength("../CMakeLists"));
}

TEST_F(AudioTest, AOneShotEndsWhenItsClipDoes) {
    auto& shot = source("shot");  // 0.09 s: ends within the sixth frame
    world.step();
    shot.play();
    EXPECT_TRUE(shot.isPlaying());
    // Five frames are 0.083 s, just short of the clip's 0.09 s. The sixth brings it to 0.1 s and
    // ends the sound.
    world.step(5);
    EXPECT_TRUE(shot.isPlaying());
    world.step();
    EXPECT_FALSE(shot.isPlaying());
    EXPECT_EQ(shot.playCount(), 1);
}

TEST_F(AudioTest, RecordsWhatPlayedInOrder) {
    auto& beep = source("countdown");
    auto& buzzer = source("buzzer");
    world.step();
    beep.play();
    buzzer.play();
    // The first countdown has not run out yet, since no frame passes in between. Playing it again
    // still adds an entry.
    beep.play();
    EXPECT_EQ(silent.played(), (std::vector<std::string>{"countdown", "buzzer", "countdown"}));
    EXPECT_EQ(silent.playCount("countdown"), 2);
}

TEST_F(AudioTest, LoopsAndUnknownClipsPlayUntilStopped) {
    auto& music = source("music_menu", true);
    // This source does not loop. It goes on because a clip without a known length has no moment at
    // which it could end.
    auto& unknown = source("no_such_clip");
    world.step();
    music.play();
    unknown.play();
    world.stepSeconds(10);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_TRUE(unknown.isPlaying());
    music.stop();
    EXPECT_FALSE(music.isPlaying());
}

TEST_F(AudioTest, PlayOnAwakePlaysOnEnableAndDisablingStops) {
    auto& music = source("music_run", true);
    music.playOnWake = true;
    world.step();
    EXPECT_TRUE(music.isPlaying());
    music.object().setActive(false);
    EXPECT_FALSE(music.isPlaying());
    music.object().setActive(true);
    EXPECT_TRUE(music.isPlaying());
    // One play came from waking and one from switching the object on again.
    EXPECT_EQ(music.playCount(), 2);
}

TEST_F(AudioTest, GlobalPauseHoldsEverySound) {
    auto& boom = source("explosion");  // 0.9 s
    world.step();
    boom.play();
    // The pause is static and applies to the whole back end, not to one source. The 0.9 s clip
    // outlasts five seconds of frames, so held time does not count towards its length.
    AudioListener::setPause(true);
    EXPECT_TRUE(silent.paused());
    world.stepSeconds(5);
    EXPECT_TRUE(boom.isPlaying());
    AudioListener::setPause(false);
    // One second is more than the whole clip, so it ends however little had played before the
    // pause.
    world.stepSeconds(1);
    EXPECT_FALSE(boom.isPlaying());
}

TEST(AudioPause, SetBeforeTheSystemCameIsPickedUpAndResetAtAProgramStart) {
    {
        TestWorld world;
        // Set while the world's first system is still there. The replacement is added later and
        // never sees the change itself, so it has to read the current state when it steps.
        AudioListener::setPause(true);
        world.engine().removeSystem<AudioSystem>();
        auto& late = world.engine().addSystem(
            std::make_unique<AudioSystem>(std::make_unique<SilentAudio>()));
        world.step();
        EXPECT_TRUE(late.silent()->paused());
    }
    // A new world counts as a new program start, which clears the pause left behind by the first.
    TestWorld world;
    EXPECT_FALSE(AudioListener::pause());
}

// Both device cases open SDL's audio; the driver is chosen through the environment.
class EnvVar {
  public:
    // Sets a variable for the length of a scope. The old value is copied into a string because the
    // pointer from getenv may not survive setenv. The name is kept only as a pointer, so it must
    // outlive the object, as a literal does.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    // An empty optional means the variable was not set before, so it is removed rather than set to
    // an empty text. Being a destructor, this also runs when an ASSERT leaves the test early.
    ~EnvVar() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(AudioTest, WithoutAnAudioDeviceOneWarningAndSilence) {
    EnvVar driver("SDL_AUDIODRIVER", "no_such_driver");
    // Made after the variable is set, because the driver is chosen when the device opens. This
    // system stands alone and is not added to the engine.
    AudioSystem made(openDeviceAudio());
    EXPECT_NE(made.silent(), nullptr);
    EXPECT_EQ(world.log().count(LogLevel::Warning, "No audio device"), 1);
    // The whole log holds that single entry, so the fallback to silence reports nothing else.
    EXPECT_EQ(world.log().entries().size(), 1u);
}

TEST(MixerAudio, PlaysOnTheDummyDevice) {
    TestWorld world;
    // SDL's dummy driver accepts sound without any hardware, so the mixer runs on machines that
    // have no audio device.
    EnvVar driver("SDL_AUDIODRIVER", "dummy");
    world.engine().removeSystem<AudioSystem>();
    auto& audio = world.engine().addSystem(std::make_unique<AudioSystem>(openDeviceAudio()));
    // A null silent() means the real mixer is in use. Had it fallen back to silence, the checks
    // below would test the wrong back end.
    ASSERT_EQ(audio.silent(), nullptr) << "the dummy device should open";
    AudioBackend& mixer = audio.backend();
    EXPECT_TRUE(mixer.load("music_run"));
    AudioBackend::Voice v = mixer.play("music_run", true, 0.5f);
    // Zero is the voice that stands for nothing playing, so a started sound must have another
    // number.
    ASSERT_NE(v, 0);
    EXPECT_TRUE(mixer.isPlaying(v));
    mixer.pause(true);
    EXPECT_TRUE(mixer.isPlaying(v)) << "a held voice still counts as playing";
    mixer.pause(false);
    mixer.stop(v);
    EXPECT_FALSE(mixer.isPlaying(v));

    // A clip that cannot be found plays nothing, and its source says so.
    auto& missing = world.add<AudioSource>("missing");
    missing.clip = "no_such_clip";
    world.step();
    missing.play();
    EXPECT_FALSE(missing.isPlaying());
    missing.play();
    // Played twice but warned of once: a source does not repeat its complaint about the same clip.
    EXPECT_EQ(world.log().count(LogLevel::Warning, "no_such_clip"), 1);
}

}  // namespace
}  // namespace contrail
