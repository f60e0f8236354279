// Projectile lifetime.
#include "weapons/bullet_destroy_script.h"

namespace contrail {

void BulletDestroyScript::onEnable() {
    callLater("Destroy", 1.0f, [this] { Destroy(); });
}

}  // namespace contrail
