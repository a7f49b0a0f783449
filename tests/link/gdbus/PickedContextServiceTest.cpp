// A host's answer to the main application's question about a cut or a paste, on a private bus: the
// context of the post it names, once, to a process that runs the main application's executable only,
// whatever name it owns.
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "link/gdbus/PickedContextService.h"
#include "platform/linux/GObjectPtr.h"
#include "tests/platform/TestSupport.h"
#include "tests/platform/linux/GLibTestSupport.h"
#include "tests/platform/linux/PrivateSessionBus.h"

namespace orv::link_gdbus {
namespace {

using linux_platform::GCharPtr;
using linux_platform::GObjectPtr;
using test::runMainContextUntil;

// The host's answer: the context, or the D-Bus error's name.
using Answer = std::variant<PickedContext, std::string>;

// A bundle at `bundle` whose executable is a link to `executable`, named in its Info.plist.
FileURL bundleRunning(const std::filesystem::path& bundle, const std::filesystem::path& executable) {
    std::filesystem::create_directories(bundle / "Contents/MacOS");
    std::ofstream(bundle / "Contents/Info.plist")
        << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleExecutable</key><string>Orv</string>"
           "<key>CFBundleIdentifier</key><string>app.orv.mac</string></dict></plist>";
    std::filesystem::create_symlink(executable, bundle / "Contents/MacOS/Orv");
    return FileURL::fileURLWithPath(bundle.string(), true);
}

class PickedContextServiceTest : public testing::Test {
protected:
    // Asks the host on `host` from `caller` about the post `serial`, running the main context meanwhile.
    Answer ask(GDBusConnection* caller, GDBusConnection* host, std::uint32_t serial) {
        struct Reply {
            bool done = false;
            Answer answer;
        } reply;
        g_dbus_connection_call(
            caller, g_dbus_connection_get_unique_name(host), hostObjectPath, hostInterface, pickedContextMethod,
            g_variant_new("(u)", serial), G_VARIANT_TYPE(pickedContextReplyType), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* r = static_cast<Reply*>(data);
                GError* error = nullptr;
                GVariant* value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
                if (value == nullptr) {
                    GCharPtr name(g_dbus_error_get_remote_error(error));
                    r->answer = std::string(name ? name.get() : error->message);
                    g_error_free(error);
                } else {
                    r->answer = readPickedContext(value);
                    g_variant_unref(value);
                }
                r->done = true;
            },
            &reply);
        EXPECT_TRUE(runMainContextUntil([&] { return reply.done; }));
        return reply.answer;
    }
    Answer ask(GDBusConnection* caller, std::uint32_t serial) { return ask(caller, hostBus.get(), serial); }

    test::TemporaryFolder folder;
    test::PrivateSessionBus bus;
    GObjectPtr<GDBusConnection> hostBus = bus.connect();
    // This process plays the main application: the host's bundle runs this test's executable.
    GObjectPtr<GDBusConnection> orv = bus.connect();
    PickedContexts contexts;
    PickedContextService service{
        hostBus.get(), contexts,
        bundleRunning(folder.path() / "Orv.app", std::filesystem::read_symlink("/proc/self/exe"))};
};

TEST_F(PickedContextServiceTest, AnswersEachPostOnceAndOnlyToTheMainApplicationsExecutable) {
    ASSERT_TRUE(service.isExported());
    contexts.keep(5, FileURL::fileURLWithPath("/home/ayse/Belgeler", true),
                  {FileURL::fileURLWithPath("/home/ayse/Belgeler/a.txt", false)});
    contexts.keep(6, std::nullopt, {FileURL::fileURLWithPath("/home/ayse/caf\xe9", false)});

    // A host whose main application is another program: this process is a stranger to it, even as
    // the owner of the main application's name.
    const auto squatter = bus.connect();
    GVariant* owned = g_dbus_connection_call_sync(
        squatter.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "app.orv.mac", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    ASSERT_NE(owned, nullptr);
    g_variant_unref(owned);
    const auto otherHost = bus.connect();
    PickedContexts otherContexts;
    otherContexts.keep(5, std::nullopt, {FileURL::fileURLWithPath("/home/ayse/gizli", false)});
    const PickedContextService other(otherHost.get(), otherContexts,
                                     bundleRunning(folder.path() / "Other.app", "/bin/true"));
    EXPECT_EQ(ask(squatter.get(), otherHost.get(), 5), Answer("org.freedesktop.DBus.Error.AccessDenied"));
    EXPECT_EQ(otherContexts.take(5), (PickedContext{std::nullopt, {"/home/ayse/gizli"}}))
        << "a refused question takes nothing away";
    // Given back before the bus goes, which would end whatever process still owns it: this one.
    GVariant* released = g_dbus_connection_call_sync(
        squatter.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", "app.orv.mac"), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    ASSERT_NE(released, nullptr);
    g_variant_unref(released);

    EXPECT_EQ(ask(orv.get(), 5), Answer(PickedContext{"/home/ayse/Belgeler", {"/home/ayse/Belgeler/a.txt"}}))
        << "the main application need not own its name";
    EXPECT_EQ(ask(orv.get(), 5), Answer(unknownPostError)) << "asked for already";
    EXPECT_EQ(ask(orv.get(), 4), Answer(unknownPostError));
    EXPECT_EQ(ask(orv.get(), 6), Answer(notTextError));
    EXPECT_EQ(service.answered(), 4u);
    EXPECT_EQ(other.answered(), 1u);
}

TEST_F(PickedContextServiceTest, ASecondServiceOnTheConnectionIsNotExported) {
    PickedContexts others;
    const PickedContextService second(hostBus.get(), others, FileURL::fileURLWithPath("/nowhere/Orv.app", true));
    EXPECT_FALSE(second.isExported());
    EXPECT_FALSE(
        PickedContextService(nullptr, others, FileURL::fileURLWithPath("/nowhere/Orv.app", true)).isExported());
}

}  // namespace
}  // namespace orv::link_gdbus
