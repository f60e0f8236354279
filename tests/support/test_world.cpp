// The test world.
#include "support/test_world.h"

#include <stdlib.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "platform/physics/physics.h"
#include "platform/services/audio_system.h"
#include "platform/services/data_folder.h"

namespace contrail::test {

namespace {
std::filesystem::path makeTempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "contrail-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary data folder");
    return pattern;
}
}  // namespace

TestWorld::TestWorld(std::uint64_t seed) : echo_(Log::echo()) {
    // Quiet unless asked: CONTRAIL_TEST_LOG=1 shows the game's log while tests run.
    const char* show = std::getenv("CONTRAIL_TEST_LOG");
    Log::setEcho(show && *show == '1');
    SharedState::resetAll();
    EngineOptions options;
    options.seed = seed;
    engine_ = std::make_unique<Engine>(options);
    dataDir_ = makeTempFolder();
    DataFolder::set(dataDir_);
    prefs_ = &engine_->addSystem(PreferenceStore::open(dataDir_ / PreferenceStore::kFileName));
    input_ = engine_->addSystem(std::make_unique<InputSystem>()).scripted();
    engine_->addSystem(std::make_unique<Physics>());
    engine_->addSystem(std::make_unique<AudioSystem>(std::make_unique<SilentAudio>()));
}

TestWorld::~TestWorld() {
    // The engine closes the store before its folder goes.
    engine_.reset();
    SharedState::resetAll();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
    DataFolder::clear();
    Log::setEcho(echo_);
}

void TestWorld::loadScene(const std::string& name, std::function<void(Scene&)> build, int index) {
    engine_->registry().add(name, index, std::move(build));
    engine_->loadSceneNow(name);
}

}  // namespace contrail::test
