// `Scene`: the objects of the loaded scene, in creation order, and the machinery that wakes,
// enables, starts, updates and destroys their components.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/scene_object.h"

namespace contrail {

class Engine;

class Scene {
  public:
    explicit Scene(Engine& engine);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& engine() const { return *engine_; }
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }

    SceneObject& create(std::string name, SceneObject* parent = nullptr);
    // A copy of `original`, its descendants and their components. References inside the copied
    // hierarchy that point into the original are re-pointed at the copies. The copy wakes at
    // once; it starts in the next frame.
    SceneObject& clone(const SceneObject& original, SceneObject* parent = nullptr);
    SceneObject& clone(const SceneObject& original, Vec3 position, Quat rotation,
                       SceneObject* parent = nullptr);
    // Takes effect at the end of the frame. Timed calls and sequences end at once.
    void destroy(SceneObject& object);
    void destroy(Component& component);
    // The object (made a root) survives scene loads.
    void keepAcrossLoads(SceneObject& object);

    // The first object with that tag that is active in the hierarchy; empty when none.
    Ref<SceneObject> findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
    Ref<SceneObject> find(std::string_view name) const;
    template <class T>
    Ref<T> findObjectOfType(bool includeInactive = false) const {
        for (auto& o : objects_) {
            if (!o || o->destroyRequested_ || (!includeInactive && !o->activeInHierarchy_))
                continue;
            if (auto r = o->getComponent<T>()) return r;
        }
        return {};
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& o : objects_) {
            if (!o || o->destroyRequested_ || (!includeInactive && !o->activeInHierarchy_))
                continue;
            for (T* t : o->getComponents<T>()) out.push_back(t);
        }
        return out;
    }
    std::vector<SceneObject*> roots() const;
    // Components woken and started so far: frames that bring new ones to life build, they are
    // not steady.
    std::uint64_t wakeCount() const { return wakes_; }
    std::uint64_t startCount() const { return starts_; }
    std::size_t objectCount() const;
    // Counts objects made and gone, renamed, re-tagged and moved to another parent: whoever
    // keeps a list of objects picked by name, tag or place makes it again when this moves on.
    std::uint64_t objectChanges() const { return objectChanges_; }
    // Counts components added and gone: with objectChanges, whoever keeps a list of components
    // of a kind makes it again when either moves on.
    std::uint64_t componentChanges() const { return componentChanges_; }
    // Tells scenes apart for lists kept across frames (a scene can be made where one was).
    std::uint64_t id() const { return id_; }
    template <class F>
    void forEachObject(F&& f) const {
        for (auto& o : objects_)
            if (o) f(*o);
    }

    // Objects whose transform changed since the last call, each once (physics refreshes only
    // these and their descendants).
    template <class F>
    void consumeMoved(F&& f) {
        for (std::size_t i = 0; i < moved_.size(); ++i) {
            moved_[i]->movedQueued_ = false;
            f(*moved_[i]);
        }
        moved_.clear();
    }

    // Frame steps, called by the engine.
    void flushPending();  // wake and enable components added since the last flush
    void runStarts();
    void runUpdates();
    void runLateUpdates();
    void processDestroys();
    // Scene loads: everything not kept across loads goes (with its hooks), then `build` runs
    // with wakes deferred until it is done.
    void unloadForLoad();
    void unloadAll();
    void build(const std::string& name, int buildIndex, const std::function<void(Scene&)>& fn);

  private:
    friend class SceneObject;
    friend class Component;

    void componentAttached(Component& c);
    void activityChanged(SceneObject& o);
    void activate(Component& c);
    void deactivate(Component& c);
    void requestDestroy(SceneObject& o);
    void destroyNow(SceneObject& o);
    void destroyComponentNow(Component& c);
    void forget(Component& c);
    void noteMoved(SceneObject& o) { moved_.push_back(&o); }
    SceneObject& cloneTree(const SceneObject& src, SceneObject* parent, RefRemap& remap,
                           std::vector<std::pair<const SceneObject*, SceneObject*>>& pairs);
    void compact();

    Engine* engine_;
    std::string name_;
    int buildIndex_ = -1;
    int building_ = 0;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::uint64_t objectChanges_ = 0;
    std::uint64_t componentChanges_ = 0;
    std::uint64_t id_;
    std::vector<Component*> components_;
    // The components with an update, and those with an afterUpdate, in creation order.
    std::vector<Component*> updaters_;
    std::vector<Component*> afterUpdaters_;
    std::vector<Component*> pendingWake_;
    std::vector<Component*> pendingStart_;
    std::vector<Ref<SceneObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    std::vector<Ref<SceneObject>> destroyBatch_;
    std::vector<Ref<Component>> componentDestroyBatch_;
    std::vector<SceneObject*> moved_;
    std::vector<SceneObject*> spareSubtree_;  // the room of the last destroy's subtree list
    bool dirty_ = false;
    std::uint64_t wakes_ = 0, starts_ = 0;
};

}  // namespace contrail
