// The platform's systems, installed in frame order.
#include "app/platform_systems.h"

#include "platform/physics/physics.h"
#include "platform/services/audio_system.h"
#include "platform/services/input.h"
#include "platform/services/preferences.h"
#include "platform/ui/click_system.h"

namespace contrail {

// Takes the parts by value and moves the owned ones on into the engine; the order of the calls
// here is the frame order.
void installSystems(Engine& engine, PlatformSystems parts) {
    engine.addSystem(std::make_unique<InputSystem>());
    // Null when the caller has no recorder; the clicks then follow the input directly.
    if (parts.afterInput) engine.addSystem(std::move(parts.afterInput));
    engine.addSystem(std::make_unique<PointerClickSystem>(engine));
    engine.addSystem(std::make_unique<Physics>());
    engine.addSystem(std::make_unique<AudioSystem>(std::move(parts.audio)));
    // Without a store this step drops out and the others keep their order.
    if (parts.store) engine.addSystem(std::move(parts.store));
    engine.addSystem(std::make_unique<sdk::SimulatedSdks>(parts.ads));
}

}  // namespace contrail
