// Reading an application bundle's Info.plist: the launch depends on finding CFBundleExecutable.
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/linux/InfoPlist.h"

namespace orv::linux_platform {
namespace {

using Strings = std::map<std::string, std::string>;

// Puts `body` inside a root dictionary, so that a case gives just its keys and values. The cases
// about a wrong root or broken text bypass it and write their text whole.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           body + "</dict>\n</plist>\n";
}

// `expected` tells two outcomes apart: std::nullopt for text that cannot be read as a property
// list with a dictionary at its root, and an empty map for one that can but has no string at its
// top level, as in NestedDictionary.
struct Case {
    const char* name;
    std::string text;
    std::optional<Strings> expected;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case; a
// failure then shows the case's name instead of the struct's bytes.
void PrintTo(const Case& test, std::ostream* out) { *out << test.name; }

class InfoPlistTest : public testing::TestWithParam<Case> {};

// Compares whole maps, so a key too many fails just as a missing one does.
TEST_P(InfoPlistTest, ReadsTheTopLevelStrings) { EXPECT_EQ(parseInfoPlist(GetParam().text), GetParam().expected); }

// The lambda at the end turns `name` into a part of the test's name, so the names must be unique
// and made of letters and digits. The 11 in Binary is the 8 characters of bplist00 and the three
// bytes after them.
INSTANTIATE_TEST_SUITE_P(
    Texts, InfoPlistTest,
    testing::Values(Case{"Application",
                         plist("  <key>CFBundleExecutable</key>\n  <string>Orv</string>\n"
                               "  <key>CFBundleIdentifier</key>\n  <string>app.orv.mac</string>\n"),
                         Strings{{"CFBundleExecutable", "Orv"}, {"CFBundleIdentifier", "app.orv.mac"}}},
                    Case{"Entities", plist("<key>CFBundleName</key><string>A &amp; B &lt;1&gt;</string>"),
                         Strings{{"CFBundleName", "A & B <1>"}}},
                    // A value of another type is skipped whole and does not shift the keys after it.
                    Case{"OtherTypes",
                         plist("<key>LSUIElement</key><true/><key>Versions</key><array><string>x</string></array>"
                               "<key>CFBundleExecutable</key><string>Orv</string>"),
                         Strings{{"CFBundleExecutable", "Orv"}}},
                    Case{
                        "NestedDictionary",
                        plist("<key>NSExtension</key><dict><key>CFBundleExecutable</key><string>inner</string></dict>"),
                        Strings{}},
                    Case{"EmptyString", plist("<key>CFBundleExecutable</key><string></string>"),
                         Strings{{"CFBundleExecutable", ""}}},
                    Case{"Binary", std::string("bplist00\xd1\x01\x02", 11), std::nullopt},
                    Case{"Empty", "", std::nullopt},
                    Case{"RootArray", "<plist><array><string>Orv</string></array></plist>", std::nullopt},
                    Case{"NotPlist", "<html><dict/></html>", std::nullopt},
                    Case{"Unclosed", "<plist><dict><key>CFBundleExecutable</key><string>Orv", std::nullopt}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// An absent file gives the same std::nullopt as text that is no property list.
TEST(InfoPlistFileTest, MissingFileIsNoList) {
    EXPECT_EQ(readInfoPlist("/nonexistent/Contents/Info.plist"), std::nullopt);
}

}  // namespace
}  // namespace orv::linux_platform
