// The ad manager is the one object that outlives every scene.
#include "content/persistent.h"

#include "ads/ads_manager.h"

namespace contrail {

void ensurePersistentObjects(Scene& scene) {
    if (AdsManager::instance) return;
    scene.create("AdsManager").addComponent<AdsManager>();
}

}  // namespace contrail
