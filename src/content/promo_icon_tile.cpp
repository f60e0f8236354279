// The cross-promotion icon tile.
#include "content/promo_icon_tile.h"

#include "platform/ui/image.h"

namespace contrail {

void PromoIconTile::refresh() {
    auto icon = getComponent<Image>();
    if (!icon) return;
    icon->color = icon->picture.empty() ? placeholder : Color::white();
}

}  // namespace contrail
