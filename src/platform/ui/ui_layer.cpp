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
    // Room for making the order again, kept: the scene changes during play.
    std::vector<std::pair<const SceneObject*, int>> holders;
    struct Placed {
        int layer;
        std::size_t made;  // place in the scene's order
        SceneObject* object;
    };
    std::vector<Placed> inOrder;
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
    auto& layers = d.holders;
    layers.clear();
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
    auto& inOrder = d.inOrder;
    inOrder.clear();
    scene.forEachObject([&](SceneObject& o) {
        inOrder.push_back({layerOf(o), inOrder.size(), &o});
    });
    std::sort(inOrder.begin(), inOrder.end(), [](const auto& a, const auto& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.made < b.made;
    });
    for (const auto& p : inOrder) d.order.push_back(p.object);
}

}  // namespace

const std::vector<SceneObject*>& objectsInDrawOrder(const Scene& scene, std::uint64_t* generation) {
    DrawOrder& d = cached();
    bool sameParts = d.generation != 0 && d.scene == scene.id() &&
                     d.objects == scene.objectChanges() && d.components == scene.componentChanges();
    if (!sameParts) {
        d.layers.clear();
        scene.forEachObject([&](SceneObject& o) {
            if (o.destroyRequested()) return;  // as findObjectsOfType leaves them out
            o.forEachComponent<UiLayer>([&](UiLayer& l) { d.layers.push_back(lookOf(&l)); });
        });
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
