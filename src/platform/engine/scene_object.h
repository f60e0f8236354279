// `SceneObject`: a named, tagged node of the scene with a transform, ordered children and
// components. Active in the hierarchy means active itself and every ancestor active.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/transform.h"

namespace contrail {

class Scene;

// `c` as a T, or null: a dynamic_cast that remembers the last few classes found not to be a T.
// A cast that fails compares class names, and a frame looks components up by type thousands of
// times, most of them on components of another type.
template <class T>
T* componentAs(Component* c) {
    if constexpr (std::is_same_v<T, Component>) {
        return c;
    } else {
        const std::type_info* type = &typeid(*c);
        thread_local const std::type_info* notT[8] = {};
        thread_local unsigned next = 0;
        for (const std::type_info* t : notT)
            if (t == type) return nullptr;
        T* t = dynamic_cast<T*>(c);
        if (!t) notT[next++ % 8] = type;
        return t;
    }
}

class SceneObject : public Object {
  public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject() override;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    Scene& scene() const { return *scene_; }

    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    bool hasTag(std::string_view tag) const { return tag_ == tag; }
    // Physics layer, 0..31.
    int layer() const { return layer_; }
    void setLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    // Destroy was requested; the object goes at the end of the frame.
    bool destroyRequested() const { return destroyRequested_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    SceneObject* parent() const { return parent_; }
    void setParent(SceneObject* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    // Throws std::out_of_range when there is no child `i`.
    SceneObject& child(int i) const;
    const std::vector<SceneObject*>& children() const { return children_; }
    bool isDescendantOf(const SceneObject& other) const;

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    void attach(std::unique_ptr<Component> component);

    // First component of type T on this object; empty when there is none.
    template <class T>
    Ref<T> getComponent() const {
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get()); t && !c->destroyRequested_) return Ref<T>(t);
        return {};
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get()); t && !c->destroyRequested_) out.push_back(t);
        return out;
    }
    // Calls f on each, as getComponents lists them, without making the list.
    template <class T, class F>
    void forEachComponent(F&& f) const {
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get()); t && !c->destroyRequested_) f(*t);
    }
    // On this object, else on the nearest ancestor that has one.
    template <class T>
    Ref<T> getComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (auto r = o->getComponent<T>()) return r;
        return {};
    }
    // On this object, else the first found depth first among its descendants.
    template <class T>
    Ref<T> getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return {};
        if (auto r = getComponent<T>()) return r;
        for (SceneObject* c : children_)
            if (auto r = c->getComponentInChildren<T>(includeInactive)) return r;
        return {};
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Set by the engine; read by physics to refresh only what moved.
    bool movedSinceStep() const { return movedQueued_; }
    // The hooks (Component::Hook) that a component of this object has of its own, or had: a
    // quick no for whoever would call one on each of its components.
    unsigned componentHooks() const { return componentHooks_; }

    // Kept by the physics world alone: the last collider it registered on this object (the
    // others follow from it) and the object's body, so that walking a moved subtree, or the
    // parents above a collider, costs no lookup.
    struct PhysicsSlot {
        void* colliders = nullptr;
        void* body = nullptr;
    };
    PhysicsSlot& physicsSlot() const { return physicsSlot_; }

  private:
    friend class Scene;
    friend class Transform;
    void refreshActivity();
    void markMoved();

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyRequested_ = false;
    bool persistent_ = false;
    bool movedQueued_ = false;
    unsigned componentHooks_ = 0;
    Transform transform_;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    mutable PhysicsSlot physicsSlot_;  // before the components, which leave it as they go
    std::vector<std::unique_ptr<Component>> components_;
    std::size_t sceneIndex_ = 0;
};

template <class T>
Ref<T> Component::getComponent() const {
    return object().getComponent<T>();
}

}  // namespace contrail
