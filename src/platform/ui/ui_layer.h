// `UiLayer`: puts the widgets of its object and of the object's descendants in a layer: higher
// layers draw over lower ones and take presses first, whatever order their objects were made in
// (what an SDK puts on screen stays over a scene loaded beneath it). Widgets outside every layer
// are in layer 0.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/component.h"

namespace contrail {

class Scene;
class SceneObject;

class UiLayer : public ComponentOf<UiLayer> {
  public:
    int order = 0;
};

// Every object of the scene in the order its widgets draw: by layer, lowest first, and within a
// layer in creation order. The nearest enabled UiLayer up the hierarchy decides an object's
// layer. The visit reads the scene; it neither makes nor destroys objects or components.
void forEachInDrawOrder(const Scene& scene, const std::function<void(SceneObject&)>& visit);

// The same order as a list, kept until the scene's objects, components or layers change; valid
// until then. `generation`, when given, receives a number that moves on whenever the list is
// made again, for lists kept beside it.
const std::vector<SceneObject*>& objectsInDrawOrder(const Scene& scene,
                                                    std::uint64_t* generation = nullptr);

}  // namespace contrail
