// --plot: the STATS panel's chart of the runs kept in a data folder, drawn into a PNG.
#pragma once

#include <ostream>
#include <string>

namespace contrail {

// Draws the runs kept in `dataDir` (empty: the default folder) as the STATS panel shows them
// and writes the picture to `file`. False, with a message on `err`, when it cannot.
bool writeStatsPlot(const std::string& dataDir, const std::string& file, std::ostream& err);

}  // namespace contrail
