// The browser's copy of the data folder to IndexedDB; the page's script (platform/web/pre.js)
// mounts it, loads it before the game starts and copies it out when the page is hidden.
#include "platform/services/lasting_storage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace contrail::lasting_storage {

void changed(Soon when) {
#ifdef __EMSCRIPTEN__
    EM_ASM(
        {
            if (Module.contrailStorageChanged) Module.contrailStorageChanged($0 != 0);
        },
        when == Soon::AtOnce ? 1 : 0);
#else
    (void)when;
#endif
}

bool heldElsewhere() {
#ifdef __EMSCRIPTEN__
    return EM_ASM_INT({ return Module.contrailOpenElsewhere ? 1 : 0; }) != 0;
#else
    return false;
#endif
}

}  // namespace contrail::lasting_storage
