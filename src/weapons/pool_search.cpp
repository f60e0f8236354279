// Pool building and search.
#include "weapons/pool_search.h"

#include "platform/engine/engine.h"

namespace contrail {

void buildPool(const Ref<SceneObject>& templ, int amount, std::vector<Ref<SceneObject>>& into) {
    // A gun fired before its first frame (a booster gun switched on with its holder) has grown
    // a copy already; it stays in the pool instead of flying on unowned.
    into.reserve(into.size() + static_cast<std::size_t>(std::max(0, amount)));
    for (int i = 0; i < amount; ++i) {
        SceneObject& copy = clone(*templ);
        copy.setActive(false);
        into.emplace_back(copy);
    }
}

Ref<SceneObject> searchPool(std::vector<Ref<SceneObject>>& pool, const Ref<SceneObject>& templ,
                            bool willGrow) {
    for (auto& copy : pool)
        if (copy && !copy->activeInHierarchy()) return copy;
    if (!willGrow) return {};
    pool.emplace_back(clone(*templ));
    return pool.back();
}

void launch(SceneObject& shot, const Transform& from) {
    shot.transform().setPosition(from.position());
    shot.transform().setRotation(from.rotation());
    shot.setActive(true);
}

}  // namespace contrail
