// The physics step over Bullet: transforms pushed to a collision world, dynamic bodies stepped
// here (Bullet's impulse solver handles their contacts), exact overlaps read from the contact
// manifolds, and trigger and collision hooks dispatched once the world is done.
//
// A collision world with our own stepping, rather than Bullet's dynamics world, because the
// latter walks every collision object several times a step; here a step costs what moves.
// Bullet's broadphase holds only the static colliders (for rays, and as a tree the movers
// query); the hundred or so colliders with a body stay out of it, so moving one costs its
// bounds, not a tree update, and the movers pair among themselves by a sweep along z. The
// statics a group of movers may meet are kept from step to step until the group leaves their
// volume or a static there changes, so a steady step does not look at the tree at all.
#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/collider_entry.h"

namespace contrail {

namespace {

// Broadphase groups: colliders without a body never pair with each other, so a long static
// track costs nothing until something with a body comes near; the broadphase only keeps its
// tree of them in shape.
constexpr int kBodyGroup = 1;
constexpr int kStaticGroup = 2;

btVector3 bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 vec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Quat quat(const btQuaternion& q) {
    return Quat{q.x(), q.y(), q.z(), q.w()}.normalized();
}
Vec3 absv(Vec3 v) {
    return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}

ColliderEntry* entryOf(const btCollisionObject* o) {
    return static_cast<ColliderEntry*>(o->getUserPointer());
}

struct LayerRay : btCollisionWorld::ClosestRayResultCallback {
    LayerRay(const btVector3& from, const btVector3& to, unsigned mask, bool triggers)
        : ClosestRayResultCallback(from, to), mask_(mask), triggers_(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* e = entryOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (!e || !e->participating || (e->trigger && !triggers_)) return false;
        return (mask_ >> e->owner->object().layer()) & 1u;
    }
    unsigned mask_;
    bool triggers_;
};

enum class EventType : std::uint8_t { OverlapBegin, Overlap, OverlapEnd, Hit };

struct Pair {
    std::uint64_t ida, idb;  // ida < idb
    ColliderEntry* a;
    ColliderEntry* b;
    bool trigger;
    Vec3 point, normal;  // normal points from b towards a
    bool operator<(const Pair& o) const { return ida != o.ida ? ida < o.ida : idb < o.idb; }
    bool sameAs(const Pair& o) const { return ida == o.ida && idb == o.idb; }
};

// A mover as the sweep reads it: its bounds and what the pairing asks of it, copied out of its
// entry once a step so that sorting and sweeping walk one small array.
struct SweptMover {
    btVector3 lo, hi;
    ColliderEntry* entry;
    const RigidBody* body;
    std::uint64_t id;
};

// A static collider near the movers, with its broadphase bounds.
struct NearStatic {
    btVector3 lo, hi;
    ColliderEntry* entry;
};

// The static colliders whose bounds meet a volume around a group of movers, in order along z.
// Statics do not move by themselves, so the list holds while the group stays inside the volume
// and no static comes, goes or moves within it: most steps do not look at the tree at all.
struct StaticWindow {
    btVector3 lo, hi;
    std::vector<NearStatic> statics;
    bool used = false;
    bool stale = false;  // a static came, went or moved within the volume
};

// All six sides at once, without a branch for each: in the sweeps the answer is hard to guess.
bool boundsMeet(const btVector3& lo0, const btVector3& hi0, const btVector3& lo1,
                const btVector3& hi1) {
    return (lo0.x() <= hi1.x()) & (lo1.x() <= hi0.x()) & (lo0.y() <= hi1.y()) &
           (lo1.y() <= hi0.y()) & (lo0.z() <= hi1.z()) & (lo1.z() <= hi0.z());
}

struct Event {
    EventType type;
    ColliderEntry* a;
    ColliderEntry* b;
    Vec3 point, normal;
};

// The deepest point of a manifold that truly overlaps; null when none does.
const btManifoldPoint* deepestPoint(const btPersistentManifold& man) {
    const btManifoldPoint* deepest = nullptr;
    for (int k = 0; k < man.getNumContacts(); ++k) {
        const btManifoldPoint& pt = man.getContactPoint(k);
        if (pt.getDistance() < 0 && (!deepest || pt.getDistance() < deepest->getDistance()))
            deepest = &pt;
    }
    return deepest;
}

// The entry keeps its collider's object: asked for every component an event reaches.
bool alive(const ColliderEntry* e) {
    return e && e->participating && !e->object_->destroyRequested();
}

// Whether two boxes interpenetrate (touching is not enough), by the separating axes: the three
// face normals of each and the nine edge-by-edge crossings. A trigger needs only this answer, so
// it costs a fraction of Bullet's box-box contact, which goes on to clip faces into points. The
// edge axes take the same slack as that detector (its near-parallel edges neither separate nor
// decide), so both agree on which pairs overlap.
bool boxesOverlap(const btTransform& ta, const btVector3& a, const btTransform& tb,
                  const btVector3& b) {
    constexpr btScalar kSlack = btScalar(1e-5);
    const btMatrix3x3& ra = ta.getBasis();
    const btMatrix3x3& rb = tb.getBasis();
    btVector3 d = tb.getOrigin() - ta.getOrigin();
    // Two boxes square to the world (most of a track) need only their bounds: every other axis
    // of the test below then gives the same answer as one of these three.
    static const btMatrix3x3 kSquare = btMatrix3x3::getIdentity();
    if (ra == kSquare && rb == kSquare) {
        for (int i = 0; i < 3; ++i)
            if (btFabs(d[i]) - (a[i] + b[i]) >= 0) return false;
        return true;
    }
    btScalar t[3], r[3][3], q[3][3];
    for (int i = 0; i < 3; ++i) {
        btVector3 ai = ra.getColumn(i);
        t[i] = ai.dot(d);
        for (int j = 0; j < 3; ++j) {
            r[i][j] = ai.dot(rb.getColumn(j));
            q[i][j] = btFabs(r[i][j]);
        }
    }
    // Face axes of a, then of b.
    for (int i = 0; i < 3; ++i)
        if (btFabs(t[i]) - (a[i] + b[0] * q[i][0] + b[1] * q[i][1] + b[2] * q[i][2]) >= 0)
            return false;
    for (int j = 0; j < 3; ++j) {
        btScalar tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (btFabs(tj) - (a[0] * q[0][j] + a[1] * q[1][j] + a[2] * q[2][j] + b[j]) >= 0)
            return false;
    }
    for (auto& row : q)
        for (btScalar& v : row) v += kSlack;
    // Edge i of a crossed with edge j of b.
    constexpr int kNext[3] = {1, 2, 0}, kAfter[3] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        const int i1 = kNext[i], i2 = kAfter[i];
        for (int j = 0; j < 3; ++j) {
            const int j1 = kNext[j], j2 = kAfter[j];
            btScalar dist = btFabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
            btScalar reach =
                a[i1] * q[i2][j] + a[i2] * q[i1][j] + b[j1] * q[i][j2] + b[j2] * q[i][j1];
            btScalar s = dist - reach;
            if (s < 0) continue;
            if (s > SIMD_EPSILON) return false;
            // Touching along this axis: not an overlap, unless the axis is no axis at all
            // (the two edges are parallel).
            if (btSqrt(r[i1][j] * r[i1][j] + r[i2][j] * r[i2][j]) > SIMD_EPSILON) return false;
        }
    }
    return true;
}

}  // namespace

struct Physics::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btSequentialImpulseConstraintSolver solver;
    btContactSolverInfo solverInfo;

    std::vector<std::unique_ptr<ColliderEntry>> entries;
    std::vector<ColliderEntry*> pending, dirty, movers, settling;
    std::uint64_t step = 0;  // the step under way, or the last one between steps
    std::vector<RigidBody*> bodies;
    // This step's bodies that are not kinematic, in body order.
    std::vector<RigidBody*> dynamicBodies;
    std::vector<btCollisionObject*> solverBodies;
    std::vector<btPersistentManifold*> solverManifolds;
    // The pairs the movers' bounds give, each step; the trigger pairs that overlap; and the
    // solid pairs, each with Bullet's contact algorithm (and so its manifold) for as long as
    // their bounds keep meeting, in key order.
    struct SolidPair {
        std::uint64_t key;
        ColliderEntry* a;  // Bullet's first side
        ColliderEntry* b;
        btCollisionAlgorithm* algorithm;
        bool operator<(const SolidPair& o) const { return key < o.key; }
    };
    std::vector<std::pair<ColliderEntry*, ColliderEntry*>> candidates, triggerOverlaps;
    std::vector<SolidPair> solids, solidsNext;
    // Solid contacts of this step, Bullet's first side first, the normal pointing from b to a.
    struct Touch {
        ColliderEntry* a;
        ColliderEntry* b;
        Vec3 point, normal;
    };
    std::vector<Touch> touches;
    btManifoldArray manifoldScratch;
    std::vector<SweptMover> sweep;  // the movers in order along z
    bool sweepStale = true;         // a mover came or went since it was put in order
    std::vector<StaticWindow> windows;
    std::vector<std::vector<NearStatic>> spareLists;
    btAlignedObjectArray<const btDbvtNode*> treeStack;
    std::uint64_t nextJoin = 1;
    std::uint64_t motionPeriod = 1;    // counts the steps' velocity phases
    std::uint64_t velocityPeriod = 0;  // the one of the step under way
    std::size_t velocitiesWorked = 0;
    std::vector<Pair> previous, current;
    std::vector<Event> events;
    std::uint64_t nextId = 1;
    std::uint64_t shuffle = 0x9e3779b97f4a7c15ull;
    bool dispatching = false;

    Impl() {
        // Nothing pairs in the broadphase: a static collider that joins or moves is not collided
        // with its trees there and then.
        broadphase.m_deferedcollide = true;
        // Room for a busy step from the start: the first steps busier than any before do not
        // allocate.
        for (auto* list : {&candidates, &triggerOverlaps}) list->reserve(1024);
        dirty.reserve(512);
        movers.reserve(512);
        settling.reserve(64);
        sweep.reserve(512);
        windows.reserve(16);
        treeStack.reserve(256);
        spareLists.resize(8);
        for (auto& list : spareLists) list.reserve(256);
        for (auto* list : {&solids, &solidsNext}) list->reserve(128);
        for (auto* list : {&previous, &current}) list->reserve(512);
        touches.reserve(256);
        events.reserve(1024);
        solverManifolds.reserve(128);
        dynamicBodies.reserve(128);
    }

    // The broadphase never pairs (it holds only static colliders), so its own pass, which
    // would collide its trees with each other every step for nothing, is not run; what that
    // pass does for the shape of the tree that takes what joins and moves is done here: a little
    // upkeep a step in which a static joined, moved or left, and after a large batch (a scene
    // being built) a rebuild from the top, once. A tree that nothing changes keeps its shape.
    int balancedAt = 0;
    bool treeTouched = false;
    void keepTreeInShape() {
        btDbvt& tree = broadphase.m_sets[0];
        if (tree.m_leaves < balancedAt) balancedAt = tree.m_leaves;
        if (tree.m_leaves > balancedAt + std::max(256, balancedAt / 4)) {
            tree.optimizeTopDown();
            balancedAt = tree.m_leaves;
        } else if (tree.m_root && treeTouched) {
            tree.optimizeIncremental(1);
        }
        treeTouched = false;
    }

    std::uint64_t nextRandom() {
        std::uint64_t z = (shuffle += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    static void slotOut(std::vector<ColliderEntry*>& list, std::ptrdiff_t& slot) {
        if (slot >= 0) list[static_cast<std::size_t>(slot)] = nullptr;
        slot = -1;
    }

    // A static's bounds joined the tree or left it: the windows they meet no longer list what
    // the tree holds there, and the others still do.
    void staticChanged(const btBroadphaseProxy& proxy) {
        treeTouched = true;
        for (StaticWindow& w : windows)
            if (boundsMeet(proxy.m_aabbMin, proxy.m_aabbMax, w.lo, w.hi)) w.stale = true;
    }

    void markDirty(ColliderEntry& e) {
        if (e.dirty >= 0) return;
        e.dirty = static_cast<std::ptrdiff_t>(dirty.size());
        dirty.push_back(&e);
    }

    // What is registered on an object is found on the object itself (its physics slot), so
    // that a moved object costs neither a lookup nor a look at each of its components.
    static ColliderEntry* firstEntry(const SceneObject& o) {
        return static_cast<ColliderEntry*>(o.physicsSlot().colliders);
    }
    static RigidBody* bodyOn(const SceneObject& o) {
        return static_cast<RigidBody*>(o.physicsSlot().body);
    }

    // Every registered collider on `o` and its descendants.
    template <class F>
    void forEachEntry(SceneObject& o, F&& f) {
        for (ColliderEntry* e = firstEntry(o); e; e = e->nextOnObject) f(*e);
        for (SceneObject* child : o.children()) forEachEntry(*child, f);
    }

    RigidBody* bodyAbove(const SceneObject& o) const {
        for (const SceneObject* p = &o; p; p = p->parent())
            if (RigidBody* b = bodyOn(*p)) return b;
        return nullptr;
    }

    // Out of its object's list of colliders.
    static void unlink(ColliderEntry& e) {
        auto* head = static_cast<ColliderEntry*>(e.object_->physicsSlot().colliders);
        ColliderEntry** link = &head;
        while (*link && *link != &e) link = &(*link)->nextOnObject;
        if (*link) *link = e.nextOnObject;
        e.object_->physicsSlot().colliders = head;
        e.nextOnObject = nullptr;
    }

    void markSubtree(SceneObject& o) {
        forEachEntry(o, [this](ColliderEntry& e) { markDirty(e); });
    }

    void setMover(ColliderEntry& e, bool on) {
        if (on == (e.mover >= 0)) return;
        sweepStale = true;
        if (on) {
            e.mover = static_cast<std::ptrdiff_t>(movers.size());
            movers.push_back(&e);
        } else {
            ColliderEntry* last = movers.back();
            movers[static_cast<std::size_t>(e.mover)] = last;
            last->mover = e.mover;
            movers.pop_back();
            e.mover = -1;
        }
    }

    void freeAlgorithm(btCollisionAlgorithm* algorithm) {
        algorithm->~btCollisionAlgorithm();
        dispatcher.freeCollisionAlgorithm(algorithm);
    }

    // Its contact algorithms go, and with them their manifolds.
    void dropSolidPairsOf(ColliderEntry& e) {
        std::erase_if(solids, [&](const SolidPair& p) {
            if (p.a != &e && p.b != &e) return false;
            freeAlgorithm(p.algorithm);
            return true;
        });
    }

    void dropPairsOf(ColliderEntry& e) {
        dropSolidPairsOf(e);
        std::erase_if(previous, [&](const Pair& p) { return p.a == &e || p.b == &e; });
        for (Event& ev : events)
            if (ev.a == &e || ev.b == &e) ev.a = ev.b = nullptr;
    }

    void loseDriver(ColliderEntry& e) {
        if (e.kind != ColliderKind::Driver || !e.body) return;
        if (e.body->driver_ == &e) {
            e.body->driver_ = nullptr;
            // Another solid collider on the body's object may carry it now.
            if (e.body->attached()) markSubtree(e.body->object());
        }
    }

    // Filters the collider out of the world: no pairs, no rays, no events, no exit.
    void filterOut(ColliderEntry& e) {
        loseDriver(e);
        if (e.inTree) {
            btBroadphaseProxy* proxy = e.object->getBroadphaseHandle();
            proxy->m_collisionFilterGroup = 0;
            proxy->m_collisionFilterMask = 0;
        }
        setMover(e, false);
        e.kind = ColliderKind::None;
        dropPairsOf(e);
    }

    // Pushes the collider's transform, shape and role to Bullet. `force` re-finds its pairs.
    void refresh(ColliderEntry& e, bool force, PhysicsStats& stats) {
        Collider& c = *e.owner;
        SceneObject& o = c.object();
        const Transform& t = o.transform();
        RigidBody* body = bodyAbove(o);
        bool trigger = c.isTrigger;

        if (e.body && e.body != body) loseDriver(e);
        ColliderKind kind = ColliderKind::Static;
        if (body) {
            kind = ColliderKind::Kinematic;
            bool ownObject = body->attached() && &body->object() == &o;
            if (!body->isKinematic && !trigger && ownObject &&
                (!body->driver_ || body->driver_ == &e))
                kind = ColliderKind::Driver;
        }
        if (e.kind == ColliderKind::Driver && kind != ColliderKind::Driver) loseDriver(e);
        bool structural =
            force || !e.inWorld || body != e.body || kind != e.kind || trigger != e.trigger;

        Vec3 s = t.worldScale();
        Vec3 half = absv(scale(c.localSize(), s)) * 0.5f;
        half = {std::max(half.x, 1e-4f), std::max(half.y, 1e-4f), std::max(half.z, 1e-4f)};
        bool reshaped = half != e.half;
        if (reshaped) {
            e.shape = std::make_unique<btBoxShape>(bt(half));
            e.shape->setMargin(0);  // exact boxes: what overlaps is what the sizes say
            e.object->setCollisionShape(e.shape.get());
            e.boxHalf = e.shape->getHalfExtentsWithMargin();
            e.half = half;
            structural = true;
        }
        e.offset = scale(c.localCenter(), s);
        e.body = body;
        e.trigger = trigger;

        if (structural) {
            // Mass first: Bullet sets the static flag itself for a mass of 0.
            if (kind == ColliderKind::Driver) {
                body->driver_ = &e;
                applyMass(e, *body);
            } else {
                e.object->setMassProps(0, btVector3(0, 0, 0));
                e.object->setLinearVelocity(btVector3(0, 0, 0));
                e.object->setAngularVelocity(btVector3(0, 0, 0));
            }
            int flags =
                e.object->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
            if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            if (kind == ColliderKind::Static) flags |= btCollisionObject::CF_STATIC_OBJECT;
            if (kind == ColliderKind::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            e.object->setCollisionFlags(flags);
            e.object->updateInertiaTensor();
            // Static objects sleep so that two of them are never worth a look; everything with
            // a body stays awake.
            e.object->forceActivationState(kind == ColliderKind::Static ? ISLAND_SLEEPING
                                                                        : DISABLE_DEACTIVATION);
        } else if (kind == ColliderKind::Driver && body->mass != body->appliedMass_) {
            applyMass(e, *body);
        }

        btTransform pose;
        pose.setOrigin(bt(t.position()));
        // Most colliders are square to the world: the matrix of exactly that quaternion is the
        // identity, so it is not worked out.
        static constexpr Quat kSquare;
        Quat rotation = t.rotation();
        // Bit for bit: a -0 or any other quaternion takes the general way, which is right too.
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
        if (std::memcmp(&rotation, &kSquare, sizeof rotation) == 0)
            pose.setBasis(btMatrix3x3::getIdentity());
        else
            pose.setRotation(bt(rotation));
        pose.setOrigin(pose(bt(e.offset)));
        bool moveObject = true;
        if (!structural) {
            // A move that leaves the collider where it stands (its object moved and came back,
            // a parent turned about its own centre) is no move: nothing is pushed.
            const btTransform& now = e.object->getWorldTransform();
            moveObject = !(samePose(pose, now));
        }
        if (kind == ColliderKind::Driver && !structural && moveObject) {
            // The step itself wrote this pose back; only a change by the game is a teleport.
            moveObject = !(body->poseWritten_ && t.position() == body->writtenPosition_ &&
                           t.rotation() == body->writtenRotation_);
        }
        if (moveObject) {
            // A kinematic move starts where the last step left the collider: that pose is kept
            // for its velocity on the first move after a step (see setMoverVelocities).
            if (kind == ColliderKind::Kinematic && !structural && e.movedIn != motionPeriod)
                e.object->setInterpolationWorldTransform(e.object->getWorldTransform());
            e.movedIn = motionPeriod;
            e.object->setWorldTransform(pose);
            // A kinematic move gives the body a velocity for the solver; a teleport does not.
            if (structural || kind == ColliderKind::Driver)
                e.object->setInterpolationWorldTransform(pose);
        }
        e.kind = kind;

        if (!e.inWorld) {
            e.inWorld = true;
            e.joined = nextJoin++;
        }
        if (structural) dropSolidPairsOf(e);
        // A static that moves in two steps running leaves the tree, where each move is an
        // update of the tree, for the movers' sweep, where it costs its bounds.
        if (kind != ColliderKind::Static || structural) {
            e.loose = false;
        } else if (moveObject) {
            if (e.movedAt != 0 && e.movedAt + 1 >= step) e.loose = true;
            e.movedAt = step;
        }
        if (kind == ColliderKind::Static && !e.loose) {
            if (!e.inTree) {
                world.addCollisionObject(e.object.get(), kStaticGroup, kBodyGroup);
                e.inTree = true;
                staticChanged(*e.object->getBroadphaseHandle());
            } else if (structural || moveObject) {
                btBroadphaseProxy* proxy = e.object->getBroadphaseHandle();
                proxy->m_collisionFilterGroup = kStaticGroup;
                proxy->m_collisionFilterMask = kBodyGroup;
                staticChanged(*proxy);
                world.updateSingleAabb(e.object.get());
                staticChanged(*proxy);
            }
        } else {
            if (e.inTree) {
                staticChanged(*e.object->getBroadphaseHandle());
                world.removeCollisionObject(e.object.get());
                e.inTree = false;
            }
            if (structural || moveObject) moverBounds(e, pose);  // the pose it was given
        }
        setMover(e, kind != ColliderKind::Static || e.loose);
        if (structural || moveObject) ++stats.refreshed;
    }

    // The box's bounds with the margin Bullet gives the bounds in its broadphase, worked out as
    // the box shape works out its own.
    static void moverBounds(ColliderEntry& e, const btTransform& pose) {
        btTransformAabb(e.boxHalf, 0, pose, e.lo, e.hi);
        btVector3 pad(gContactBreakingThreshold, gContactBreakingThreshold,
                      gContactBreakingThreshold);
        e.lo -= pad;
        e.hi += pad;
    }

    // Bit for bit: a pose that only compares equal (-0 for 0) is still pushed, as before.
    static bool samePose(const btTransform& a, const btTransform& b) {
        const btMatrix3x3& ra = a.getBasis();
        const btMatrix3x3& rb = b.getBasis();
        auto sameRow = [](const btVector3& x, const btVector3& y) {
            // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bits are the point
            return std::memcmp(x.m_floats, y.m_floats, 3 * sizeof(btScalar)) == 0;
        };
        return sameRow(a.getOrigin(), b.getOrigin()) && sameRow(ra[0], rb[0]) &&
               sameRow(ra[1], rb[1]) && sameRow(ra[2], rb[2]);
    }

    void applyMass(ColliderEntry& e, RigidBody& body) {
        float m = std::max(body.mass, 1e-6f);
        btVector3 inertia;
        e.shape->calculateLocalInertia(m, inertia);
        e.object->setMassProps(m, inertia);
        e.object->updateInertiaTensor();
        body.appliedMass_ = body.mass;
    }

    // New colliders join the world in random order: a long track made in order would
    // otherwise build a degenerate tree.
    void flushPending(PhysicsStats& stats) {
        if (pending.empty()) return;
        std::erase(pending, nullptr);
        for (std::size_t i = pending.size(); i > 1; --i)
            std::swap(pending[i - 1], pending[nextRandom() % i]);
        for (ColliderEntry* e : pending) {
            e->pending = -1;
            slotOut(dirty, e->dirty);
            refresh(*e, true, stats);
            if (!e->participating) filterOut(*e);
        }
        pending.clear();
    }

    // Transforms are the truth: whatever moved since the last look is pushed to Bullet.
    void refreshMoved(Scene& scene, PhysicsStats& stats) {
        scene.consumeMoved([&](SceneObject& o) { markSubtree(o); });
        // After the moves are noted: a collider that joins now is placed as it is, and is not
        // refreshed again in track order, which would undo the shuffle of its joining.
        flushPending(stats);
        for (std::size_t i = 0; i < dirty.size(); ++i) {
            ColliderEntry* e = dirty[i];
            if (!e) continue;
            e->dirty = -1;
            if (e->participating && e->inWorld) refresh(*e, false, stats);
        }
        dirty.clear();
        settleLoose();
    }

    // Loose statics that have stood still for this many steps go back into the tree.
    static constexpr std::uint64_t kSettleSteps = 30;
    void settleLoose() {
        settling.clear();
        for (ColliderEntry* e : movers)
            if (e->loose && e->movedAt + kSettleSteps < step) settling.push_back(e);
        for (ColliderEntry* e : settling) {
            e->loose = false;
            setMover(*e, false);
            world.addCollisionObject(e->object.get(), kStaticGroup, kBodyGroup);
            e->inTree = true;
            staticChanged(*e->object->getBroadphaseHandle());
        }
    }

    // The phases of a step, in the order it runs them.
    void noteKindChanges();
    void integrateForces(float dt, Vec3 gravity, PhysicsStats& stats);
    void setMoverVelocities(float dt);
    void kinematicVelocity(ColliderEntry& e, float dt);
    void detect(float dt, std::uint64_t step, PhysicsStats& stats);
    void collectOverlaps(PhysicsStats& stats);
    void solve(float dt);
    void writeBack(float dt);
    void diffContactEvents(PhysicsStats& stats);
    void dispatchEvents();

    // Parts of detect.
    void findPairs();
    const std::vector<NearStatic>& staticsNear(const btVector3& lo, const btVector3& hi);
    void dropWindows();
    void nearPhase(const btDispatcherInfo& info);
    bool touchedBefore(const ColliderEntry& a, const ColliderEntry& b) const;
    void firstTouch(ColliderEntry& a, ColliderEntry& b, const btDispatcherInfo& info);
};

Physics::Physics() : previous_(current_), impl_(std::make_unique<Impl>()) {
    current_ = this;
    // Colliders and bodies that woke before this physics existed join it now.
    if (Engine* engine = Engine::currentOrNull()) {
        engine->scene().forEachObject([&](SceneObject& o) {
            if (!o.activeInHierarchy()) return;
            for (auto& c : o.components()) {
                if (auto* b = dynamic_cast<RigidBody*>(c.get()); b && !b->physics_) addBody(*b);
                if (auto* col = dynamic_cast<Collider*>(c.get());
                    col && !col->physics_ && col->isActiveAndEnabled()) {
                    addCollider(*col);
                    colliderEnabled(*col);
                }
            }
        });
    }
}

Physics::~Physics() {
    Impl& m = *impl_;
    for (const auto& p : m.solids) m.freeAlgorithm(p.algorithm);
    m.solids.clear();
    for (auto& e : m.entries) {
        if (e->inTree) m.world.removeCollisionObject(e->object.get());
        e->owner->physics_ = nullptr;
        e->owner->entry_ = nullptr;
        Impl::unlink(*e);
    }
    m.entries.clear();
    for (RigidBody* b : m.bodies) {
        b->physics_ = nullptr;
        b->driver_ = nullptr;
        if (b->attached() && b->object().physicsSlot().body == b)
            b->object().physicsSlot().body = nullptr;
    }
    if (current_ == this) current_ = previous_;
}

Physics* Physics::current() {
    return current_;
}

void Physics::addCollider(Collider& c) {
    Impl& m = *impl_;
    auto e = std::make_unique<ColliderEntry>();
    e->owner = &c;
    e->id = m.nextId++;
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, nullptr);
    e->object = std::make_unique<btRigidBody>(info);
    e->object->setUserPointer(e.get());
    e->index = m.entries.size();
    e->object_ = &c.object();
    SceneObject::PhysicsSlot& slot = e->object_->physicsSlot();
    e->nextOnObject = static_cast<ColliderEntry*>(slot.colliders);
    slot.colliders = e.get();
    e->pending = static_cast<std::ptrdiff_t>(m.pending.size());
    m.pending.push_back(e.get());
    c.physics_ = this;
    c.entry_ = e.get();
    m.entries.push_back(std::move(e));
    ++stats_.colliders;
}

void Physics::removeCollider(Collider& c) {
    Impl& m = *impl_;
    ColliderEntry* e = c.entry_;
    c.physics_ = nullptr;
    c.entry_ = nullptr;
    if (!e) return;
    if (e->kind == ColliderKind::Driver && e->body && e->body->driver_ == e)
        e->body->driver_ = nullptr;
    m.setMover(*e, false);
    Impl::slotOut(m.pending, e->pending);
    Impl::slotOut(m.dirty, e->dirty);
    m.dropPairsOf(*e);
    Impl::unlink(*e);
    if (e->inTree) {
        m.staticChanged(*e->object->getBroadphaseHandle());
        m.world.removeCollisionObject(e->object.get());
    }
    std::size_t i = e->index;
    if (i + 1 != m.entries.size()) {
        m.entries[i] = std::move(m.entries.back());
        m.entries[i]->index = i;
    }
    m.entries.pop_back();
    --stats_.colliders;
}

void Physics::colliderEnabled(Collider& c) {
    ColliderEntry* e = c.entry_;
    if (!e || e->participating) return;
    e->participating = true;
    if (e->inWorld) impl_->refresh(*e, true, stats_);
}

void Physics::colliderDisabled(Collider& c) {
    ColliderEntry* e = c.entry_;
    if (!e || !e->participating) return;
    e->participating = false;
    impl_->filterOut(*e);
}

void Physics::markDirty(ColliderEntry& e) {
    impl_->markDirty(e);
}

void Physics::addBody(RigidBody& b) {
    Impl& m = *impl_;
    b.physics_ = this;
    b.index_ = static_cast<int>(m.bodies.size());
    b.appliedKinematic_ = b.isKinematic;
    m.bodies.push_back(&b);
    if (!b.object().physicsSlot().body) b.object().physicsSlot().body = &b;
    // Colliders below it now belong to it.
    m.markSubtree(b.object());
}

void Physics::removeBody(RigidBody& b, bool hierarchyIntact) {
    Impl& m = *impl_;
    if (b.index_ >= 0) {
        auto i = static_cast<std::size_t>(b.index_);
        m.bodies[i] = m.bodies.back();
        m.bodies[i]->index_ = b.index_;
        m.bodies.pop_back();
    }
    b.index_ = -1;
    b.physics_ = nullptr;
    b.driver_ = nullptr;
    if (b.object().physicsSlot().body == &b) b.object().physicsSlot().body = nullptr;
    auto release = [&](ColliderEntry& e) {
        if (e.body != &b) return;
        e.body = nullptr;
        if (e.kind == ColliderKind::Driver) e.kind = ColliderKind::Kinematic;
        m.markDirty(e);
    };
    if (hierarchyIntact && b.attached()) {
        m.forEachEntry(b.object(), release);
    } else {
        for (auto& e : m.entries) release(*e);
    }
}

bool Physics::raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                      RaycastHit* hit) {
    Physics* p = current();
    return p && p->cast(origin, direction, maxDistance, layerMask, hit);
}

bool Physics::cast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask, RaycastHit* hit) {
    Vec3 dir = direction.normalized();
    if (dir == Vec3::zero() || !(maxDistance > 0) || !origin.isFinite() || layerMask == 0)
        return false;
    float reach = std::min(maxDistance, 1e6f);
    if (Engine* engine = Engine::currentOrNull(); engine && !impl_->dispatching)
        impl_->refreshMoved(engine->scene(), stats_);
    btVector3 from = bt(origin), to = bt(origin + dir * reach);
    LayerRay ray(from, to, static_cast<unsigned>(layerMask), raysHitTriggers);
    impl_->world.rayTest(from, to, ray);
    // The movers are not in the broadphase: each is tried against what the ray has hit so far.
    btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
    for (ColliderEntry* e : impl_->movers) {
        if (!e->participating || (e->trigger && !raysHitTriggers) ||
            !((static_cast<unsigned>(layerMask) >> e->owner->object().layer()) & 1u))
            continue;
        btScalar reach = ray.m_closestHitFraction;
        btVector3 normal;
        if (!btRayAabb(from, to, e->lo, e->hi, reach, normal)) continue;
        btCollisionWorld::rayTestSingle(fromT, toT, e->object.get(), e->shape.get(),
                                        e->object->getWorldTransform(), ray);
    }
    if (!ray.hasHit()) return false;
    if (hit) {
        hit->distance = ray.m_closestHitFraction * reach;
        hit->point = vec(ray.m_hitPointWorld);
        hit->normal = vec(ray.m_hitNormalWorld).normalized();
        hit->collider = entryOf(ray.m_collisionObject)->owner;
    }
    return true;
}

namespace {

// Calls `hook` on every component of `o` that has its own while both colliders of the event
// still take part.
template <class F>
void sendTo(SceneObject& o, const Event& ev, Component::Hook which, std::string_view hook, F&& f) {
    if (!(o.componentHooks() & which)) return;
    auto& comps = o.components();
    for (std::size_t i = 0; i < comps.size(); ++i) {
        if (!alive(ev.a) || !alive(ev.b)) return;
        Component* c = comps[i].get();
        if (!c->hasOwn(which)) continue;
        runGuarded(c, hook, [&] { f(*c); });
    }
}

// One side of an event: the collider's own object and, where its body sits on an ancestor,
// the body's object.
template <class F>
void sendToSide(const Event& ev, int side, Component::Hook which, std::string_view hook, F&& f) {
    ColliderEntry* self = side == 0 ? ev.a : ev.b;
    if (!alive(self)) return;
    SceneObject& own = self->owner->object();
    RigidBody* body = self->body;
    SceneObject* bodyObject = body && body->attached() ? &body->object() : nullptr;
    sendTo(own, ev, which, hook, f);
    if (bodyObject && bodyObject != &own) sendTo(*bodyObject, ev, which, hook, f);
}

void dispatch(const Event& ev) {
    for (int s = 0; s < 2; ++s) {
        if (!alive(ev.a) || !alive(ev.b)) return;
        ColliderEntry* other = s == 0 ? ev.b : ev.a;
        Collider& otherCollider = *other->owner;
        switch (ev.type) {
            case EventType::OverlapBegin:
                sendToSide(ev, s, Component::kOverlapBegin, "onOverlapBegin",
                           [&](Component& c) { c.onOverlapBegin(otherCollider); });
                break;
            case EventType::Overlap:
                sendToSide(ev, s, Component::kOverlap, "onOverlap",
                           [&](Component& c) { c.onOverlap(otherCollider); });
                break;
            case EventType::OverlapEnd:
                sendToSide(ev, s, Component::kOverlapEnd, "onOverlapEnd",
                           [&](Component& c) { c.onOverlapEnd(otherCollider); });
                break;
            case EventType::Hit: {
                Collision col;
                col.collider = &otherCollider;
                col.object = &otherCollider.object();
                col.body = other->body;
                col.point = ev.point;
                col.normal = s == 0 ? ev.normal : -ev.normal;
                sendToSide(ev, s, Component::kHit, "onHit", [&](Component& c) { c.onHit(col); });
                break;
            }
        }
    }
}

}  // namespace

void Physics::physicsStep(float dt) {
    Engine* engine = Engine::currentOrNull();
    if (!engine || !(dt > 0)) return;
    Impl& m = *impl_;
    stats_ = {.colliders = stats_.colliders, .steps = ++steps_};
    m.step = steps_;

    m.noteKindChanges();
    m.refreshMoved(engine->scene(), stats_);
    m.integrateForces(dt, gravity, stats_);
    m.setMoverVelocities(dt);
    m.detect(dt, steps_, stats_);
    m.collectOverlaps(stats_);
    m.velocitiesWorked = 0;
    m.solve(dt);
    stats_.velocities = m.velocitiesWorked;
    m.writeBack(dt);
    m.diffContactEvents(stats_);
    m.dispatchEvents();
}

// Bodies switched between kinematic and dynamic: their colliders take a new role.
// The step's dynamic bodies are listed in body order on the way, so that the phases that move
// bodies do not walk the kinematic ones again (nothing the game runs comes in between).
void Physics::Impl::noteKindChanges() {
    dynamicBodies.clear();
    for (RigidBody* b : bodies) {
        if (b->isKinematic != b->appliedKinematic_) {
            b->appliedKinematic_ = b->isKinematic;
            markSubtree(b->object());
        }
        if (b->isKinematic)
            b->force_ = Vec3::zero();
        else
            dynamicBodies.push_back(b);
    }
}

// Dynamic bodies: forces and gravity change the velocity first (semi-implicit Euler).
void Physics::Impl::integrateForces(float dt, Vec3 gravity, PhysicsStats& stats) {
    solverBodies.clear();
    for (RigidBody* b : dynamicBodies) {
        if (!b->object().activeInHierarchy()) {
            b->force_ = Vec3::zero();
            continue;
        }
        float mass = std::max(b->mass, 1e-6f);
        Vec3 accel = b->force_ / mass + (b->useGravity ? gravity : Vec3::zero());
        b->velocity_ += accel * dt;
        b->force_ = Vec3::zero();
        if (ColliderEntry* d = b->driver_) {
            if (b->mass != b->appliedMass_) applyMass(*d, *b);
            d->object->setLinearVelocity(bt(b->velocity_));
            d->object->setAngularVelocity(bt(b->angularVelocity_));
            solverBodies.push_back(d->object.get());
        }
        ++stats.dynamicBodies;
    }
}

// The moves since the last step make this step's velocity phase; those after it, the next.
// Kinematic movers get the velocity of their move only where the solver reads it (see solve).
void Physics::Impl::setMoverVelocities(float) {
    velocityPeriod = motionPeriod++;
}

// A kinematic mover gets the velocity of its move, for the dynamic body it pushes. Where each
// move started is kept as it is pushed (refresh); one that did not move in this step's period
// starts where it stands. Only the solver reads these velocities, and only for the movers in its
// contacts: the others are not worked out at all.
void Physics::Impl::kinematicVelocity(ColliderEntry& e, float dt) {
    if (e.kind != ColliderKind::Kinematic || e.velocityStep == step) return;
    e.velocityStep = step;
    if (e.movedIn != velocityPeriod)
        e.object->setInterpolationWorldTransform(e.object->getWorldTransform());
    e.object->saveKinematicState(dt);
    ++velocitiesWorked;
}

// The world's own pass would refresh every object's bounds and pair through the broadphase;
// here the movers find what their bounds meet, and the near phase looks at those pairs only.
void Physics::Impl::detect(float dt, std::uint64_t step, PhysicsStats& stats) {
    btDispatcherInfo& info = world.getDispatchInfo();
    info.m_timeStep = dt;
    info.m_stepCount = static_cast<int>(step);
    keepTreeInShape();
    findPairs();
    nearPhase(info);
    stats.pairs = candidates.size();
}

namespace {

// Static colliders whose broadphase bounds meet a volume. Whether one takes part is asked
// when it pairs: a window outlives colliders switching off and on.
struct StaticsIn : btDbvt::ICollide {
    StaticsIn(std::vector<NearStatic>& out, const btVector3& lo, const btVector3& hi)
        : found(out), lo(lo), hi(hi) {}
    void Process(const btDbvtNode* leaf) override {
        auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
        // The tree's volumes are padded: the proxy has the bounds themselves.
        if (!boundsMeet(proxy->m_aabbMin, proxy->m_aabbMax, lo, hi)) return;
        ColliderEntry* s = entryOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (s) found.push_back({proxy->m_aabbMin, proxy->m_aabbMax, s});
    }
    std::vector<NearStatic>& found;
    btVector3 lo, hi;
};

// Movers closer than this along z are one group, which asks the static tree once.
constexpr float kGroupGap = 8;
// A window reaches this far beyond its group on every side, so that the group can move a while
// before it needs another.
constexpr float kWindowPad = 8;

bool inside(const btVector3& lo, const btVector3& hi, const StaticWindow& w) {
    return w.lo.x() <= lo.x() && w.lo.y() <= lo.y() && w.lo.z() <= lo.z() && hi.x() <= w.hi.x() &&
           hi.y() <= w.hi.y() && hi.z() <= w.hi.z();
}

}  // namespace

// The statics near a group of movers: a window kept from an earlier step that still holds the
// group, else a new one from the tree.
const std::vector<NearStatic>& Physics::Impl::staticsNear(const btVector3& lo,
                                                          const btVector3& hi) {
    for (StaticWindow& w : windows)
        if (!w.used && !w.stale && inside(lo, hi, w)) {
            w.used = true;
            return w.statics;
        }
    StaticWindow* w = &windows.emplace_back();
    if (!spareLists.empty()) {
        w->statics.swap(spareLists.back());
        spareLists.pop_back();
    }
    btVector3 pad(kWindowPad, kWindowPad, kWindowPad);
    w->lo = lo - pad;
    w->hi = hi + pad;
    w->used = true;
    w->stale = false;
    w->statics.clear();
    StaticsIn in(w->statics, w->lo, w->hi);
    btDbvtVolume volume = btDbvtVolume::FromMM(w->lo, w->hi);
    for (btDbvt& tree : broadphase.m_sets)
        if (tree.m_root) tree.collideTVNoStackAlloc(tree.m_root, volume, treeStack, in);
    std::sort(w->statics.begin(), w->statics.end(),
              [](const NearStatic& x, const NearStatic& y) { return x.lo.z() < y.lo.z(); });
    return w->statics;
}

// Every pair whose bounds meet, at least one side with a body, never two colliders of one body.
// Along the track's axis: the movers sorted by where they start in z pair among themselves by a
// sweep, and each group of them that lie close takes the statics near its bounds, also in order
// along z, and pairs with them in one sweep over both lists.
void Physics::Impl::findPairs() {
    candidates.clear();
    if (sweepStale) {
        sweep.clear();
        for (ColliderEntry* e : movers) sweep.push_back({e->lo, e->hi, e, e->body, e->id});
    } else {
        for (SweptMover& m : sweep) {
            m.lo = m.entry->lo;
            m.hi = m.entry->hi;
            m.body = m.entry->body;
        }
    }
    sweepStale = false;
    // The order of the last step is nearly right: an insertion sort puts it right in a pass.
    auto before = [](const SweptMover& x, const SweptMover& y) {
        return x.lo.z() != y.lo.z() ? x.lo.z() < y.lo.z() : x.id < y.id;
    };
    for (std::size_t i = 1; i < sweep.size(); ++i) {
        if (!before(sweep[i], sweep[i - 1])) continue;
        SweptMover m = sweep[i];
        std::size_t j = i;
        for (; j > 0 && before(m, sweep[j - 1]); --j) sweep[j] = sweep[j - 1];
        sweep[j] = m;
    }
    const std::size_t n = sweep.size();
    for (std::size_t i = 0; i < n; ++i) {
        const SweptMover& a = sweep[i];
        for (std::size_t j = i + 1; j < n && sweep[j].lo.z() <= a.hi.z(); ++j) {
            const SweptMover& b = sweep[j];
            if (a.body == b.body) continue;  // the plane and its shield bubble
            if (boundsMeet(a.lo, a.hi, b.lo, b.hi)) candidates.emplace_back(a.entry, b.entry);
        }
    }
    for (StaticWindow& w : windows) w.used = false;
    auto pairStatic = [this](const SweptMover& m, const NearStatic& s) {
        if (!m.body || !boundsMeet(m.lo, m.hi, s.lo, s.hi)) return;  // a loose static: no
        if (s.entry->participating && s.entry->kind == ColliderKind::Static)
            candidates.emplace_back(m.entry, s.entry);
    };
    // Groups are made of movers with a body: a loose static meets no static.
    for (std::size_t first = 0; first < n;) {
        if (!sweep[first].body) {
            ++first;
            continue;
        }
        btVector3 lo = sweep[first].lo, hi = sweep[first].hi;
        std::size_t end = first + 1;
        for (; end < n && sweep[end].lo.z() <= hi.z() + kGroupGap; ++end) {
            if (!sweep[end].body) continue;
            lo.setMin(sweep[end].lo);
            hi.setMax(sweep[end].hi);
        }
        // Both lists in order of where they start along z: whichever starts next meets those of
        // the other list that start within its reach and not before it.
        const std::vector<NearStatic>& statics = staticsNear(lo, hi);
        std::size_t mi = first, si = 0;
        const std::size_t ns = statics.size();
        while (mi < end && si < ns) {
            if (sweep[mi].lo.z() <= statics[si].lo.z()) {
                const SweptMover& m = sweep[mi++];
                for (std::size_t k = si; k < ns && statics[k].lo.z() <= m.hi.z(); ++k)
                    pairStatic(m, statics[k]);
            } else {
                const NearStatic& s = statics[si++];
                for (std::size_t k = mi; k < end && sweep[k].lo.z() <= s.hi.z(); ++k)
                    pairStatic(sweep[k], s);
            }
        }
        first = end;
    }
    dropWindows();
}

// Windows no group used go; their lists are kept for the next ones.
void Physics::Impl::dropWindows() {
    std::erase_if(windows, [this](StaticWindow& w) {
        if (w.used) return false;
        spareLists.push_back(std::move(w.statics));
        return true;
    });
}

// Triggers by overlap alone; solid pairs through Bullet's box-box algorithm, kept per pair as
// Bullet's pair cache would keep it, with the two sides in Bullet's order.
void Physics::Impl::nearPhase(const btDispatcherInfo& info) {
    // Contact points are found afresh every step. Kept points only ever lose their positive
    // distances, so a solid that a projectile has passed clean through would keep the deep
    // point of its entry and look in contact for as long as the two stay lined up.
    for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i)
        dispatcher.getManifoldByIndexInternal(i)->clearManifold();
    triggerOverlaps.clear();
    touches.clear();
    solidsNext.clear();
    for (auto [a, b] : candidates) {
        if (a->joined > b->joined) std::swap(a, b);
        btCollisionObject* o0 = a->object.get();
        btCollisionObject* o1 = b->object.get();
        if (!dispatcher.needsCollision(o0, o1)) continue;
        bool dynamic = a->kind == ColliderKind::Driver || b->kind == ColliderKind::Driver;
        if (a->trigger || b->trigger || !dynamic) {
            if (!boxesOverlap(o0->getWorldTransform(), a->boxHalf, o1->getWorldTransform(),
                              b->boxHalf))
                continue;
            if (a->trigger || b->trigger) {
                triggerOverlaps.emplace_back(a, b);
            } else if (touchedBefore(*a, *b)) {
                // Nothing reads where a held contact touches: only its start tells.
                touches.push_back({a, b, {}, {}});
            } else {
                firstTouch(*a, *b, info);
            }
            continue;
        }
        // The solver needs the manifold of a dynamic body's contact, step after step.
        solidsNext.push_back({a->joined << 32 | b->joined, a, b, nullptr});
    }
    // Algorithms carry over for pairs that still meet; those of pairs that parted are freed.
    std::sort(solidsNext.begin(), solidsNext.end());
    std::size_t k = 0;
    for (SolidPair& p : solidsNext) {
        while (k < solids.size() && solids[k].key < p.key) freeAlgorithm(solids[k++].algorithm);
        if (k < solids.size() && solids[k].key == p.key) p.algorithm = solids[k++].algorithm;
    }
    while (k < solids.size()) freeAlgorithm(solids[k++].algorithm);
    solids.swap(solidsNext);
    for (SolidPair& p : solids) {
        btCollisionObject* o0 = p.a->object.get();
        btCollisionObject* o1 = p.b->object.get();
        btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(),
                                    -1, -1);
        btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(),
                                    -1, -1);
        if (!p.algorithm)
            p.algorithm = dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
        btManifoldResult result(&w0, &w1);
        p.algorithm->processCollision(&w0, &w1, info, &result);
    }
}

// Whether the two were in solid contact at the last step.
bool Physics::Impl::touchedBefore(const ColliderEntry& a, const ColliderEntry& b) const {
    Pair key{std::min(a.id, b.id), std::max(a.id, b.id), nullptr, nullptr, false, {}, {}};
    auto it = std::lower_bound(previous.begin(), previous.end(), key);
    return it != previous.end() && it->sameAs(key) && !it->trigger;
}

// A solid contact without a dynamic body begins: Bullet's box-box algorithm gives the point and
// the normal its hit reports, from a manifold of this step only.
void Physics::Impl::firstTouch(ColliderEntry& a, ColliderEntry& b, const btDispatcherInfo& info) {
    btCollisionObject* o0 = a.object.get();
    btCollisionObject* o1 = b.object.get();
    btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1,
                                -1);
    btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1,
                                -1);
    btCollisionAlgorithm* algorithm =
        dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    btManifoldResult result(&w0, &w1);
    algorithm->processCollision(&w0, &w1, info, &result);
    manifoldScratch.resize(0);
    algorithm->getAllContactManifolds(manifoldScratch);
    if (manifoldScratch.size() > 0) {
        btPersistentManifold* man = manifoldScratch[0];
        if (const btManifoldPoint* pt = deepestPoint(*man))
            touches.push_back({entryOf(man->getBody0()), entryOf(man->getBody1()),
                               vec(pt->getPositionWorldOnB()), vec(pt->m_normalWorldOnB)});
    }
    freeAlgorithm(algorithm);
}

// Overlaps of triggers, and solid contacts from the manifolds, in id order; solid ones with a
// dynamic side go to the solver.
void Physics::Impl::collectOverlaps(PhysicsStats& stats) {
    current.clear();
    solverManifolds.clear();
    for (auto [a, b] : triggerOverlaps) {
        if (!a->participating || !b->participating || (!a->body && !b->body)) continue;
        if (a->id > b->id) std::swap(a, b);
        current.push_back({a->id, b->id, a, b, true, {}, {}});
    }
    int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(i);
        int n = man->getNumContacts();
        if (n == 0) continue;
        ColliderEntry* a = entryOf(man->getBody0());
        ColliderEntry* b = entryOf(man->getBody1());
        if (!a || !b || !a->participating || !b->participating || (!a->body && !b->body) ||
            a->trigger || b->trigger)
            continue;
        const btManifoldPoint* pt = deepestPoint(*man);
        if (!pt) continue;
        if (a->kind == ColliderKind::Driver || b->kind == ColliderKind::Driver)
            solverManifolds.push_back(man);
        touches.push_back({a, b, vec(pt->getPositionWorldOnB()), vec(pt->m_normalWorldOnB)});
    }
    for (Touch t : touches) {
        if (!t.a->participating || !t.b->participating || (!t.a->body && !t.b->body)) continue;
        if (t.a->id > t.b->id) {
            std::swap(t.a, t.b);
            t.normal = -t.normal;
        }
        current.push_back({t.a->id, t.b->id, t.a, t.b, false, t.point, t.normal});
    }
    std::sort(current.begin(), current.end());
    stats.contacts = current.size();
}

// Contact response for dynamic bodies; kinematic and static sides have no inverse mass, so they
// are never pushed.
void Physics::Impl::solve(float dt) {
    if (solverManifolds.empty()) return;
    for (btPersistentManifold* man : solverManifolds) {
        kinematicVelocity(*entryOf(man->getBody0()), dt);
        kinematicVelocity(*entryOf(man->getBody1()), dt);
    }
    solverInfo.m_timeStep = dt;
    solver.solveGroup(solverBodies.data(), static_cast<int>(solverBodies.size()),
                      solverManifolds.data(), static_cast<int>(solverManifolds.size()), nullptr, 0,
                      solverInfo, nullptr, &dispatcher);
}

// Dynamic bodies move and their pose is written back.
void Physics::Impl::writeBack(float dt) {
    for (RigidBody* b : dynamicBodies) {
        if (!b->object().activeInHierarchy()) continue;
        Transform& t = b->transform();
        if (ColliderEntry* d = b->driver_) {
            btRigidBody& o = *d->object;
            b->velocity_ = vec(o.getLinearVelocity());
            b->angularVelocity_ = vec(o.getAngularVelocity());
            btTransform next;
            o.predictIntegratedTransform(dt, next);
            o.proceedToTransform(next);
            moverBounds(*d, o.getWorldTransform());
            Quat r = quat(next.getRotation());
            t.setRotation(r);
            t.setPosition(vec(next.getOrigin()) - r * d->offset);
        } else {
            t.setPosition(t.position() + b->velocity_ * dt);
            float w = b->angularVelocity_.length();
            if (w > 0)
                t.setRotation(Quat::fromAxisAngle(w * dt * kRadToDeg, b->angularVelocity_) *
                              t.rotation());
        }
        b->poseWritten_ = true;
        b->writtenPosition_ = t.position();
        b->writtenRotation_ = t.rotation();
    }
}

namespace {

// Whether a component of the collider's object, or of its body's object, has its own `hook`:
// as dispatch finds them. A component attached by a hook takes events from the next step on.
bool takes(const ColliderEntry* e, unsigned hook) {
    unsigned hooks = e->object_->componentHooks();
    if (const RigidBody* b = e->body; b && b->attached()) hooks |= b->object().componentHooks();
    return (hooks & hook) != 0;
}

Component::Hook hookOf(EventType type) {
    switch (type) {
        case EventType::OverlapBegin:
            return Component::kOverlapBegin;
        case EventType::Overlap:
            return Component::kOverlap;
        case EventType::OverlapEnd:
            return Component::kOverlapEnd;
        case EventType::Hit:
            break;
    }
    return Component::kHit;
}

}  // namespace

// Enter, stay and exit by comparing with the last step's overlaps. Only events that some
// component takes are kept: most stays reach nobody.
void Physics::Impl::diffContactEvents(PhysicsStats& stats) {
    events.clear();
    auto note = [this](EventType type, ColliderEntry* a, ColliderEntry* b, Vec3 point,
                       Vec3 normal) {
        Component::Hook hook = hookOf(type);
        if (takes(a, hook) || takes(b, hook)) events.push_back({type, a, b, point, normal});
    };
    std::size_t i = 0, j = 0;
    auto& prev = previous;
    auto& cur = current;
    while (i < prev.size() || j < cur.size()) {
        if (j == cur.size() || (i < prev.size() && prev[i] < cur[j])) {
            if (prev[i].trigger) note(EventType::OverlapEnd, prev[i].a, prev[i].b, {}, {});
            ++i;
        } else if (i == prev.size() || cur[j] < prev[i]) {
            const Pair& p = cur[j];
            note(p.trigger ? EventType::OverlapBegin : EventType::Hit, p.a, p.b, p.point, p.normal);
            ++j;
        } else {
            const Pair& p = cur[j];
            if (p.trigger != prev[i].trigger) {
                if (prev[i].trigger) note(EventType::OverlapEnd, p.a, p.b, {}, {});
                note(p.trigger ? EventType::OverlapBegin : EventType::Hit, p.a, p.b, p.point,
                     p.normal);
            } else if (p.trigger) {
                note(EventType::Overlap, p.a, p.b, p.point, p.normal);
            }
            ++i;
            ++j;
        }
    }
    prev.swap(cur);
    stats.events = events.size();
}

// Hooks run once the world is done; what they change is seen by the next step.
void Physics::Impl::dispatchEvents() {
    dispatching = true;
    for (std::size_t k = 0; k < events.size(); ++k) dispatch(events[k]);
    dispatching = false;
    events.clear();
}

}  // namespace contrail
