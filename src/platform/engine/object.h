// Identity of scene objects and components, and `Ref<T>`: the scene reference that tests false
// once its target is gone and throws `MissingSceneReference` when used anyway.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace contrail {

class Transform;
class SceneObject;

// Readable name of a type, for logs and errors ("GameLogic", not a mangled name).
std::string demangle(const char* mangled);
template <class T>
std::string typeNameOf() {
    return demangle(typeid(T).name());
}

class MissingSceneReference : public std::runtime_error {
  public:
    explicit MissingSceneReference(const std::string& what) : std::runtime_error(what) {}
};

// Base of everything a `Ref` can point at. Each object owns a token; references hold a weak
// view of it, so a destroyed object reads as empty instead of dangling.
class Object {
  public:
    Object() : life_(std::make_shared<char>(0)) {}
    // A copy is a new object with its own identity.
    Object(const Object&) : Object() {}
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): it keeps its identity, copies nothing
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() = default;

    std::weak_ptr<const void> lifeToken() const { return life_; }

  private:
    std::shared_ptr<const char> life_;
};

// While `clone` copies a hierarchy, references copied along with it that point into the
// original are noted here and re-pointed at the matching copies afterwards.
class RefRemap {
  public:
    using Fixup = void (*)(void* ref, const RefRemap& remap);

    void map(const Object* from, Object* to) { table_[from] = to; }
    Object* find(const Object* from) const {
        auto it = table_.find(from);
        return it == table_.end() ? nullptr : it->second;
    }
    void note(void* ref, Fixup fix) { pending_.push_back({ref, fix}); }
    void apply() {
        for (auto& p : pending_) p.fix(p.ref, *this);
        pending_.clear();
    }

    static RefRemap* active() { return active_; }

    // Makes `remap` the active one for its lifetime.
    class Scope {
      public:
        explicit Scope(RefRemap& r) : previous_(active_) { active_ = &r; }
        ~Scope() { active_ = previous_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        RefRemap* previous_;
    };

  private:
    struct Pending {
        void* ref;
        Fixup fix;
    };
    std::unordered_map<const Object*, Object*> table_;
    std::vector<Pending> pending_;
    static inline RefRemap* active_ = nullptr;
};

// How a reference target maps to the `Object` that carries its lifetime. Objects carry their
// own; a transform lives and dies with its scene object (specialised in transform.h).
template <class T, class = void>
struct RefTraits {
    static const Object* owner(const T* p) { return static_cast<const Object*>(p); }
    static T* fromOwner(Object* o) { return dynamic_cast<T*>(o); }
};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { reset(p); }
    Ref(T& p) { reset(&p); }
    template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) Ref(const Ref<U>& o) {
        reset(o.get());
    }
    Ref(const Ref& o) : p_(o.p_), life_(o.life_) { noteForRemap(); }
    Ref(Ref&& o) noexcept : p_(o.p_), life_(std::move(o.life_)) { o.p_ = nullptr; }
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): copying its own members is harmless
    Ref& operator=(const Ref& o) {
        p_ = o.p_;
        life_ = o.life_;
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        p_ = o.p_;
        life_ = std::move(o.life_);
        o.p_ = nullptr;
        return *this;
    }

    // The target, or null when empty or destroyed.
    T* get() const { return (p_ && !life_.expired()) ? p_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return &deref(); }
    T& operator*() const { return deref(); }
    void reset(T* p = nullptr) {
        p_ = p;
        life_ = p ? RefTraits<T>::owner(p)->lifeToken() : std::weak_ptr<const void>();
    }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

  private:
    T& deref() const {
        T* p = get();
        if (!p) {
            throw MissingSceneReference(
                p_ ? "The " + typeNameOf<T>() + " referenced here has been destroyed"
                   : "A reference to a " + typeNameOf<T>() + " was never assigned");
        }
        return *p;
    }
    void noteForRemap() {
        if (RefRemap* r = RefRemap::active(); r && p_) r->note(this, &Ref::fixup);
    }
    static void fixup(void* self, const RefRemap& remap) {
        auto* ref = static_cast<Ref*>(self);
        if (!ref->p_) return;
        if (Object* to = remap.find(RefTraits<T>::owner(ref->p_))) {
            if (T* mapped = RefTraits<T>::fromOwner(to)) ref->reset(mapped);
        }
    }

    T* p_ = nullptr;
    std::weak_ptr<const void> life_;
};

}  // namespace contrail
