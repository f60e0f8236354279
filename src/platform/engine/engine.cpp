// The frame loop and scene loading.
#include "platform/engine/engine.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/engine/random.h"

namespace contrail {

void SceneRegistry::add(std::string name, int buildIndex, std::function<void(Scene&)> build) {
    std::erase_if(entries_, [&](const SceneEntry& e) { return e.name == name; });
    entries_.push_back({std::move(name), buildIndex, std::move(build)});
}

const SceneEntry* SceneRegistry::find(std::string_view name) const {
    for (auto& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

const SceneEntry* SceneRegistry::find(int buildIndex) const {
    for (auto& e : entries_)
        if (e.buildIndex == buildIndex) return &e;
    return nullptr;
}

Engine::Engine(EngineOptions options)
    : previous_(current_),
      seed_(options.seed ? *options.seed : Random::clockSeed()),
      asyncLoadFrames_(std::max(1, options.asyncLoadFrames)),
      scene_(std::make_unique<Scene>(*this)) {
    Random::setSeed(seed_);
    current_ = this;
}

Engine::~Engine() {
    shutdown();  // every object goes with its hooks, and their calls and sequences with them
    scene_.reset();
    systemsStamp_ = newStamp();  // no lookup finds a system on its way out
    systems_.clear();
    current_ = previous_;
}

Engine& Engine::current() {
    if (!current_) throw std::logic_error("no engine is running");
    return *current_;
}

void Engine::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    scene_->unloadAll();
    for (auto& s : systems_) s->shutdown();
}

void Engine::setTimeScale(float scale) {
    clock_.timeScale = std::max(0.0f, scale);
}

void Engine::step() {
    inFrame_ = true;
    if (suspended_) {
        for (auto& s : systems_) s->frameBegin();
        // What was made and unmade goes on: the cover itself, shown from inside a frame, wakes;
        // a load asked for just before (a restart behind its ad) happens beneath it.
        scene_->flushPending();
        scene_->processDestroys();
        if (const SceneEntry* e = pendingLoad_) {
            pendingLoad_ = nullptr;
            performLoad(*e);
        }
        for (auto& s : systems_) s->frameEnd();
        inFrame_ = false;
        return;
    }
    // 1. time, input
    ++clock_.frameCount;
    clock_.frameTime = clock_.timeScale * kFrameSeconds;
    clock_.ticks += clock_.timeScale;
    for (auto& s : systems_) s->frameBegin();
    // 2. wakes and starts
    scene_->flushPending();
    scene_->runStarts();
    // 3. physics
    if (clock_.frameTime > 0)
        for (auto& s : systems_) s->physicsStep(clock_.frameTime);
    // 4. updates
    scene_->runUpdates();
    // 5. timed calls, then sequences
    scheduler_.runDueCalls();
    scheduler_.resumeSequences();
    // 6. late updates
    scene_->runLateUpdates();
    // 7. destroys, scene loads, end of frame
    scene_->processDestroys();
    finishLoads();
    for (auto& s : systems_) s->frameEnd();
    inFrame_ = false;
}

bool Engine::loadScene(std::string_view name) {
    const SceneEntry* e = registry_.find(name);
    if (!e) {
        Log::error("Scene '" + std::string(name) + "' is not registered");
        return false;
    }
    pendingLoad_ = e;
    return true;
}

bool Engine::loadScene(int buildIndex) {
    const SceneEntry* e = registry_.find(buildIndex);
    if (!e) {
        Log::error("No scene has build index " + std::to_string(buildIndex));
        return false;
    }
    pendingLoad_ = e;
    return true;
}

std::shared_ptr<BackgroundLoad> Engine::loadSceneInBackground(std::string_view name) {
    const SceneEntry* e = registry_.find(name);
    if (!e) {
        Log::error("Scene '" + std::string(name) + "' is not registered");
        return nullptr;
    }
    asyncEntry_ = e;
    backgroundLoad_ = std::make_shared<BackgroundLoad>();
    backgroundLoad_->sceneName = e->name;
    return backgroundLoad_;
}

std::shared_ptr<BackgroundLoad> Engine::loadSceneInBackground(int buildIndex) {
    const SceneEntry* e = registry_.find(buildIndex);
    if (!e) {
        Log::error("No scene has build index " + std::to_string(buildIndex));
        return nullptr;
    }
    return loadSceneInBackground(e->name);
}

bool Engine::loadSceneNow(std::string_view name) {
    if (inFrame_) throw std::logic_error("loadSceneNow inside a frame; use loadScene");
    const SceneEntry* e = registry_.find(name);
    if (!e) {
        Log::error("Scene '" + std::string(name) + "' is not registered");
        return false;
    }
    performLoad(*e);
    return true;
}

void Engine::finishLoads() {
    if (backgroundLoad_) {
        backgroundLoad_->progress =
            std::min(1.0f, backgroundLoad_->progress + 1.0f / static_cast<float>(asyncLoadFrames_));
        if (backgroundLoad_->progress >= 1.0f) {
            // A plain load requested in the same frame wins; the background one is dropped.
            if (!pendingLoad_) pendingLoad_ = asyncEntry_;
            backgroundLoad_->isDone = true;
            backgroundLoad_.reset();
            asyncEntry_ = nullptr;
        }
    }
    if (const SceneEntry* e = pendingLoad_) {
        pendingLoad_ = nullptr;
        performLoad(*e);
    }
}

void Engine::performLoad(const SceneEntry& entry) {
    SceneEntry copy = entry;  // the registry may change while the scene builds
    scene_->unloadForLoad();
    scene_->build(copy.name, copy.buildIndex, copy.build);
    auto handlers = sceneLoaded_;
    for (auto& [id, fn] : handlers) {
        // Handlers are no component's hooks: one that throws must not keep the load from the rest.
        try {
            fn(*scene_);
        } catch (const std::exception& e) {
            Log::error("Exception in a scene-loaded handler for '" + copy.name + "': " + e.what());
        }
    }
}

int Engine::addSceneLoadedHandler(SceneLoadedHandler handler) {
    int id = nextHandlerId_++;
    sceneLoaded_.emplace_back(id, std::move(handler));
    return id;
}

void Engine::removeSceneLoadedHandler(int id) {
    std::erase_if(sceneLoaded_, [id](auto& p) { return p.first == id; });
}

float Time::frameTime() {
    return Engine::current().clock().frameTime;
}
float Time::timeScale() {
    return Engine::current().clock().timeScale;
}
void Time::setTimeScale(float scale) {
    Engine::current().setTimeScale(scale);
}
double Time::time() {
    return Engine::current().clock().seconds();
}
std::int64_t Time::frameCount() {
    return Engine::current().clock().frameCount;
}

}  // namespace contrail
