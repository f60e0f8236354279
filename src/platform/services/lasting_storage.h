// Where the data folder's files live in memory (a browser's file system), they are copied to
// the platform's lasting storage after every change: the store's commits and the atomic writes
// call changed(). Everywhere else the files are on disk already and changed() does nothing.
#pragma once

namespace contrail::lasting_storage {

// A file of the data folder was written or removed: copy the folder out soon (once per frame at
// most, a copy under way is followed by one more).
void changed();

}  // namespace contrail::lasting_storage
