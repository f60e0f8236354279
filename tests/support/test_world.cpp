// The test world.
#include "support/test_world.h"

#include <cstdlib>

#include "platform/physics/physics.h"
#include "platform/services/audio_system.h"
#include "platform/services/data_folder.h"

namespace contrail::test {

TestWorld::TestWorld(std::uint64_t seed) : echo_(Log::echo()) {
    // Quiet unless asked: CONTRAIL_TEST_LOG=1 shows the game's log while tests run.
    const char* show = std::getenv("CONTRAIL_TEST_LOG");
    Log::setEcho(show && *show == '1');
    SharedState::resetAll();
    EngineOptions options;
    options.seed = seed;
    engine_ = std::make_unique<Engine>(options);
    DataFolder::set(dataDir_.path());
    prefs_ = &engine_->addSystem(PreferenceStore::open(dataDir_ / PreferenceStore::kFileName));
    // These frames follow one another with no real time between: each commits its own writes,
    // as a window's frames do.
    prefs_->setCommitSpacing({});
    input_ = engine_->addSystem(std::make_unique<InputSystem>()).scripted();
    engine_->addSystem(std::make_unique<Physics>());
    engine_->addSystem(std::make_unique<AudioSystem>(std::make_unique<SilentAudio>()));
}

TestWorld::~TestWorld() {
    // The engine closes the store before its folder goes (with the members, after this).
    engine_.reset();
    SharedState::resetAll();
    DataFolder::clear();
    Log::setEcho(echo_);
}

void TestWorld::loadScene(const std::string& name, std::function<void(Scene&)> build, int index) {
    engine_->registry().add(name, index, std::move(build));
    engine_->loadSceneNow(name);
}

}  // namespace contrail::test
