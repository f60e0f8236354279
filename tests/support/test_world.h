// The test world: a fresh engine with shared state reset as a program start has it, a log
// capture, its own empty data folder with a preference store in it, scripted input, physics,
// silent audio, and helpers to build fixture scenes in code and step frames or game seconds.
#pragma once

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/shared_state.h"
#include "platform/services/input.h"
#include "platform/services/preferences.h"
#include "support/temp_dir.h"

namespace contrail::test {

class TestWorld {
  public:
    explicit TestWorld(std::uint64_t seed = 1);
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    Engine& engine() { return *engine_; }
    Scene& scene() { return engine_->scene(); }
    LogCapture& log() { return log_; }
    // This world's data folder (a fresh temporary folder, removed with the world) and the
    // preference store in it, which the engine commits at every frame's end.
    std::filesystem::path dataDir() const { return dataDir_.path(); }
    PreferenceStore& prefs() { return *prefs_; }
    // The scripted input every world starts with: presses and drags reach the next frame.
    ScriptedInput& input() { return *input_; }

    SceneObject& create(std::string name, SceneObject* parent = nullptr) {
        return scene().create(std::move(name), parent);
    }
    template <class T, class... Args>
    T& add(std::string name, Args&&... args) {
        return create(std::move(name)).addComponent<T>(std::forward<Args>(args)...);
    }

    void step(int frames = 1) { engine_->stepFrames(frames); }
    // Steps as many frames as `seconds` of game time take at time scale 1.
    void stepSeconds(double seconds) {
        step(static_cast<int>(std::lround(seconds * kFramesPerSecond)));
    }
    // Registers a scene built by `build` and loads it at once.
    void loadScene(const std::string& name, std::function<void(Scene&)> build, int index = 0);

    int errors() const { return log_.count(LogLevel::Error); }

  private:
    LogCapture log_;
    bool echo_;
    TempDir dataDir_{"contrail-test"};
    std::unique_ptr<Engine> engine_;
    PreferenceStore* prefs_ = nullptr;  // owned by the engine
    ScriptedInput* input_ = nullptr;    // owned by the engine's input system
};

}  // namespace contrail::test
