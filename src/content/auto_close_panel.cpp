// The self-closing message panel.
#include "content/auto_close_panel.h"

namespace contrail {

void AutoClosePanel::onEnable() {
    callLater("Close", delay, [this] { gameObject().setActive(false); });
}

}  // namespace contrail
