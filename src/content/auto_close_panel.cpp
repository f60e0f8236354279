// The self-closing message panel.
#include "content/auto_close_panel.h"

namespace contrail {

void AutoClosePanel::onEnable() {
    callLater("Close", delay, [this] { object().setActive(false); });
}

}  // namespace contrail
