// File URLs: the paths that leave the extension, extensions, equality and path arithmetic.
#include "platform/FileURL.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace orv {
namespace {

// The flag and the text are independent. "/Users/user//" given with false yields the path
// "/Users/user" and still reports no directory, while "/Users/user" given with true reports one.
// Trailing slashes go however many there are, except that a path made of nothing else keeps one,
// so "///" becomes "/".
TEST(FileURL, PathHasNoTrailingSlash) {
    const struct {
        const char* given;
        bool isDirectory;
        const char* path;
    } cases[] = {
        {"/Users/user/", true, "/Users/user"},
        {"/Users/user//", false, "/Users/user"},
        {"/Users/user", true, "/Users/user"},
        {"/", true, "/"},
        {"///", false, "/"},
    };
    for (const auto& c : cases) {
        const auto url = FileURL::fileURLWithPath(c.given, c.isDirectory);
        EXPECT_EQ(url.path(), c.path) << c.given;
        EXPECT_EQ(url.hasDirectoryPath(), c.isDirectory) << c.given;
    }
}

// Only the text after the last dot of the last component counts. "a.tar.gz" gives "gz", the dot in
// "dir.d" does not reach "file", and a dot that begins or ends the name gives an empty extension.
TEST(FileURL, PathExtensionIsTheLastComponentsOwn) {
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"/tmp/a.tar.gz", "gz"},
        {"/Users/user/.profile", ""},
        {"/Applications/Foo.app", "app"},
        {"/Applications/Foo.app/", "app"},
        {"/tmp/noext", ""},
        {"/tmp/trailing.", ""},
        {"/tmp/dir.d/file", ""},
        {"/", ""},
        {"/tmp/Fatura.xlsx", "xlsx"},
    };
    for (const auto& c : cases) { EXPECT_EQ(FileURL::fileURLWithPath(c.path).pathExtension(), c.extension) << c.path; }
}

TEST(FileURL, EqualAndHashedByLocationText) {
    const auto rootFromPath = FileURL::fileURLWithPath("/");
    const auto rootDirectory = FileURL::fileURLWithPath("/", true);
    EXPECT_EQ(rootFromPath, rootDirectory);
    // Equal URLs must hash alike, or the set below could keep the root twice.
    EXPECT_EQ(std::hash<FileURL>{}(rootFromPath), std::hash<FileURL>{}(rootDirectory));
    EXPECT_EQ((std::unordered_set<FileURL>{rootFromPath, rootDirectory}.size()), 1U);

    EXPECT_EQ(FileURL::fileURLWithPath("/Volumes/Disk/", true), FileURL::fileURLWithPath("/Volumes/Disk", true));
    // A folder's URL and a file's URL of the same path are different locations, as on the host.
    EXPECT_NE(FileURL::fileURLWithPath("/Volumes/Disk", true), FileURL::fileURLWithPath("/Volumes/Disk"));
    // Case counts even where the disk itself might ignore it.
    EXPECT_NE(FileURL::fileURLWithPath("/Volumes/Disk"), FileURL::fileURLWithPath("/Volumes/disk"));
}

TEST(FileURL, DeletingLastPathComponentClimbsToTheEnclosingFolder) {
    auto url = FileURL::fileURLWithPath("/Applications/Orv.app/Contents/PlugIns/X.appex", true);
    // The three steps go from X.appex to PlugIns, then Contents, then Orv.app.
    for (int level = 0; level < 3; ++level) url = url.deletingLastPathComponent();
    EXPECT_EQ(url.path(), "/Applications/Orv.app");
    EXPECT_TRUE(url.hasDirectoryPath());
    // Equality also covers the directory form, which comparing path() alone would not show.
    EXPECT_EQ(url, FileURL::fileURLWithPath("/Applications/Orv.app", true));

    EXPECT_EQ(FileURL::fileURLWithPath("/Applications").deletingLastPathComponent().path(), "/");
    // The root is its own parent, so a loop that climbs has to stop there by itself.
    EXPECT_EQ(FileURL::fileURLWithPath("/").deletingLastPathComponent().path(), "/");
}

TEST(FileURL, AppendingPathComponent) {
    const struct {
        const char* base;
        const char* component;
        bool isDirectory;
        const char* path;
    } cases[] = {
        {"/Users/user", "Library/Application Support/Orv/Templates", true,
         "/Users/user/Library/Application Support/Orv/Templates"},
        {"/Users/user/", "c.txt", false, "/Users/user/c.txt"},
        {"/", "Library", true, "/Library"},
        {"/tmp", "Alt/", true, "/tmp/Alt"},
    };
    for (const auto& c : cases) {
        // One slash joins the two parts, whether or not the base ends in one, and the component
        // may hold several names.
        const auto url = FileURL::fileURLWithPath(c.base, true).appendingPathComponent(c.component, c.isDirectory);
        EXPECT_EQ(url.path(), c.path) << c.base << " + " << c.component;
        EXPECT_EQ(url.hasDirectoryPath(), c.isDirectory) << c.base << " + " << c.component;
    }
    EXPECT_EQ(FileURL::fileURLWithPath("/tmp/c.txt").lastPathComponent(), "c.txt");
}

}  // namespace
}  // namespace orv
