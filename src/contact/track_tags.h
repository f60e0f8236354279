// The plane's shield bubble and booster effect count as the plane for the track's triggers and
// the widened-boundary zones.
#pragma once

#include "platform/engine/scene_object.h"

namespace contrail::track {

inline bool standsInForThePlane(const SceneObject& o) {
    return o.hasTag("ShieldParticle") || o.hasTag("booster");
}

inline bool isThePlane(const SceneObject& o) {
    return o.hasTag("Player") || standsInForThePlane(o);
}

}  // namespace contrail::track
