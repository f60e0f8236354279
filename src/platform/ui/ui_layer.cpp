// Drawing order by layer.
#include "platform/ui/ui_layer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/engine/scene.h"

namespace contrail {

void forEachInDrawOrder(const Scene& scene, const std::function<void(SceneObject&)>& visit) {
    std::vector<std::pair<const SceneObject*, int>> layers;
    for (UiLayer* l : scene.findObjectsOfType<UiLayer>(true))
        if (l->enabled()) layers.emplace_back(&l->object(), l->order);
    if (std::none_of(layers.begin(), layers.end(), [](auto& l) { return l.second != 0; })) {
        scene.forEachObject(visit);
        return;
    }
    auto layerOf = [&](const SceneObject& o) {
        for (const SceneObject* p = &o; p; p = p->parent())
            for (auto& [holder, layer] : layers)
                if (holder == p) return layer;
        return 0;
    };
    std::vector<std::pair<int, SceneObject*>> inOrder;
    scene.forEachObject([&](SceneObject& o) { inOrder.emplace_back(layerOf(o), &o); });
    std::stable_sort(inOrder.begin(), inOrder.end(),
                     [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [layer, o] : inOrder) visit(*o);
}

}  // namespace contrail
