// Scenery variant.
#include "contact/random_environment.h"

#include "platform/engine/log.h"
#include "platform/engine/random.h"

namespace contrail {

// Picks one index into the list and switches that object on; it hides none, so the other variants
// must already be inactive.
void RandomEnvironment::wake() {
    if (envos.empty()) {
        Log::warning("RandomEnvironment on '" + object().name() + "' has no variants");
        return;
    }
    envos[static_cast<std::size_t>(Random::between(0, static_cast<int>(envos.size())))]->setActive(
        true);
}

}  // namespace contrail
