// The cross-promotion icon tile.
#include "content/promo_icon_tile.h"

#include "platform/engine/scene_object.h"  // getComponent<T>'s definition
#include "platform/ui/image.h"

namespace contrail {

void PromoIconTile::refresh() {
    auto icon = getComponent<Image>();
    if (!icon) return;
    icon->color = icon->picture.empty() ? placeholder : Color::white();
}

}  // namespace contrail
