// Where the data folder's files live in memory (a browser's file system), they are copied to
// the platform's lasting storage after changes: the store's commits and the atomic writes call
// changed(). Everywhere else the files are on disk already and changed() does nothing.
#pragma once

namespace contrail::lasting_storage {

enum class Soon {
    AtOnce,   // progress that matters (coins, records, settings, purchases): copied now
    Routine,  // a value that changes every frame: copied within a second
};

// A file of the data folder was written or removed: copy the folder out (a copy under way is
// followed by one more). The page also copies it whenever it is hidden or left.
void changed(Soon when = Soon::AtOnce);

// In a browser: another tab of the same profile had the game open first (the page asked the
// browser before the game started). This one then reads the saved progress and never writes
// it, as a second copy of the program does. False everywhere else.
bool heldElsewhere();

}  // namespace contrail::lasting_storage
