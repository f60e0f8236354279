// `Component`: a behaviour attached to a scene object, with the engine's hooks, timed calls and
// waiting sequences. Game components derive from `ComponentOf<Self>`, which makes them copyable
// by `clone`.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/engine/log.h"
#include "platform/engine/names.h"
#include "platform/engine/object.h"
#include "platform/engine/sequence.h"

namespace contrail {

class SceneObject;
class Transform;
class Scene;
class Collider;
struct Collision;

class Component : public Object {
  public:
    Component() = default;
    // A copy keeps the fields and the enabled flag; it is not attached, woken or started.
    Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    SceneObject& object() const;
    Transform& transform() const;
    Scene& scene() const;
    const std::string& name() const;
    bool hasTag(std::string_view tag) const;
    bool attached() const { return object_ != nullptr; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled, on an object that is active in the hierarchy, and woken.
    bool isActiveAndEnabled() const { return activeAndEnabled_; }

    template <class T>
    Ref<T> getComponent() const;

    // Hooks, called by the engine in the order written down in engine.h.
    virtual void wake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void afterUpdate() {}
    virtual void onOverlapBegin(Collider& /*other*/) {}
    virtual void onOverlap(Collider& /*other*/) {}
    virtual void onOverlapEnd(Collider& /*other*/) {}
    virtual void onHit(const Collision& /*collision*/) {}
    virtual void onDestroy() {}

    // Timed calls, in game time, keyed by this component and `name`.
    void callLater(std::string_view name, float delay, std::function<void()> fn);
    void callRepeating(std::string_view name, float delay, float rate, std::function<void()> fn);
    void cancelCalls(std::string_view name);
    void cancelAllCalls();
    bool isCallPending(std::string_view name) const;

    // Waiting sequences, started and stopped by name. A sequence runs at once up to its first
    // wait. On an object that is not active in the hierarchy it does not start.
    void startSequence(std::string_view name, Sequence seq);
    void stopSequence(std::string_view name);
    void stopAllSequences();
    bool isSequenceRunning(std::string_view name) const;

    virtual std::unique_ptr<Component> copy() const = 0;
    // Which of the per-frame hooks this class has its own of: the scene's update passes and the
    // physics' contact hooks reach only the components that do. `ComponentOf` tells from the
    // class itself; any other class is taken to have them all.
    enum Hook : unsigned {
        kUpdate = 1,
        kAfterUpdate = 2,
        kOverlapBegin = 4,
        kOverlap = 8,
        kOverlapEnd = 16,
        kHit = 32,
        kAllHooks = 63
    };
    virtual unsigned ownHooks() const { return kAllHooks; }
    // As ownHooks() told when the component was attached.
    bool hasOwn(Hook hook) const { return (ownHooks_ & hook) != 0; }
    // The class name, for logs.
    std::string typeName() const { return demangle(typeid(*this).name()); }

  private:
    friend class SceneObject;
    friend class Scene;
    friend class Scheduler;

    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool woken_ = false;
    bool activeAndEnabled_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool wakeQueued_ = false;
    bool destroyRequested_ = false;
    bool runnable_ = false;  // started, active and enabled, not being destroyed
    void refreshRunnable() { runnable_ = started_ && activeAndEnabled_ && !destroyRequested_; }
    mutable int scheduled_ = 0;   // live timed calls and sequences
    std::size_t sceneIndex_ = 0;  // place in the scene's creation-order list
    unsigned ownHooks_ = kAllHooks;
    // Places in the scene's lists of components with an update and an afterUpdate.
    std::size_t updateIndex_ = static_cast<std::size_t>(-1);
    std::size_t afterUpdateIndex_ = static_cast<std::size_t>(-1);
};

// Base for concrete components: supplies the copy used by `clone`.
template <class Self, class Base = Component>
class ComponentOf : public Base {
  public:
    std::unique_ptr<Component> copy() const override {
        return std::make_unique<Self>(static_cast<const Self&>(*this));
    }
    // A class that declares a hook neither itself nor in a base between it and Component names
    // Component's own, which does nothing: the engine may skip it for that hook.
    unsigned ownHooks() const override {
        using C = Component;
        unsigned hooks = 0;
        if constexpr (!std::is_same_v<decltype(&Self::update), void (C::*)()>) hooks |= C::kUpdate;
        if constexpr (!std::is_same_v<decltype(&Self::afterUpdate), void (C::*)()>)
            hooks |= C::kAfterUpdate;
        if constexpr (!std::is_same_v<decltype(&Self::onOverlapBegin), void (C::*)(Collider&)>)
            hooks |= C::kOverlapBegin;
        if constexpr (!std::is_same_v<decltype(&Self::onOverlap), void (C::*)(Collider&)>)
            hooks |= C::kOverlap;
        if constexpr (!std::is_same_v<decltype(&Self::onOverlapEnd), void (C::*)(Collider&)>)
            hooks |= C::kOverlapEnd;
        if constexpr (!std::is_same_v<decltype(&Self::onHit), void (C::*)(const Collision&)>)
            hooks |= C::kHit;
        return hooks;
    }
};

// Logs an exception escaping a hook, timed call or sequence step: object, component, hook.
void reportHookFailure(const Component* c, std::string_view hook, NameId name, const char* what);
constexpr NameId kNoName = static_cast<NameId>(-1);

// Every hook, timed call and sequence step runs under this guard: an exception ends that
// hook at that step, is logged, and the frame goes on.
template <class F>
bool runGuarded(const Component* c, std::string_view hook, NameId name, F&& f) noexcept {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        reportHookFailure(c, hook, name, e.what());
    } catch (...) {
        reportHookFailure(c, hook, name, "unknown exception");
    }
    return false;
}
template <class F>
bool runGuarded(const Component* c, std::string_view hook, F&& f) noexcept {
    return runGuarded(c, hook, kNoName, std::forward<F>(f));
}

}  // namespace contrail
