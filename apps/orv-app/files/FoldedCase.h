// Names whose case is folded, for the names a file system that ignores case takes for one another
// ("README" and "Readme"). Each system folds with its own text library: ICU on Linux (linux/), Core
// Foundation on the Mac (darwin/).
//
// Threads: any thread, several at once.
#pragma once

#include <string>

namespace orv::app::files {

// `name` with its case folded as Unicode folds it (full folding: "Straße" and "STRASSE" fold alike);
// a name that is not UTF-8, as it is.
std::string foldedCase(const std::string& name);

}  // namespace orv::app::files
