// The extension object with its host: which folders it asks the host to serve, and the toolbar item.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "extension/FinderSync.h"
#include "platform/fake/FakePlatform.h"

namespace orv {
namespace {

using fake::FakePlatform;
using fake::FakeVolume;
using ::testing::UnorderedElementsAreArray;

FileURL directory(const std::string& path) { return FileURL::fileURLWithPath(path, true); }

// Reduces a registration to its paths, so that the tests can compare plain text.
std::vector<std::string> registeredPaths(const fake::DirectoriesRegistered& registration) {
    std::vector<std::string> paths;
    for (const auto& url : registration.urls) paths.push_back(url.path());
    return paths;
}

// volumes has two ways of being empty: nullopt is a platform that gives no list, an empty vector
// is a list without entries. Both must still lead to "/" being registered.
struct VolumeCase {
    const char* name;
    std::optional<std::vector<FakeVolume>> volumes;
    std::vector<std::string> registered;
};
void PrintTo(const VolumeCase& test, std::ostream* out) { *out << test.name; }

class MonitoredDirectories : public ::testing::TestWithParam<VolumeCase> {};

// The volumes are set before init, because init reads them and registers the folders straight
// away; no mount is needed for the first registration.
TEST_P(MonitoredDirectories, InitRegistersRootAndVisibleVolumesOnce) {
    FakePlatform fake;
    fake.setVolumes(GetParam().volumes);
    auto extension = FinderSync::init(fake.platform());

    auto registrations = fake.registrations();
    ASSERT_EQ(registrations.size(), 1u);
    // The order is free but repeats are not, since each expected path matches one registered path.
    // With "/" among the volumes, as in rootAndTwoVolumes, it may still appear only once.
    EXPECT_THAT(registeredPaths(registrations[0]), UnorderedElementsAreArray(GetParam().registered));
    EXPECT_EQ(registrations[0].urls.size(), GetParam().registered.size());
}

// The second value of a volume marks it as hidden: "/System/Volumes/VM" has it set and is absent
// from the expected paths.
INSTANTIATE_TEST_SUITE_P(Volumes, MonitoredDirectories,
                         ::testing::Values(VolumeCase{"onlyRoot", std::vector<FakeVolume>{{directory("/")}}, {"/"}},
                                           VolumeCase{"noList", std::nullopt, {"/"}},
                                           VolumeCase{"emptyList", std::vector<FakeVolume>{}, {"/"}},
                                           VolumeCase{"rootAndTwoVolumes",
                                                      std::vector<FakeVolume>{{directory("/")},
                                                                              {directory("/Volumes/Backup")},
                                                                              {directory("/Volumes/USB")}},
                                                      {"/", "/Volumes/Backup", "/Volumes/USB"}},
                                           VolumeCase{"hiddenSkipped",
                                                      std::vector<FakeVolume>{{directory("/")},
                                                                              {directory("/System/Volumes/VM"), true},
                                                                              {directory("/Volumes/USB")}},
                                                      {"/", "/Volumes/USB"}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Five registrations are expected, one from init and one for each of the four notifications. Each
// carries the full set and not just the change, so the last one stands for the present state.
TEST(MonitoredDirectoriesRefresh, EachMountOrUnmountRegistersTheWholeSetAnew) {
    FakePlatform fake;
    auto extension = FinderSync::init(fake.platform());

    fake.mount({directory("/Volumes/USB")});
    // A hidden volume also sets off a registration, but its path stays out: the set is the same as
    // after the USB volume was mounted.
    fake.mount({directory("/Volumes/Secret"), true});
    fake.unmount("/Volumes/USB");
    fake.postWorkspaceNotification(WorkspaceNotification::didMount);  // nothing changed

    auto registrations = fake.registrations();
    ASSERT_EQ(registrations.size(), 5u);
    EXPECT_THAT(registeredPaths(registrations[1]), UnorderedElementsAreArray({"/", "/Volumes/USB"}));
    EXPECT_THAT(registeredPaths(registrations[2]), UnorderedElementsAreArray({"/", "/Volumes/USB"}));
    EXPECT_THAT(registeredPaths(registrations[3]), UnorderedElementsAreArray({"/"}));
    // Even when nothing has changed the set is registered again; the extension does not compare it
    // with the previous one.
    EXPECT_EQ(registrations[4], registrations[3]);
}

// The one registration left is init's own. Destroying the extension must end its subscriptions, or
// a later mount would call into an object that is gone.
TEST(MonitoredDirectoriesRefresh, ADestroyedExtensionIsNoLongerCalled) {
    FakePlatform fake;
    auto extension = FinderSync::init(fake.platform());
    extension.reset();

    fake.mount({directory("/Volumes/USB")});
    fake.unmount("/Volumes/USB");

    EXPECT_EQ(fake.registrations().size(), 1u);
}

// Two registrations come from the two init calls and one from the second object at the mount,
// which makes three. Four would mean that the first still listens, two that its end had silenced
// the second as well.
TEST(MonitoredDirectoriesRefresh, TwoExtensionObjectsRefreshEachOnTheirOwn) {
    FakePlatform fake;
    auto first = FinderSync::init(fake.platform());
    auto second = FinderSync::init(fake.platform());
    first.reset();

    fake.mount({directory("/Volumes/USB")});

    EXPECT_EQ(fake.registrations().size(), 3u);
}

// The host shows these as they are, so they are held to the letter; a function that returns a
// constant needs no second call to show it gives the same text again.
TEST(ToolbarItem, NameAndToolTipAreTheSystemsOwnTexts) {
    FakePlatform fake;
    auto extension = FinderSync::init(fake.platform());
    EXPECT_EQ(extension->toolbarItemName(), "Orv");
    EXPECT_EQ(extension->toolbarItemToolTip(), "Yeni dosya, terminal ve yol kopyalama");
}

TEST(ToolbarItem, ImageIsTheSymbolWithItsDescriptionOrElseEmpty) {
    FakePlatform fake;
    auto extension = FinderSync::init(fake.platform());
    EXPECT_EQ(extension->toolbarItemImage(), (Image{"plus.rectangle.on.folder", "Orv"}));

    // The symbol goes away while the extension lives on, so the image has to be looked up at each
    // call and not kept from the first.
    fake.removeSymbol("plus.rectangle.on.folder");
    EXPECT_TRUE(extension->toolbarItemImage().isEmpty());
}

}  // namespace
}  // namespace orv
