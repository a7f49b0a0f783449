// An application bundle's information property list (Contents/Info.plist), in Apple's XML form.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace orv::linux_platform {

// The string values of the top-level dictionary ("CFBundleExecutable", "CFBundleIdentifier", …);
// values of other types, and everything nested, are left out. None when the text is not an XML
// property list whose root is a dictionary (a binary property list included).
std::optional<std::map<std::string, std::string>> parseInfoPlist(const std::string& text);

// The same, read from a file; none when the file cannot be read.
std::optional<std::map<std::string, std::string>> readInfoPlist(const std::string& path);

// The executable of the bundle at `bundlePath` whose property list is `info`:
// bundlePath/Contents/MacOS/<CFBundleExecutable>; none when the list names none, or names more than a
// bare file name (the executable lies in Contents/MacOS and nowhere else).
std::optional<std::string> bundleExecutable(const std::string& bundlePath,
                                            const std::map<std::string, std::string>& info);

}  // namespace orv::linux_platform
