// The search both projectile pools share: first fit from index 0, then growth by one copy.
#pragma once

#include <vector>

#include "platform/engine/scene_object.h"

namespace contrail {

// Appends `amount` deactivated copies of `templ` (no parent).
void buildPool(const Ref<SceneObject>& templ, int amount, std::vector<Ref<SceneObject>>& into);
// The first copy not active in the hierarchy; low indexes are reused first. With every copy in
// flight and `willGrow` set, one more copy is appended and handed out as it comes (the caller
// places and activates it). Otherwise empty.
Ref<SceneObject> searchPool(std::vector<Ref<SceneObject>>& pool, const Ref<SceneObject>& templ,
                            bool willGrow);

// Sends a copy off from a gun point: its place and heading, then active.
void launch(SceneObject& shot, const Transform& from);

}  // namespace contrail
