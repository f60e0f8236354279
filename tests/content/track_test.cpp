// The game-play track as built: every block holds each hazard, whatever the seed, and the
// bridges leave the plane room and ground beneath it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "contact/objects_reset.h"
#include "content/track.h"
#include "platform/engine/random.h"
#include "platform/physics/box_collider.h"
#include "platform/services/mesh_renderer.h"
#include "run/game_logic.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;

struct TrackBuild {
    TestWorld world;
    std::vector<SceneObject*> blocks;
    explicit TrackBuild(std::uint64_t seed) {
        Random::setSeed(seed);
        auto& logic = world.add<GameLogic>("GameLogic");
        SceneObject& shot = world.create("Shot");
        buildTrack(world.scene(), logic, shot);
        world.scene().forEachObject([&](SceneObject& o) {
            if (o.name() == "TrackBlock") blocks.push_back(&o);
        });
    }
};

std::map<std::string, int> hazards(const SceneObject& block) {
    std::map<std::string, int> n;
    for (SceneObject* o : block.children())
        for (const char* tag : {"Hurdle", "BushHurdle", "Astroid", "Bridge"})
            n[tag] += o->hasTag(tag);
    return n;
}

TEST(Track, EveryBlockOfEverySeedHoldsEachHazardAndRecyclesIt) {
    for (std::uint64_t seed : {0u, 1u, 2u, 5u, 7u, 14u, 99u}) {
        SCOPED_TRACE(seed);
        TrackBuild t(seed);
        ASSERT_EQ(t.blocks.size(), static_cast<std::size_t>(track::kBlocks));
        for (SceneObject* block : t.blocks) {
            auto n = hazards(*block);
            EXPECT_EQ(n["Hurdle"], 1);
            EXPECT_EQ(n["BushHurdle"], 1);
            EXPECT_EQ(n["Astroid"], 1);
            EXPECT_EQ(n["Bridge"], 1);
            // What a crash or a shot takes away comes back with the block's next lap.
            ObjectsReset* reset = nullptr;
            for (SceneObject* o : block->children())
                if (auto r = o->getComponent<ObjectsReset>()) reset = r.get();
            ASSERT_NE(reset, nullptr);
            int recycled = 0;
            for (auto& o : reset->normalEnemies)
                recycled += o->hasTag("Hurdle") || o->hasTag("BushHurdle") || o->hasTag("Bridge");
            EXPECT_EQ(recycled, 3);
            EXPECT_EQ(reset->astroid.size(), 1u);
        }
    }
}

TEST(Track, ABridgeSpansThePlanesFlightAboveItWithTheRiverAsGroundBeneath) {
    TrackBuild t(3);
    SceneObject* bridge = nullptr;
    for (SceneObject* o : t.blocks[0]->children())
        if (o->hasTag("Bridge")) bridge = o;
    ASSERT_NE(bridge, nullptr);
    // The plane flies at a height of 3; its fins reach 1.1 to 1.2 above that.
    float deckBottom = 1e9f;
    for (MeshRenderer* m : bridge->getComponents<MeshRenderer>()) {
        Vec3 at = bridge->transform().position() + m->offset;
        if (m->size.x < 10) {  // a pier: beside the plane's reach of 20 and its wingtips
            EXPECT_GT(std::fabs(at.x) - m->size.x / 2, 23.0f) << "a pier at x = " << at.x;
            continue;
        }
        deckBottom = std::min(deckBottom, at.y - m->size.y / 2);
    }
    EXPECT_GT(deckBottom, 3 + 1.2f + 0.2f);
    auto reach = bridge->getComponent<BoxCollider>();
    ASSERT_TRUE(reach);
    EXPECT_TRUE(reach->isTrigger) << "the plane passes; its shots hit";
    float low = bridge->transform().position().y + reach->center.y - reach->size.y / 2;
    EXPECT_LT(low, 3.0f) << "the guns' line of fire meets it";

    // Ground all the way under the bridge: the river is a broad flat box at ground level.
    float z = bridge->transform().position().z;
    bool river = false;
    for (SceneObject* o : t.blocks[0]->children()) {
        auto m = o->getComponent<MeshRenderer>();
        if (o->name() != "River" || !m) continue;
        Vec3 at = o->transform().position();
        river = std::fabs(at.z - z) < 0.5f && at.y + m->size.y / 2 <= 0.5f && m->size.x >= 40 &&
                m->size.z >= 6;
    }
    EXPECT_TRUE(river);
}

}  // namespace
}  // namespace contrail
