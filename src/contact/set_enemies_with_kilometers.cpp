// Enemy-set switching.
#include "contact/set_enemies_with_kilometers.h"

#include "platform/physics/collider.h"

namespace contrail {

void SetEnemiesWithKilometers::onOverlapBegin(Collider& other) {
    if (!other.hasTag("Player")) return;
    // With the count at 3, a pass makes it 4 and only hides the giant group; at 4 it makes 5 and
    // goes on.
    if (++count < 5) {
        gaintEnemy->setActive(false);
        return;
    }
    normalEnemies->setActive(false);
    heavyEnemies->setActive(false);
    gaintEnemy->setActive(true);
    count = 0;
}

}  // namespace contrail
