// Hierarchy and activation of scene objects.
#include "platform/engine/scene_object.h"

#include <algorithm>
#include <string>

#include "platform/engine/scene.h"

namespace contrail {

// Keeps the parent links, child lists and cached activeInHierarchy_ flag of an object in step, and
// tells its scene when they change. Activation flows downward: setActive and setParent call
// refreshActivity, which recurses into the children only where the cached flag really changes.
// Changes of layer or parent pass through markMoved, which queues an object with the scene once,
// however often it is called while movedQueued_ is set.
SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

void SceneObject::setLayer(int layer) {
    if (layer < 0 || layer > 31) throw std::out_of_range("layer " + std::to_string(layer));
    layer_ = layer;
    markMoved();
}

SceneObject& SceneObject::child(int i) const {
    if (i < 0 || i >= static_cast<int>(children_.size()))
        throw std::out_of_range("'" + name_ + "' has no child " + std::to_string(i) + " (it has " +
                                std::to_string(children_.size()) + ")");
    return *children_[i];
}

bool SceneObject::isDescendantOf(const SceneObject& other) const {
    for (const SceneObject* p = parent_; p; p = p->parent_)
        if (p == &other) return true;
    return false;
}

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    refreshActivity();
}

void SceneObject::refreshActivity() {
    // Reads the parent's cached flag instead of walking up, so a parent must be updated before its
    // children.
    bool now = activeSelf_ && !destroyRequested_ && (!parent_ || parent_->activeInHierarchy_);
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    scene_->activityChanged(*this);
    // A hook may have changed this object again; children follow what it is now.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActivity();
}

void SceneObject::setName(std::string name) {
    name_ = std::move(name);
    ++scene_->objectChanges_;
}

void SceneObject::setTag(std::string tag) {
    tag_ = std::move(tag);
    ++scene_->objectChanges_;
}

void SceneObject::setParent(SceneObject* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // Keeps the hierarchy free of cycles; with one, the walk in isDescendantOf might never end.
    if (parent == this || (parent && parent->isDescendantOf(*this)))
        throw std::invalid_argument("'" + name_ + "' cannot become a child of its own descendant");
    if (parent && &parent->scene() != scene_)
        throw std::invalid_argument("parent belongs to another scene");
    ++scene_->objectChanges_;
    // Read before the relink, while the pose still follows from the old parent.
    Vec3 pos = transform_.position();
    Quat rot = transform_.rotation();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    transform_.dropWorld();
    if (worldPositionStays) {
        transform_.setPosition(pos);
        transform_.setRotation(rot);
    }
    markMoved();
    refreshActivity();
}

void SceneObject::attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    // The back pointer and the list entry must both be in place before the scene hears of the
    // component.
    c.object_ = this;
    components_.push_back(std::move(component));
    scene_->componentAttached(c);
}

void SceneObject::markMoved() {
    if (movedQueued_) return;
    movedQueued_ = true;
    scene_->noteMoved(*this);
}

}  // namespace contrail
