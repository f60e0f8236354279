// Drawing order by layer, kept from one call to the next while the scene's objects, components
// and layers stay as they were: presses, the renderer and the checks ask for it every frame, and
// making it walks and sorts the whole scene.
#include "platform/ui/ui_layer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/engine/scene.h"

namespace contrail {

namespace {

struct Layer {
    const UiLayer* layer;
    bool on;  // enabled and not on its way out, when the order was made
    int order;
    bool operator==(const Layer&) const = default;
};

struct DrawOrder {
    std::uint64_t scene = 0, objects = 0, components = 0;
    std::uint64_t generation = 0;
    std::vector<Layer> layers;
    std::vector<SceneObject*> order;
};

DrawOrder& cached() {
    static DrawOrder d;
    return d;
}

Layer lookOf(const UiLayer* l) {
    return {l, l->enabled() && !l->object().destroyRequested(), l->order};
}

void makeOrder(const Scene& scene, DrawOrder& d) {
    d.order.clear();
    std::vector<std::pair<const SceneObject*, int>> layers;
    for (const Layer& l : d.layers)
        if (l.on) layers.emplace_back(&l.layer->object(), l.order);
    if (std::none_of(layers.begin(), layers.end(), [](auto& l) { return l.second != 0; })) {
        scene.forEachObject([&](SceneObject& o) { d.order.push_back(&o); });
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
    for (auto& [layer, o] : inOrder) d.order.push_back(o);
}

}  // namespace

const std::vector<SceneObject*>& objectsInDrawOrder(const Scene& scene, std::uint64_t* generation) {
    DrawOrder& d = cached();
    bool sameParts = d.generation != 0 && d.scene == scene.id() &&
                     d.objects == scene.objectChanges() && d.components == scene.componentChanges();
    if (!sameParts) {
        d.layers.clear();
        for (UiLayer* l : scene.findObjectsOfType<UiLayer>(true)) d.layers.push_back(lookOf(l));
        d.scene = scene.id();
        d.objects = scene.objectChanges();
        d.components = scene.componentChanges();
        makeOrder(scene, d);
        ++d.generation;
    } else if (std::any_of(d.layers.begin(), d.layers.end(),
                           [](const Layer& l) { return !(lookOf(l.layer) == l); })) {
        for (Layer& l : d.layers) l = lookOf(l.layer);
        makeOrder(scene, d);
        ++d.generation;
    }
    if (generation) *generation = d.generation;
    return d.order;
}

void forEachInDrawOrder(const Scene& scene, const std::function<void(SceneObject&)>& visit) {
    const std::vector<SceneObject*>& order = objectsInDrawOrder(scene);
    for (std::size_t i = 0; i < order.size(); ++i) visit(*order[i]);
}

}  // namespace contrail
