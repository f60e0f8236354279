// The engine: one scene, its clock, timed calls and sequences, scene loading, and the systems
// (input, physics, preferences) that plug into the frame.
//
// The frame, in order (Engine::step):
//   1. game time advances by the time scale; systems sample the frame's input (frameBegin);
//   2. components added since the last frame wake and enable; pending `start` hooks run;
//   3. physics steps (not while frame time is 0): bodies move, contacts are found, trigger and
//      collision hooks run;
//   4. `update` hooks, in creation order;
//   5. due timed calls run, then waiting sequences whose wait is over resume (each at most
//      once a frame);
//   6. `afterUpdate` hooks;
//   7. deferred destroys; a requested scene load replaces the scene; the scene-loaded event
//      fires; systems finish the frame (frameEnd: the preference store commits);
//   8. windowed mode draws the frame (outside the engine).
//
// While the game is suspended (something outside it covers it: a full-screen ad), a frame runs
// only the systems' frameBegin and frameEnd, the wakes of components added, the destroys asked
// for and a scene load asked for before: no game time passes and no start, update, timed call,
// sequence or physics step runs, so nothing the game does meanwhile can set its clock going.
//
// Hooks, timed calls and sequence steps run under one guard (component.h): an exception ends
// that hook, is logged naming object, component and hook, and the frame goes on.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/time.h"

namespace contrail {

// A part of the platform that takes part in every frame.
class EngineSystem {
  public:
    virtual ~EngineSystem() = default;
    virtual void frameBegin() {}
    virtual void physicsStep(float /*frameTime*/) {}
    virtual void frameEnd() {}
    // The engine is going away: last chance to commit (objects are already gone).
    virtual void shutdown() {}
};

struct SceneEntry {
    std::string name;
    int buildIndex = -1;
    std::function<void(Scene&)> build;
};

class SceneRegistry {
  public:
    void add(std::string name, int buildIndex, std::function<void(Scene&)> build);
    const SceneEntry* find(std::string_view name) const;
    const SceneEntry* find(int buildIndex) const;
    const std::vector<SceneEntry>& entries() const { return entries_; }

  private:
    std::vector<SceneEntry> entries_;
};

// A background scene load: progress goes from 0 to 1 over some frames, then the scene
// replaces the current one at the end of that frame.
struct BackgroundLoad {
    std::string sceneName;
    float progress = 0;
    bool isDone = false;
};

struct EngineOptions {
    std::optional<std::uint64_t> seed;  // none: seeded from the clock
    int asyncLoadFrames = 10;
};

class Engine {
  public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine. Throws std::logic_error when there is none.
    static Engine& current();
    static Engine* currentOrNull() { return current_; }

    Scene& scene() { return *scene_; }
    const GameClock& clock() const { return clock_; }
    Scheduler& scheduler() { return scheduler_; }
    SceneRegistry& registry() { return registry_; }
    std::uint64_t seed() const { return seed_; }
    bool inFrame() const { return inFrame_; }

    void setTimeScale(float scale);
    // From the next frame on (see the frame above).
    void setSuspended(bool suspended) { suspended_ = suspended; }
    bool suspended() const { return suspended_; }
    void step();
    void stepFrames(int frames) {
        for (int i = 0; i < frames; ++i) step();
    }

    // Scene loads by name or build index take effect at the end of the frame. An unknown
    // scene is logged as an error and nothing changes (false).
    bool loadScene(std::string_view name);
    bool loadScene(int buildIndex);
    std::shared_ptr<BackgroundLoad> loadSceneInBackground(std::string_view name);
    std::shared_ptr<BackgroundLoad> loadSceneInBackground(int buildIndex);
    // Loads at once (program start, tests). Not from inside a frame.
    bool loadSceneNow(std::string_view name);

    using SceneLoadedHandler = std::function<void(const Scene&)>;
    int addSceneLoadedHandler(SceneLoadedHandler handler);
    void removeSceneLoadedHandler(int id);

    template <class T>
    T& addSystem(std::unique_ptr<T> system) {
        T& ref = *system;
        systems_.push_back(std::move(system));
        systemsStamp_ = newStamp();
        return ref;
    }
    // Takes a system out (a test that wants another one, or none). Null when there is none.
    template <class T>
    std::unique_ptr<EngineSystem> removeSystem() {
        for (auto it = systems_.begin(); it != systems_.end(); ++it) {
            if (dynamic_cast<T*>(it->get())) {
                std::unique_ptr<EngineSystem> out = std::move(*it);
                systems_.erase(it);
                systemsStamp_ = newStamp();
                return out;
            }
        }
        return nullptr;
    }
    // Asked for every frame by many (the input, the store): the answer is kept per type, and
    // per thread, until the systems change.
    template <class T>
    T* system() const {
        struct Found {
            std::uint64_t stamp = 0;
            T* system = nullptr;
        };
        thread_local Found found;
        if (found.stamp == systemsStamp_) return found.system;
        found = {systemsStamp_, nullptr};
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) {
                found.system = t;
                break;
            }
        return found.system;
    }

    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Unloads every object (with hooks) and lets the systems finish. Safe to call twice.
    void shutdown();

  private:
    void finishLoads();
    void performLoad(const SceneEntry& entry);

    // Stamps tell one engine's set of systems from every other set (of this engine or another).
    static std::uint64_t newStamp() {
        static std::atomic<std::uint64_t> last{0};
        return ++last;
    }

    static inline Engine* current_ = nullptr;
    Engine* previous_ = nullptr;
    std::uint64_t seed_ = 0;
    int asyncLoadFrames_ = 10;
    GameClock clock_;
    Scheduler scheduler_{clock_};
    SceneRegistry registry_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::uint64_t systemsStamp_ = newStamp();
    std::unique_ptr<Scene> scene_;
    const SceneEntry* pendingLoad_ = nullptr;
    std::shared_ptr<BackgroundLoad> backgroundLoad_;
    const SceneEntry* asyncEntry_ = nullptr;
    std::vector<std::pair<int, SceneLoadedHandler>> sceneLoaded_;
    int nextHandlerId_ = 1;
    bool inFrame_ = false;
    bool suspended_ = false;
    bool quitRequested_ = false;
    bool shutDown_ = false;
};

// Shortcuts to the running engine's scene, for behaviours.
inline Scene& activeScene() {
    return Engine::current().scene();
}
inline SceneObject& clone(const SceneObject& original, SceneObject* parent = nullptr) {
    return activeScene().clone(original, parent);
}
inline SceneObject& clone(const SceneObject& original, Vec3 position, Quat rotation) {
    return activeScene().clone(original, position, rotation);
}
inline void destroy(SceneObject& object) {
    activeScene().destroy(object);
}
inline void destroy(Component& component) {
    activeScene().destroy(component);
}
inline void keepAcrossLoads(SceneObject& object) {
    activeScene().keepAcrossLoads(object);
}
inline Ref<SceneObject> findWithTag(std::string_view tag) {
    return activeScene().findWithTag(tag);
}
inline std::vector<SceneObject*> findAllWithTag(std::string_view tag) {
    return activeScene().findAllWithTag(tag);
}

// Scene loading, for behaviours. (Named so as not to clash with the game's own `Scenes` list.)
class SceneLoader {
  public:
    static bool load(std::string_view name) { return Engine::current().loadScene(name); }
    static bool load(int buildIndex) { return Engine::current().loadScene(buildIndex); }
    static std::shared_ptr<BackgroundLoad> loadInBackground(std::string_view name) {
        return Engine::current().loadSceneInBackground(name);
    }
    static std::shared_ptr<BackgroundLoad> loadInBackground(int buildIndex) {
        return Engine::current().loadSceneInBackground(buildIndex);
    }
    static const std::string& activeName() { return activeScene().name(); }
};

}  // namespace contrail
