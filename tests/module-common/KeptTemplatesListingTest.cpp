// The templates folder's listing kept between the changes its watch reports: read once between two
// changes, the same names the menus would offer from the folder itself, and forgotten at once when
// the real folder changes, before the file manager is told.
#include "hosts/module-common/KeptTemplatesListing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "hosts/module-common/ModuleComponents.h"
#include "hosts/module-common/TemplatesWatch.h"
#include "platform/icu/IcuCollator.h"
#include "templates/Templates.h"
#include "tests/platform/TestSupport.h"
#include "tests/platform/linux/GLibTestSupport.h"

namespace orv::test {
namespace {

using module_common::KeptTemplatesListing;
using module_common::TemplatesWatch;
using Names = std::vector<std::string>;

// Folders as lists of names, and how often each was listed.
class CountingFileManager final : public FileManager {
public:
    std::optional<std::vector<FileURL>> mountedVolumeURLs(VolumeEnumerationOptions) const override { return {}; }
    std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path) const override {
        ++listings[path];
        const auto folder = folders.find(path);
        if (folder == folders.end()) return std::nullopt;
        return folder->second;
    }
    std::optional<bool> isDirectory(const FileURL&) const override { return std::nullopt; }

    std::map<std::string, Names> folders;
    mutable std::map<std::string, int> listings;
};

const std::string templates = "/home/ayşe/.local/share/Orv/Templates";
const std::string formerTemplates = "/home/ayşe/Library/Application Support/Orv/Templates";

TEST(KeptTemplatesListingTest, ListsTheTemplatesFolderOnceBetweenTwoChangesAndEveryOtherFolderEachTime) {
    CountingFileManager files;
    files.folders[templates] = {"Not.md", "Fatura.xlsx"};
    files.folders["/tmp"] = {"a"};
    const icu::IcuCollator collator("");
    KeptTemplatesListing kept(files, collator, {templates});

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kept.contentsOfDirectory(templates), (Names{"Fatura.xlsx", "Not.md"}));
        EXPECT_EQ(kept.contentsOfDirectory("/tmp"), Names{"a"});
    }
    EXPECT_EQ(files.listings[templates], 1);
    EXPECT_EQ(files.listings["/tmp"], 3);

    files.folders[templates].push_back("Sunum.key");
    EXPECT_EQ(kept.contentsOfDirectory(templates), (Names{"Fatura.xlsx", "Not.md"})) << "no change was reported";
    kept.forget();
    EXPECT_EQ(kept.contentsOfDirectory(templates), (Names{"Fatura.xlsx", "Not.md", "Sunum.key"}));
    EXPECT_EQ(files.listings[templates], 2);
}

TEST(KeptTemplatesListingTest, AFolderThatCannotBeListedIsKeptAsOneUntilItChanges) {
    CountingFileManager files;
    const icu::IcuCollator collator("");
    KeptTemplatesListing kept(files, collator, {templates});
    EXPECT_EQ(kept.contentsOfDirectory(templates), std::nullopt);
    files.folders[templates] = {"Not.md"};
    EXPECT_EQ(kept.contentsOfDirectory(templates), std::nullopt);
    EXPECT_EQ(files.listings[templates], 1);
    kept.forget();
    EXPECT_EQ(kept.contentsOfDirectory(templates), Names{"Not.md"});
}

// The templates folder that is not there yet and the former one that the menus read meanwhile are
// each listed once between two changes.
TEST(KeptTemplatesListingTest, KeepsTheListingOfEachTemplatesFolder) {
    CountingFileManager files;
    files.folders[formerTemplates] = {"Eski.md"};
    const icu::IcuCollator collator("");
    KeptTemplatesListing kept(files, collator, {templates, formerTemplates});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kept.contentsOfDirectory(templates), std::nullopt);
        EXPECT_EQ(kept.contentsOfDirectory(formerTemplates), Names{"Eski.md"});
    }
    EXPECT_EQ(files.listings[templates], 1);
    EXPECT_EQ(files.listings[formerTemplates], 1);

    files.folders[templates] = {"Yeni.md"};
    kept.forget();
    EXPECT_EQ(kept.contentsOfDirectory(templates), Names{"Yeni.md"});
    EXPECT_EQ(kept.contentsOfDirectory(formerTemplates), Names{"Eski.md"});
    EXPECT_EQ(files.listings[formerTemplates], 2);
}

// What the menus offer through the kept listing is what they offer from the folder itself: the
// hidden names dropped, the Finder's order, the 30 names that sort first.
TEST(KeptTemplatesListingTest, TheMenusOfferTheSameNamesThroughItAsFromTheFolder) {
    Names many;
    for (int i = 40; i > 0; --i) many.push_back("Şablon " + std::to_string(i) + ".txt");
    many.insert(many.begin() + 7, {".DS_Store", ".gizli.md", "çizim.svg", "Çizelge.ods", "abc"});
    const icu::IcuCollator collator("tr");
    for (const Names& folder : {Names{}, Names{".gitkeep"}, Names{"b", "a", "B"}, many}) {
        CountingFileManager files;
        files.folders[templates] = folder;
        KeptTemplatesListing kept(files, collator, {templates});
        const auto listing = kept.contentsOfDirectory(templates);
        ASSERT_TRUE(listing);
        EXPECT_EQ(*listing, templateNamesOf(folder, collator));
        EXPECT_EQ(templateNamesOf(*listing, collator), *listing) << "the menus keep the kept names as they are";
    }
}

// The watch forgets the listing as soon as GIO reports a change, before anything else runs on the
// main context, and tells the file manager once for all the changes of one turn of the main loop.
TEST(KeptTemplatesListingTest, TheWatchForgetsTheListingAtOnceAndThenTellsTheFileManagerOnce) {
    const TemporaryFolder home;
    const auto folder = home.path() / "Templates";
    std::filesystem::create_directories(folder);
    std::ofstream{folder / "Not.md"};
    const module_common::NoMounts mounts;
    const module_common::ModuleFileManager disk(mounts);
    const icu::IcuCollator collator("");
    KeptTemplatesListing kept(disk, collator, {folder.string()});
    std::vector<std::string> heard;
    const TemplatesWatch watch(
        {folder.string()},
        [&] {
            kept.forget();
            heard.push_back("forget");
        },
        [&] {
            heard.push_back("changed");
            heard.push_back(kept.contentsOfDirectory(folder.string())->back());
        });
    EXPECT_EQ(kept.contentsOfDirectory(folder.string()), Names{"Not.md"});

    std::ofstream{folder / "Sunum.key"};
    std::filesystem::rename(folder / "Not.md", folder / "Rapor.md");
    // Both changes reach the main context before it turns again, however busy the machine is.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(runMainContextUntil([&] { return !heard.empty() && heard.back() != "forget"; }));
    runMainContextFor(std::chrono::milliseconds(200));
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front(), "forget");
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "changed"), 1) << "one call for the changes of one turn";
    EXPECT_EQ(heard.back(), "Sunum.key");
    EXPECT_EQ(kept.contentsOfDirectory(folder.string()), (Names{"Rapor.md", "Sunum.key"}));
}

}  // namespace
}  // namespace orv::test
