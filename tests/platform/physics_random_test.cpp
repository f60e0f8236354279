// Enter, stay, exit and collision enter against a brute-force all-pairs overlap check, on a
// recorded random scene: static triggers and solids, kinematic movers (one with a trigger child),
// statics that move (some every step, some that stop a while and start again), colliders
// switched off and on as the scene runs.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "physics_fixture.h"

namespace contrail::test {
namespace {

struct Piece {
    BoxCollider* collider;
    RigidBody* body;  // the body it belongs to (its own or its parent's), or null
    SceneObject* bodyObject;
    int gx, gy, gz;  // grid position, in tenths of a unit
    int vx, vy, vz;  // grid steps per physics step (movers only)
    bool mover;
    bool pauses = false;  // stands still from step 100 to 180
};

// Positions are whole tenths and half sizes end in 3 hundredths, so no two boxes ever sit
// within 0.04 of touching: overlap is never a matter of rounding.
constexpr float kHalves[] = {0.23f, 0.33f, 0.43f};

bool overlaps(const Bounds& a, const Bounds& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y &&
           a.min.z < b.max.z && b.min.z < a.max.z;
}

TEST_F(PhysicsTest, EventsAgreeWithBruteForceOverlapsOnARecordedRandomScene) {
    std::mt19937 rng(20240611);  // the recording: same seed, same scene, same run
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<Piece> pieces;
    auto make = [&](const std::string& name, bool mover, SceneObject* parent, int gx, int gy,
                    int gz) -> Piece& {
        Vec3 size{2 * kHalves[pick(0, 2)], 2 * kHalves[pick(0, 2)], 2 * kHalves[pick(0, 2)]};
        Vec3 local{gx * 0.1f, gy * 0.1f, gz * 0.1f};
        auto& c = box(name, local, size, pick(0, 1) == 1, parent);
        if (parent) c.transform().setLocalPosition(local);
        pieces.push_back({&c, nullptr, nullptr, gx, gy, gz, 0, 0, 0, mover});
        return pieces.back();
    };
    for (int i = 0; i < 60; ++i)
        make("s" + std::to_string(i), false, nullptr, pick(0, 50), pick(0, 50), pick(0, 50));
    for (int i = 0; i < 10; ++i) {
        Piece& p =
            make("m" + std::to_string(i), true, nullptr, pick(0, 50), pick(0, 50), pick(0, 50));
        p.vx = pick(-2, 2), p.vy = pick(-2, 2), p.vz = pick(-2, 2);
        p.body = &body(p.collider->object(), true);
        p.bodyObject = &p.collider->object();
    }
    // A mover's trigger child: it belongs to the mover's body and reports to both objects.
    {
        std::size_t parentIndex = pieces.size() - 1;
        SceneObject* parent = &pieces[parentIndex].collider->object();
        RigidBody* rb = pieces[parentIndex].body;
        Piece& child = make("child", false, parent, 4, 0, 0);
        child.collider->isTrigger = true;
        child.body = rb;
        child.bodyObject = parent;
    }

    // Statics that move without a body: they meet what has a body, never each other or a static.
    for (int i = 0; i < 12; ++i) {
        Piece& p =
            make("d" + std::to_string(i), true, nullptr, pick(0, 50), pick(0, 50), pick(0, 50));
        p.vx = pick(-2, 2), p.vy = pick(-2, 2), p.vz = pick(1, 2);
        p.pauses = i % 2 == 1;
    }

    using Key = std::pair<std::size_t, std::size_t>;
    std::set<Key> before;
    int checkedEnters = 0, checkedExits = 0;
    for (int step = 0; step < 240; ++step) {
        // Movers move and bounce inside the box of the scene.
        for (Piece& p : pieces) {
            if (!p.mover || (p.pauses && step >= 100 && step < 180)) continue;
            auto bounce = [](int& g, int& v) {
                g += v;
                if (g < 0 || g > 50) {
                    v = -v;
                    g += 2 * v;
                }
            };
            bounce(p.gx, p.vx), bounce(p.gy, p.vy), bounce(p.gz, p.vz);
            p.collider->transform().setPosition({p.gx * 0.1f, p.gy * 0.1f, p.gz * 0.1f});
        }
        // Now and then a collider is switched off or on.
        if (step > 0 && step % 7 == 0) {
            Piece& p =
                pieces[static_cast<std::size_t>(pick(0, static_cast<int>(pieces.size()) - 1))];
            p.collider->setEnabled(!p.collider->enabled());
        }
        world.step();

        // The brute-force model: every pair, by bounds.
        std::set<Key> now;
        for (std::size_t i = 0; i < pieces.size(); ++i)
            for (std::size_t j = i + 1; j < pieces.size(); ++j) {
                const Piece& a = pieces[i];
                const Piece& b = pieces[j];
                if (!a.collider->enabled() || !b.collider->enabled()) continue;
                if (!a.body && !b.body) continue;
                if (a.body && a.body == b.body) continue;
                if (overlaps(a.collider->bounds(), b.collider->bounds())) now.insert({i, j});
            }
        auto enabled = [&](const Key& k) {
            return pieces[k.first].collider->enabled() && pieces[k.second].collider->enabled();
        };
        std::multiset<std::string> expected;
        auto report = [&](const Key& k, const std::string& hook) {
            for (int side = 0; side < 2; ++side) {
                const Piece& self = pieces[side == 0 ? k.first : k.second];
                const Piece& other = pieces[side == 0 ? k.second : k.first];
                std::string line = ":" + hook + ":" + other.collider->name();
                expected.insert(self.collider->name() + line);
                if (self.bodyObject && self.bodyObject != &self.collider->object())
                    expected.insert(self.bodyObject->name() + line);
            }
        };
        for (const Key& k : now) {
            bool trigger =
                pieces[k.first].collider->isTrigger || pieces[k.second].collider->isTrigger;
            if (!before.count(k)) {
                report(k, trigger ? "enter" : "collide");
                ++checkedEnters;
            } else if (trigger) {
                report(k, "stay");
            }
        }
        for (const Key& k : before)
            if (!now.count(k) && enabled(k) &&
                (pieces[k.first].collider->isTrigger || pieces[k.second].collider->isTrigger)) {
                report(k, "exit");
                ++checkedExits;
            }
        before = now;

        Journal got = take();
        std::multiset<std::string> actual(got.begin(), got.end());
        ASSERT_EQ(actual, expected) << "step " << step;
    }
    // The recording is busy enough to mean something.
    EXPECT_GT(checkedEnters, 40);
    EXPECT_GT(checkedExits, 15);
    EXPECT_EQ(world.errors(), 0);
}

}  // namespace
}  // namespace contrail::test
