// Component plumbing: enable flag, timed calls and sequences through the engine's scheduler.
#include "platform/engine/component.h"

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"

namespace contrail {

namespace {
// Gives a component access to its owner's data and passes its timed calls and sequences to the
// engine's scheduler, filed under the component and an interned name. Access goes from component
// to object to scene to engine, and throws when there is no owner. Starting work needs an active
// object, while cancelling and asking are harmless on an unattached component.
SceneObject& ownerOf(const Component& c, SceneObject* o) {
    if (!o) throw std::logic_error(c.typeName() + " is not attached to a scene object");
    return *o;
}

// Calls and sequences belong to live, active objects: elsewhere they would never be dropped.
bool mayRun(const Component& c, bool destroying, const char* what, std::string_view name) {
    // Only the object's active state and the destroy request count here: a disabled component on
    // an active object may still start work. An unattached one throws in object() before any
    // warning.
    if (c.object().activeInHierarchy() && !destroying) return true;
    Log::warning(std::string(what) + " '" + std::string(name) + "' of " + c.typeName() + " on '" +
                 c.object().name() + "' not started: the object is inactive");
    return false;
}
}  // namespace

SceneObject& Component::object() const {
    return ownerOf(*this, object_);
}
Transform& Component::transform() const {
    return object().transform();
}
Scene& Component::scene() const {
    return object().scene();
}
const std::string& Component::name() const {
    return object().name();
}
bool Component::hasTag(std::string_view tag) const {
    return object().hasTag(tag);
}

void Component::setEnabled(bool on) {
    // Setting the same value again stops here, so the scene hears of real changes only.
    if (enabled_ == on) return;
    enabled_ = on;
    // Before attachment there is no scene to tell, so only the flag is kept.
    if (!object_) return;
    if (on) {
        scene().activate(*this);
    } else {
        scene().deactivate(*this);
    }
}

void Component::callLater(std::string_view name, float delay, std::function<void()> fn) {
    // A refused call is dropped, not queued: `fn` won't run later when the object becomes active.
    if (!mayRun(*this, destroyRequested_, "Timed call", name)) return;
    scene().engine().scheduler().callLater(*this, internName(name), delay, std::move(fn));
}

void Component::callRepeating(std::string_view name, float delay, float rate,
                              std::function<void()> fn) {
    if (!mayRun(*this, destroyRequested_, "Timed call", name)) return;
    scene().engine().scheduler().callRepeating(*this, internName(name), delay, rate, std::move(fn));
}

void Component::cancelCalls(std::string_view name) {
    // The owner is checked first because scene() would throw without one.
    if (object_) scene().engine().scheduler().cancel(*this, internName(name));
}

void Component::cancelAllCalls() {
    if (object_) scene().engine().scheduler().cancelAll(*this);
}

bool Component::isCallPending(std::string_view name) const {
    return object_ && scene().engine().scheduler().isPending(*this, internName(name));
}

void Component::startSequence(std::string_view name, Sequence seq) {
    // The sequence is taken by value, so a refused one is destroyed on return.
    if (!mayRun(*this, destroyRequested_, "Sequence", name)) return;
    scene().engine().scheduler().start(*this, internName(name), std::move(seq));
}

void Component::stopSequence(std::string_view name) {
    if (object_) scene().engine().scheduler().stop(*this, internName(name));
}

void Component::stopAllSequences() {
    if (object_) scene().engine().scheduler().stopAll(*this);
}

bool Component::isSequenceRunning(std::string_view name) const {
    return object_ && scene().engine().scheduler().isRunning(*this, internName(name));
}

void reportHookFailure(const Component* c, std::string_view hook, NameId name, const char* what) {
    std::string where = std::string(hook);
    if (name != kNoName) where += " '" + nameOf(name) + "'";
    std::string who = c ? c->typeName() : std::string("?");
    // Checking attached() first keeps object() from throwing while another failure is being
    // reported; a missing component or owner shows as "?".
    std::string obj = (c && c->attached()) ? c->object().name() : std::string("?");
    Log::error("Exception in " + where + " of " + who + " on '" + obj + "': " + what);
}

}  // namespace contrail
