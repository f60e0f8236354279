// Objects the start-up scenes make and keep for the whole program. A scene started directly
// (tests, --scene) makes them first, so every call chain is the one the game has.
#pragma once

#include "platform/engine/scene.h"

namespace contrail {

void ensurePersistentObjects(Scene& scene);

}  // namespace contrail
