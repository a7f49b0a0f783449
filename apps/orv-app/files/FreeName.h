// The one rule for the name a file gets when its own is taken: a new file ("Yeni metin belgesi 2.txt")
// and "keep both" in a copy or move ("arşiv 2.tar.gz") alike. The number goes before the extension,
// which is what the person reads as the file's kind, so the file keeps opening with the same program.
#pragma once

#include <string>

namespace orv::app::files {

// A name split for numbering: "arşiv 2.tar.gz" is "arşiv", 2 and ".tar.gz".
// - The extension starts at the last dot, unless that dot starts the name (".bashrc" has none) or
//   what follows it holds a space ("Dr. Ayşe notları" has none); a compressed tar keeps ".tar" in it
//   (".tar.gz", ".tar.xz", …).
// - A number is the name's own when it follows the stem's last space, has one to nine digits and no
//   leading zero, and is 2 or more (Orv never makes "a 1.txt"; "a 007" and "2" are plain names).
struct NumberedName {
    std::string stem;
    std::string extension;
    unsigned number = 1;  // 1: no number of ours

    // The name with `number` in it: 1 gives stem + extension, 2 "stem 2" + extension, and so on. A name
    // that would be longer than a file system takes (255 bytes) loses the end of its stem, at a
    // character's boundary in UTF-8, so that the number and the extension stay.
    std::string withNumber(unsigned number) const;
};

NumberedName numberedName(const std::string& name);

// The name to try after `name` is found taken: "a.txt" → "a 2.txt", "a 2.txt" → "a 3.txt",
// "arşiv.tar.gz" → "arşiv 2.tar.gz", "Klasör" → "Klasör 2", ".bashrc" → ".bashrc 2".
std::string nextName(const std::string& name);

}  // namespace orv::app::files
