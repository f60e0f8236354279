// The browser's copy of the data folder to IndexedDB; the page's script (platform/web/pre.js)
// mounts it, loads it before the game starts and copies it out when the page is hidden.
#include "platform/services/lasting_storage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace contrail::lasting_storage {

void changed() {
#ifdef __EMSCRIPTEN__
    EM_ASM({
        if (Module.contrailStorageChanged) Module.contrailStorageChanged();
    });
#endif
}

}  // namespace contrail::lasting_storage
