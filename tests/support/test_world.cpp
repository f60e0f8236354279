// The test world.
#include "support/test_world.h"

#include <cstdlib>

namespace contrail::test {

TestWorld::TestWorld(std::uint64_t seed) : echo_(Log::echo()) {
    // Quiet unless asked: CONTRAIL_TEST_LOG=1 shows the game's log while tests run.
    const char* show = std::getenv("CONTRAIL_TEST_LOG");
    Log::setEcho(show && *show == '1');
    SharedState::resetAll();
    EngineOptions options;
    options.seed = seed;
    engine_ = std::make_unique<Engine>(options);
}

TestWorld::~TestWorld() {
    engine_.reset();
    SharedState::resetAll();
    Log::setEcho(echo_);
}

void TestWorld::loadScene(const std::string& name, std::function<void(Scene&)> build, int index) {
    engine_->registry().add(name, index, std::move(build));
    engine_->loadSceneNow(name);
}

}  // namespace contrail::test
