// Hook order, start deferral, failures and changes to the scene made while it runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;

// Where the test components write. It is a global because the engine calls their hooks without any
// way to hand them a journal. It is set only while a test of the EngineLifecycle fixture runs.
std::vector<std::string>* gJournal = nullptr;

// Writes every hook it receives into the journal, as "name:hook".
class Recorder : public ComponentOf<Recorder> {
  public:
    std::string id;
    // Lets a test run its own code in the middle of the update pass. It is called after the note,
    // so the journal shows the update before whatever the code causes.
    std::function<void(Recorder&)> onUpdate;
    void note(const char* hook) {
        // The check matters at the end of a test: TearDown clears the pointer before the fixture's
        // world is destroyed, and hooks called during that destruction must write nothing.
        if (gJournal) gJournal->push_back(id + ":" + hook);
    }
    void wake() override { note("wake"); }
    void onEnable() override { note("onEnable"); }
    void onDisable() override { note("onDisable"); }
    void start() override { note("start"); }
    void update() override {
        note("update");
        if (onUpdate) onUpdate(*this);
    }
    void afterUpdate() override { note("afterUpdate"); }
    void onDestroy() override { note("onDestroy"); }
};

// Fixture that owns the journal and the world. The journal is declared first and so is destroyed
// last, after the components that refer to it.
class EngineLifecycle : public ::testing::Test {
  protected:
    void SetUp() override { gJournal = &journal; }
    void TearDown() override { gJournal = nullptr; }
    // Makes an object with a Recorder that carries the same name. The id can be set after the
    // component is added because waking waits for the next step, so no note is written with an
    // empty id.
    Recorder& recorder(const std::string& id, SceneObject* parent = nullptr) {
        auto& r = world.create(id, parent).addComponent<Recorder>();
        r.id = id;
        return r;
    }
    std::vector<std::string> journal;
    TestWorld world;
};

using Journal = std::vector<std::string>;

TEST_F(EngineLifecycle, HooksRunInFrameOrderAndStartOnlyOnce) {
    auto& a = recorder("a");
    recorder("b");
    a.callLater("tick", 0.0f, [&] { journal.push_back("a:timed"); });
    // The journal is passed as an argument and not captured. A coroutine keeps its parameters in
    // its own frame, but the lambda is a temporary that is gone after this statement, and a
    // capture would dangle when the sequence resumes.
    a.startSequence("seq", [](std::vector<std::string>& j) -> Sequence {
        j.push_back("a:seq0");
        co_await nextFrame();
        j.push_back("a:seq1");
    }(journal));
    world.step();
    // The sequence runs up to its first wait as soon as it is started, so seq0 comes even before
    // waking. Then each object wakes and is enabled in turn, all starts come before the first
    // update, and timers and sequences run between update and afterUpdate.
    EXPECT_EQ(journal, (Journal{"a:seq0", "a:wake", "a:onEnable", "b:wake", "b:onEnable", "a:start",
                                "b:start", "a:update", "b:update", "a:timed", "a:seq1",
                                "a:afterUpdate", "b:afterUpdate"}));
    journal.clear();
    world.step();
    // The timer and the sequence were used up in the first frame, and start is not called again.
    EXPECT_EQ(journal, (Journal{"a:update", "b:update", "a:afterUpdate", "b:afterUpdate"}));
}

TEST_F(EngineLifecycle, StartWaitsForTheFirstFrameActiveAndEnabled) {
    auto& disabled = recorder("d");
    disabled.setEnabled(false);
    auto& parent = world.create("parent");
    parent.setActive(false);
    recorder("child", &parent);
    world.step(2);
    // The disabled one woke but never started; the inactive one did not even wake.
    EXPECT_EQ(journal, (Journal{"d:wake"}));

    journal.clear();
    disabled.setEnabled(true);
    parent.setActive(true);
    // Both changes act at once, without a step. The child wakes only now because its parent was
    // inactive, while the disabled one had woken already and is only enabled.
    EXPECT_EQ(journal, (Journal{"d:onEnable", "child:wake", "child:onEnable"}));
    journal.clear();
    world.step();
    EXPECT_EQ(journal, (Journal{"d:start", "child:start", "d:update", "child:update",
                                "d:afterUpdate", "child:afterUpdate"}));

    // Enabled during an update: starts and updates from the next frame on.
    journal.clear();
    auto& late = recorder("late");
    late.setEnabled(false);
    // In this frame "late" wakes but, being disabled, gets neither onEnable nor start.
    world.step();
    journal.clear();
    // The starts of the frame are over by the time this runs. Although "late" was created last and
    // its turn would still come, it must not update before it has started.
    disabled.onUpdate = [&](Recorder&) { late.setEnabled(true); };
    world.step();
    EXPECT_EQ(journal, (Journal{"d:update", "late:onEnable", "child:update", "d:afterUpdate",
                                "child:afterUpdate"}));
    disabled.onUpdate = nullptr;
    journal.clear();
    world.step();
    EXPECT_EQ(journal[0], "late:start");
}

TEST_F(EngineLifecycle, AnExceptionEndsOnlyThatHook) {
    auto& a = recorder("a");
    auto& b = recorder("b");
    int stepsDone = 0;
    // Counts before it throws, so two steps give two calls. A component that fails is neither
    // switched off nor skipped in the next frame.
    a.onUpdate = [&](Recorder&) {
        ++stepsDone;
        throw std::runtime_error("boom");
    };
    b.callLater("after", 0.0f, [&] { journal.push_back("b:timed"); });
    world.step(2);
    EXPECT_EQ(stepsDone, 2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "b:update"), 2);
    // The failed update does not cost the component its other hooks: afterUpdate still runs in
    // both frames, and so do the hooks and the timer of b.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:afterUpdate"), 2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "b:timed"), 1);
    ASSERT_EQ(world.log().count(LogLevel::Error), 2);
    // The log line has to name the hook, the component's type, the object and the text of the
    // exception.
    const std::string& line = world.log().entries().back().text;
    EXPECT_NE(line.find("update"), std::string::npos) << line;
    EXPECT_NE(line.find("Recorder"), std::string::npos) << line;
    EXPECT_NE(line.find("'a'"), std::string::npos) << line;
    EXPECT_NE(line.find("boom"), std::string::npos) << line;
}

TEST_F(EngineLifecycle, ObjectsCreatedAndDestroyedDuringAnUpdate) {
    auto& spawner = recorder("spawner");
    auto& victim = recorder("victim");
    // A Ref turns false once its object is gone, which the update below uses to ask whether the
    // victim is still there.
    Ref<SceneObject> victimRef = victim.object();
    Ref<Recorder> spawned;
    world.step();
    journal.clear();
    spawner.onUpdate = [&](Recorder&) {
        // "spawned" is empty only on the first call, so the update creates a single object
        // although it runs in both frames.
        if (!spawned) {
            auto& r = world.create("spawned").addComponent<Recorder>();
            r.id = "spawned";
            spawned = r;
        }
        // Destroying is put off until the frame ends, yet the victim is already left out of this
        // frame: it was due after the spawner and its update is missing from the journal.
        if (victimRef) destroy(*victimRef);
    };
    world.step();
    // The new one waits for the next frame; the victim goes at the end of this one.
    EXPECT_EQ(journal, (Journal{"spawner:update", "spawner:afterUpdate", "victim:onDisable",
                                "victim:onDestroy"}));
    EXPECT_FALSE(victimRef);
    // Using an empty Ref throws an exception that can be caught, rather than following a null
    // pointer.
    EXPECT_THROW(victimRef->name(), MissingSceneReference);
    journal.clear();
    world.step();
    // The new object wakes and starts at the beginning of the frame, but its updates come after
    // the spawner's because it was created later.
    EXPECT_EQ(journal,
              (Journal{"spawned:wake", "spawned:onEnable", "spawned:start", "spawner:update",
                       "spawned:update", "spawner:afterUpdate", "spawned:afterUpdate"}));
}

// Components with only one of the frame hooks, with none, and with one from a base class.
class UpdateOnly : public ComponentOf<UpdateOnly> {
  public:
    // Writes without a null check, so this class may only be stepped in a test of the fixture that
    // sets the journal. It notes the object's name, having no id of its own.
    void update() override { gJournal->push_back(name() + ":update"); }
};
class AfterOnly : public ComponentOf<AfterOnly> {
  public:
    void afterUpdate() override { gJournal->push_back(name() + ":afterUpdate"); }
};
class Idle : public ComponentOf<Idle> {};
// A plain base class with an update hook. TickingLeaf overrides nothing itself and names this
// class as its base, and the hook it inherits must still be recognised.
class Ticking : public Component {
  public:
    void update() override { gJournal->push_back(name() + ":update"); }
};
class TickingLeaf : public ComponentOf<TickingLeaf, Ticking> {};
// The bodies are empty because overriding a hook is what counts, not what it does.
class Toucher : public ComponentOf<Toucher> {
  public:
    void onOverlap(Collider&) override {}
    void onHit(const Collision&) override {}
};

TEST_F(EngineLifecycle, FramePassesWalkOnlyComponentsWithTheHookInCreationOrder) {
    // The hooks follow from the type alone, so they can be asked of a component that belongs to no
    // object.
    EXPECT_EQ(UpdateOnly().ownHooks(), Component::kUpdate);
    EXPECT_EQ(AfterOnly().ownHooks(), Component::kAfterUpdate);
    EXPECT_EQ(Idle().ownHooks(), 0u);
    EXPECT_EQ(TickingLeaf().ownHooks(), Component::kUpdate);
    EXPECT_EQ(Recorder().ownHooks(), Component::kUpdate | Component::kAfterUpdate);
    EXPECT_EQ(Toucher().ownHooks(), Component::kOverlap | Component::kHit);

    world.create("a").addComponent<AfterOnly>();
    world.create("b").addComponent<Idle>();
    auto& c = world.create("c").addComponent<UpdateOnly>();
    world.create("d").addComponent<TickingLeaf>();
    recorder("e");
    world.step();
    journal.clear();
    // The first step also wrote e's waking and starting. A second one after clearing leaves just
    // the two frame passes.
    world.step();
    EXPECT_EQ(journal,
              (Journal{"c:update", "d:update", "e:update", "a:afterUpdate", "e:afterUpdate"}));
    // One gone, one more: the lists keep their order.
    destroy(c.object());
    world.create("f").addComponent<AfterOnly>();
    // c is removed at the end of the first of these steps, and f wakes in it. The step recorded
    // below then shows the settled lists, with f at the end as the newest.
    world.step(2);
    journal.clear();
    world.step();
    EXPECT_EQ(journal,
              (Journal{"d:update", "e:update", "a:afterUpdate", "e:afterUpdate", "f:afterUpdate"}));
}

TEST_F(EngineLifecycle, DestroyingAParentTakesItsChildrenAndTheirReferences) {
    auto& parent = world.create("parent");
    auto& child = recorder("child", &parent);
    Ref<Recorder> ref = child;
    world.step();
    destroy(parent);
    EXPECT_TRUE(ref);  // still there until the frame ends
    world.step();
    EXPECT_FALSE(ref);
    // Only the parent was passed to destroy, so a count of zero means the child went with it.
    EXPECT_EQ(world.scene().objectCount(), 0u);
}

class Counter : public ComponentOf<Counter> {
  public:
    int count = 0;
};
// Holds references of both kinds, so that a copy shows which ones follow it and which stay. The
// reference to a Transform checks that the rule also covers the component each object has from the
// start.
class Holder : public ComponentOf<Holder> {
  public:
    Ref<Counter> own;       // points into the copied hierarchy: re-pointed
    Ref<Counter> external;  // points outside it: kept
    Ref<Transform> childTransform;
};

TEST_F(EngineLifecycle, InstantiateCopiesComponentsAndRepointsInnerReferences) {
    auto& outside = world.add<Counter>("outside");
    auto& tmpl = world.create("bullet");
    tmpl.setTag("Bullet");
    tmpl.transform().setPosition({1, 2, 3});
    auto& tmplChild = world.create("trail", &tmpl);
    auto& counter = tmplChild.addComponent<Counter>();
    // Different from the default of 0, so the 7 in the copy can only have come from the template.
    counter.count = 7;
    auto& holder = tmpl.addComponent<Holder>();
    holder.own = counter;
    holder.external = outside;
    holder.childTransform = tmplChild.transform();

    SceneObject& copy = clone(tmpl);
    ASSERT_EQ(copy.childCount(), 1);
    EXPECT_EQ(copy.tag(), "Bullet");
    EXPECT_EQ(copy.transform().position(), Vec3(1, 2, 3));
    auto copyHolder = copy.getComponent<Holder>();
    auto copyCounter = copy.child(0).getComponent<Counter>();
    ASSERT_TRUE(copyHolder && copyCounter);
    EXPECT_EQ(copyCounter->count, 7);
    // These compare addresses: the inner reference must lead to the copy's own counter and not to
    // the template's, while the outer one still leads to the shared object.
    EXPECT_EQ(copyHolder->own.get(), copyCounter.get());
    EXPECT_EQ(copyHolder->external.get(), &outside);
    EXPECT_EQ(copyHolder->childTransform.get(), &copy.child(0).transform());
    // The copy has one child, at index 0, so index 1 is already past the end.
    EXPECT_THROW(copy.child(1), std::out_of_range);
}

TEST_F(EngineLifecycle, LookupsByTagAndThroughTheParentChain) {
    auto& root = world.create("plane");
    root.setTag("Player");
    auto& counter = root.addComponent<Counter>();
    auto& shield = world.create("shield", &root);
    auto& hidden = world.create("hidden");
    hidden.setTag("Player");
    hidden.setActive(false);
    EXPECT_EQ(findWithTag("Player").get(), &root);
    // Two objects carry the tag, but lookups by tag pass over the inactive one.
    EXPECT_EQ(findAllWithTag("Player").size(), 1u);
    // This lookup climbs to the plane above. The plain getComponent on the next line looks at the
    // shield alone and finds nothing.
    EXPECT_EQ(shield.getComponentInParent<Counter>().get(), &counter);
    EXPECT_FALSE(shield.getComponent<Counter>());
    // A failed lookup returns an empty reference and does not throw by itself. The exception comes
    // when the result is used.
    EXPECT_THROW(findWithTag("Nobody")->name(), MissingSceneReference);
    EXPECT_THROW((void)shield.getComponent<Counter>()->count, MissingSceneReference);
}

}  // namespace
}  // namespace contrail
