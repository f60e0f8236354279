// Creation, activation, hooks, copies and destruction of the scene's objects and components.
#include "platform/engine/scene.h"

#include <algorithm>
#include <atomic>

#include "platform/engine/engine.h"

namespace contrail {

// The queues of a frame's destroys have room from the start.
namespace {
// Incremented before use, so the first scene gets 1 and scenes made on different threads still get
// distinct ids.
std::atomic<std::uint64_t> nextSceneId{0};
}

Scene::Scene(Engine& engine) : engine_(&engine), id_(++nextSceneId) {
    // Both halves of each pair need room, because processDestroys swaps them and their buffers
    // trade places.
    for (auto* q : {&destroyQueue_, &destroyBatch_}) q->reserve(64);
    for (auto* q : {&componentDestroyQueue_, &componentDestroyBatch_}) q->reserve(64);
    moved_.reserve(1024);
    spareSubtree_.reserve(64);
}

// Whatever is left goes without hooks: the engine unloads with hooks before this.
Scene::~Scene() {
    // These lists hold plain pointers into components that the objects own, so they are emptied
    // before the objects are freed.
    components_.clear();
    updaters_.clear();
    afterUpdaters_.clear();
    objects_.clear();
}

SceneObject& Scene::create(std::string name, SceneObject* parent) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& o = *obj;
    // The slot number lets destroyNow clear the entry without a search; compact renumbers it when
    // slots shift.
    o.sceneIndex_ = objects_.size();
    objects_.push_back(std::move(obj));
    ++objectChanges_;
    if (parent) {
        if (&parent->scene() != this)
            throw std::invalid_argument("parent belongs to another scene");
        o.parent_ = parent;
        parent->children_.push_back(&o);
        // A child made under an inactive parent starts inactive, so components attached to it are
        // not queued to wake.
        o.activeInHierarchy_ = parent->activeInHierarchy_;
    }
    o.markMoved();
    return o;
}

// Registers a component in the scene's lists and remembers its position in each, so forget can
// blank the slots directly. Only components with the matching hook join the update lists. Waking
// is merely queued here; flushPending does it.
void Scene::componentAttached(Component& c) {
    ++componentChanges_;
    c.sceneIndex_ = components_.size();
    components_.push_back(&c);
    c.ownHooks_ = c.ownHooks();
    c.object_->componentHooks_ |= c.ownHooks_;
    if (c.hasOwn(Component::kUpdate)) {
        c.updateIndex_ = updaters_.size();
        updaters_.push_back(&c);
    }
    if (c.hasOwn(Component::kAfterUpdate)) {
        c.afterUpdateIndex_ = afterUpdaters_.size();
        afterUpdaters_.push_back(&c);
    }
    if (c.object_->activeInHierarchy_) {
        c.wakeQueued_ = true;
        pendingWake_.push_back(&c);
    }
}

void Scene::activityChanged(SceneObject& o) {
    auto& comps = o.components_;
    if (o.activeInHierarchy_) {
        // Walked by index with the size read each time, because wake and onEnable may attach
        // components and reallocate the list.
        for (std::size_t i = 0; i < comps.size(); ++i) activate(*comps[i]);
    } else {
        for (std::size_t i = 0; i < comps.size(); ++i) {
            Component& c = *comps[i];
            deactivate(c);
            // Going inactive with the object also drops the component's scheduled calls;
            // deactivate by itself leaves them.
            engine_->scheduler().dropAll(c);
        }
    }
}

// Takes a component as far as its state allows: wake once in its life, onEnable at each
// activation, then a place in the queue for start. One already queued to wake is left alone, since
// flushPending clears its flag and calls back here.
void Scene::activate(Component& c) {
    if (c.destroyRequested_ || !c.object_->activeInHierarchy_ || c.wakeQueued_) return;
    // During a build or clone, first wakes wait until the objects and their references are in
    // place.
    if (building_ > 0 && !c.woken_) {
        c.wakeQueued_ = true;
        pendingWake_.push_back(&c);
        return;
    }
    if (!c.woken_) {
        // Set before the hook runs, so a wake that toggles its own object cannot be woken a second
        // time.
        c.woken_ = true;
        ++wakes_;
        runGuarded(&c, "wake", [&] { c.wake(); });
        // wake may have destroyed the component or switched its object off, and then onEnable must
        // not follow.
        if (c.destroyRequested_ || !c.object_->activeInHierarchy_) return;
    }
    if (c.enabled_ && !c.activeAndEnabled_) {
        c.activeAndEnabled_ = true;
        c.refreshRunnable();
        runGuarded(&c, "onEnable", [&] { c.onEnable(); });
        if (!c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            pendingStart_.push_back(&c);
        }
    }
}

void Scene::deactivate(Component& c) {
    // Pairs each onDisable with an earlier onEnable; a component that is not active gets neither
    // the hook nor a second call.
    if (!c.activeAndEnabled_) return;
    c.activeAndEnabled_ = false;
    c.refreshRunnable();
    runGuarded(&c, "onDisable", [&] { c.onDisable(); });
}

void Scene::flushPending() {
    // Waking can append to this list, so the size is read on each pass and newcomers are handled
    // in the same flush. Null entries are components that forget removed while they waited.
    for (std::size_t i = 0; i < pendingWake_.size(); ++i) {
        Component* c = pendingWake_[i];
        if (!c) continue;
        c->wakeQueued_ = false;
        activate(*c);
    }
    pendingWake_.clear();
}

void Scene::runStarts() {
    for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (!c) continue;
        c->startQueued_ = false;
        // One disabled while waiting loses its place here, but with startQueued_ cleared the next
        // activate queues it again.
        if (c->started_ || !c->activeAndEnabled_ || c->destroyRequested_) continue;
        c->started_ = true;
        ++starts_;
        c->refreshRunnable();
        runGuarded(c, "start", [c] { c->start(); });
    }
    pendingStart_.clear();
}

void Scene::runUpdates() {
    // Components added during the loop have not started; they are left for later frames.
    const std::size_t n = updaters_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = updaters_[i];
        // forget blanks slots instead of erasing them, so a component destroyed from a hook cannot
        // shift the rest under this loop. runnable_ is read at each turn, so one switched off
        // earlier in the pass is skipped.
        if (c && c->runnable_) runGuarded(c, "update", [c] { c->update(); });
    }
}

void Scene::runLateUpdates() {
    // Counted after the updates, so components attached during them may fall within the range;
    // runnable_ still holds back those not ready.
    const std::size_t n = afterUpdaters_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = afterUpdaters_[i];
        if (c && c->runnable_) runGuarded(c, "afterUpdate", [c] { c->afterUpdate(); });
    }
}

// Copies the objects and their poses but no components, recording each original with its copy.
// Clone attaches components only once the whole tree exists, so references can be mapped to any
// part of it. Children already marked for destruction are left out.
SceneObject& Scene::cloneTree(const SceneObject& src, SceneObject* parent, RefRemap& remap,
                              std::vector<std::pair<const SceneObject*, SceneObject*>>& pairs) {
    SceneObject& dst = create(src.name_, parent);
    dst.tag_ = src.tag_;
    dst.layer_ = src.layer_;
    dst.activeSelf_ = src.activeSelf_;
    // create took over only the parent's state; the copied activeSelf_ has to count too, before
    // children inherit the result.
    dst.activeInHierarchy_ = src.activeSelf_ && (!parent || parent->activeInHierarchy_);
    dst.transform_.localPosition_ = src.transform_.localPosition_;
    dst.transform_.localRotation_ = src.transform_.localRotation_;
    dst.transform_.localScale_ = src.transform_.localScale_;
    dst.transform_.dropWorld();
    remap.map(&src, &dst);
    pairs.emplace_back(&src, &dst);
    for (SceneObject* child : src.children_)
        if (!child->destroyRequested_) cloneTree(*child, &dst, remap, pairs);
    return dst;
}

SceneObject& Scene::clone(const SceneObject& original, SceneObject* parent) {
    RefRemap remap;
    std::vector<std::pair<const SceneObject*, SceneObject*>> pairs;
    SceneObject& root = cloneTree(original, parent, remap, pairs);
    // Without a parent, local and world pose are the same, so the copy takes the original's world
    // pose and stays where the original appears.
    if (!parent) {
        root.transform_.localPosition_ = original.transform_.position();
        root.transform_.localRotation_ = original.transform_.rotation();
        root.transform_.localScale_ = original.transform_.worldScale();
        root.transform_.dropWorld();
    }
    ++building_;
    {
        // While this scope is active, each Ref copied inside a component notes itself in `remap`.
        RefRemap::Scope scope(remap);
        for (auto [src, dst] : pairs) {
            for (auto& comp : src->components_) {
                if (comp->destroyRequested_) continue;
                std::unique_ptr<Component> copy = comp->copy();
                remap.map(comp.get(), copy.get());
                dst->attach(std::move(copy));
            }
        }
    }
    // Must come before the flush, so that wake sees references to the copies. References to
    // targets outside the cloned tree find no mapping and keep pointing where they did.
    remap.apply();
    --building_;
    if (building_ == 0) flushPending();
    return root;
}

SceneObject& Scene::clone(const SceneObject& original, Vec3 position, Quat rotation,
                          SceneObject* parent) {
    // Place the copy before its components wake, so wake sees the final pose.
    ++building_;
    // The inner clone takes building_ from 1 to 2 and back to 1, so it does not flush; the wakes
    // stay queued until the pose is set.
    SceneObject& root = clone(original, parent);
    root.transform_.setPosition(position);
    root.transform_.setRotation(rotation);
    --building_;
    if (building_ == 0) flushPending();
    return root;
}

void Scene::keepAcrossLoads(SceneObject& object) {
    // unloadForLoad checks the flag on roots only, so a kept child would still go down with its
    // parent.
    if (object.parent_) object.setParent(nullptr);
    object.persistent_ = true;
}

Ref<SceneObject> Scene::findWithTag(std::string_view tag) const {
    // Empty slots remain until compact runs, hence the null test here and in the other searches.
    // Inactive objects and those awaiting destruction are not found.
    for (auto& o : objects_)
        if (o && o->activeInHierarchy_ && !o->destroyRequested_ && o->tag_ == tag) return *o;
    return {};
}

std::vector<SceneObject*> Scene::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (o && o->activeInHierarchy_ && !o->destroyRequested_ && o->tag_ == tag)
            out.push_back(o.get());
    return out;
}

Ref<SceneObject> Scene::find(std::string_view name) const {
    for (auto& o : objects_)
        if (o && o->activeInHierarchy_ && !o->destroyRequested_ && o->name_ == name) return *o;
    return {};
}

// Includes inactive objects and those marked for destruction. The result is a separate list, so
// callers can destroy while walking it.
std::vector<SceneObject*> Scene::roots() const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (o && !o->parent_) out.push_back(o.get());
    return out;
}

std::size_t Scene::objectCount() const {
    return static_cast<std::size_t>(
        std::count_if(objects_.begin(), objects_.end(), [](auto& o) { return o != nullptr; }));
}

// Marks the whole subtree and stops its updates and scheduled calls at once; hooks and freeing
// wait for destroyNow. Nothing is queued here, so destroy queues just the top object.
void Scene::requestDestroy(SceneObject& o) {
    o.destroyRequested_ = true;
    for (auto& c : o.components_) {
        c->destroyRequested_ = true;
        c->refreshRunnable();
        engine_->scheduler().dropAll(*c);
    }
    for (SceneObject* child : o.children_) requestDestroy(*child);
}

void Scene::destroy(SceneObject& object) {
    if (object.destroyRequested_) return;
    requestDestroy(object);
    // The queue holds a Ref, so an object freed earlier reads as null when its turn comes, as when
    // a child is destroyed and then its parent.
    destroyQueue_.emplace_back(object);
}

void Scene::destroy(Component& component) {
    if (component.destroyRequested_) return;
    component.destroyRequested_ = true;
    component.refreshRunnable();
    engine_->scheduler().dropAll(component);
    componentDestroyQueue_.emplace_back(component);
}

void Scene::forget(Component& c) {
    ++componentChanges_;
    engine_->scheduler().dropAll(c);
    components_[c.sceneIndex_] = nullptr;
    if (c.updateIndex_ < updaters_.size()) updaters_[c.updateIndex_] = nullptr;
    if (c.afterUpdateIndex_ < afterUpdaters_.size()) afterUpdaters_[c.afterUpdateIndex_] = nullptr;
    if (c.wakeQueued_)
        std::replace(pendingWake_.begin(), pendingWake_.end(), &c,
                     static_cast<Component*>(nullptr));
    if (c.startQueued_)
        std::replace(pendingStart_.begin(), pendingStart_.end(), &c,
                     static_cast<Component*>(nullptr));
    dirty_ = true;
}

// The order matters: onDisable, then onDestroy if it ever woke, then forget while its indexes can
// still be read, and last the erase that frees it. The search follows the hooks because they may
// have changed the list.
void Scene::destroyComponentNow(Component& c) {
    deactivate(c);
    if (c.woken_) runGuarded(&c, "onDestroy", [&] { c.onDestroy(); });
    forget(c);
    auto& comps = c.object_->components_;
    auto it = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == &c; });
    if (it != comps.end()) comps.erase(it);
}

void Scene::destroyNow(SceneObject& o) {
    // Repeated because children or components added since the destroy request carry no mark yet.
    requestDestroy(o);
    // Disable hooks first, through the ordinary path (activeInHierarchy goes false).
    o.refreshActivity();
    // Then onDestroy, depth first, parents before children.
    // In the room the last destroy left (a destroy within this one's hooks makes its own).
    std::vector<SceneObject*> subtree = std::move(spareSubtree_);
    subtree.assign(1, &o);
    // The list grows while it is walked, so each parent stands before its children and the reverse
    // walk below frees children first.
    for (std::size_t i = 0; i < subtree.size(); ++i)
        for (SceneObject* c : subtree[i]->children_) subtree.push_back(c);
    for (SceneObject* so : subtree)
        for (std::size_t i = 0; i < so->components_.size(); ++i) {
            Component& c = *so->components_[i];
            if (c.woken_) runGuarded(&c, "onDestroy", [&] { c.onDestroy(); });
        }
    // Unlinked before anything is freed, or the parent would keep a dangling pointer.
    if (o.parent_) std::erase(o.parent_->children_, &o);
    o.parent_ = nullptr;
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        SceneObject* so = *it;
        for (auto& c : so->components_) forget(*c);
        if (so->movedQueued_) std::erase(moved_, so);
        objects_[so->sceneIndex_].reset();
    }
    ++objectChanges_;
    dirty_ = true;
    spareSubtree_ = std::move(subtree);
}

void Scene::processDestroys() {
    // onDestroy hooks may destroy more; go on until nothing is left.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        // The swap leaves empty queues for hooks to add to while the batches are walked, and the
        // buffers are reused.
        destroyBatch_.swap(destroyQueue_);
        componentDestroyBatch_.swap(componentDestroyQueue_);
        for (auto& ref : componentDestroyBatch_)
            if (Component* c = ref.get()) destroyComponentNow(*c);
        for (auto& ref : destroyBatch_)
            if (SceneObject* o = ref.get()) destroyNow(*o);
        destroyBatch_.clear();
        componentDestroyBatch_.clear();
    }
    // Left until the loop is done, since forget and destroyNow rely on slots keeping their places.
    compact();
}

void Scene::compact() {
    if (!dirty_) return;
    dirty_ = false;
    std::erase(components_, nullptr);
    // Erasing shifts what follows: in [A, null, C], C moves from 2 to 1, and a stale index would
    // make forget blank another component's slot.
    for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->sceneIndex_ = i;
    std::erase(updaters_, nullptr);
    for (std::size_t i = 0; i < updaters_.size(); ++i) updaters_[i]->updateIndex_ = i;
    std::erase(afterUpdaters_, nullptr);
    for (std::size_t i = 0; i < afterUpdaters_.size(); ++i)
        afterUpdaters_[i]->afterUpdateIndex_ = i;
    std::erase_if(objects_, [](auto& o) { return o == nullptr; });
    for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->sceneIndex_ = i;
}

void Scene::unloadForLoad() {
    for (SceneObject* r : roots())
        if (!r->persistent_ && !r->destroyRequested_) destroy(*r);
    processDestroys();
}

void Scene::unloadAll() {
    // Unlike unloadForLoad this ignores persistent_, so kept objects go too.
    for (SceneObject* r : roots())
        if (!r->destroyRequested_) destroy(*r);
    processDestroys();
}

void Scene::build(const std::string& name, int buildIndex, const std::function<void(Scene&)>& fn) {
    name_ = name;
    buildIndex_ = buildIndex;
    // Wakes queue up until `fn` returns, so each sees the finished scene whatever the order of
    // creation. Nested builds leave the flush to the outermost.
    ++building_;
    // A build is no component's hook: a throw keeps what was built and still flushes its wakes.
    try {
        fn(*this);
    } catch (const std::exception& e) {
        Log::error("Building scene '" + name + "' failed: " + e.what());
    }
    --building_;
    if (building_ == 0) flushPending();
}

}  // namespace contrail
