// Shared fixture of the physics tests: a world with physics installed, boxes, bodies, and a
// component that writes every contact hook it gets into one journal as "self:hook:other".
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "support/test_world.h"

namespace contrail::test {

using Journal = std::vector<std::string>;

class ContactLog : public ComponentOf<ContactLog> {
  public:
    Journal* journal = nullptr;
    std::function<void(ContactLog&, Collider&)> onEnter;
    std::vector<Collision> collisions;

    void onOverlapBegin(Collider& other) override {
        note("enter", other);
        if (onEnter) onEnter(*this, other);
    }
    void onOverlap(Collider& other) override { note("stay", other); }
    void onOverlapEnd(Collider& other) override { note("exit", other); }
    void onHit(const Collision& c) override {
        collisions.push_back(c);
        note("collide", *c.collider);
        if (onEnter) onEnter(*this, *c.collider);
    }

  private:
    void note(const char* hook, Collider& other) {
        if (journal) journal->push_back(name() + ":" + hook + ":" + other.name());
    }
};

class PhysicsTest : public ::testing::Test {
  protected:
    // The test world brings its physics.
    PhysicsTest() : physics(*world.engine().system<Physics>()) {}

    // A box collider on a new object at `pos`, with a contact journal.
    BoxCollider& box(const std::string& name, Vec3 pos, Vec3 size = Vec3::one(),
                     bool trigger = false, SceneObject* parent = nullptr) {
        SceneObject& o = world.create(name, parent);
        o.transform().setPosition(pos);
        auto& c = o.addComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        log(o);
        return c;
    }
    ContactLog& log(SceneObject& o) {
        if (auto existing = o.getComponent<ContactLog>()) return *existing;
        auto& l = o.addComponent<ContactLog>();
        l.journal = &journal;
        return l;
    }
    RigidBody& body(SceneObject& o, bool kinematic) {
        auto& b = o.addComponent<RigidBody>();
        b.isKinematic = kinematic;
        return b;
    }
    Journal take() {
        Journal j;
        j.swap(journal);
        return j;
    }

    TestWorld world;
    Physics& physics;
    Journal journal;
};

}  // namespace contrail::test
