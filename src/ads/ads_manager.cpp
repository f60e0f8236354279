// One manager for the whole program: it survives scene loads, and a second one goes.
#include "ads/ads_manager.h"

#include "platform/engine/engine.h"

namespace contrail {

void AdsManager::wake() {
    if (instance && instance.get() != this) {
        destroy(gameObject());
        return;
    }
    instance = *this;
    dontDestroyOnLoad(gameObject());
}

}  // namespace contrail
