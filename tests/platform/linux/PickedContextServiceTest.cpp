// A host's answer to the main application's question about a cut or a paste, on a private bus: the
// context of the post it names, once, to the owner of the main application's name only.
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "platform/linux/PickedContextService.h"
#include "tests/platform/linux/GLibTestSupport.h"
#include "tests/platform/linux/PrivateSessionBus.h"

namespace orv::linux_platform {
namespace {

using test::runMainContextUntil;

// The host's answer: the context, or the D-Bus error's name.
using Answer = std::variant<PickedContext, std::string>;

class PickedContextServiceTest : public testing::Test {
protected:
    // `orv` plays the main application, the owner of its name; it gives the name back before the bus
    // goes, which ends whatever process still owns it.
    PickedContextServiceTest() { callDaemon("RequestName", g_variant_new("(su)", "app.orv.mac", 4u)); }
    ~PickedContextServiceTest() override { callDaemon("ReleaseName", g_variant_new("(s)", "app.orv.mac")); }

    void callDaemon(const char* method, GVariant* arguments) {
        GVariant* reply = g_dbus_connection_call_sync(orv.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", method, arguments, G_VARIANT_TYPE("(u)"),
                                                      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        ASSERT_NE(reply, nullptr);
        g_variant_unref(reply);
    }

    // Asks the host from `caller` about the post `serial`, running the host's main context meanwhile.
    Answer ask(GDBusConnection* caller, std::uint32_t serial) {
        struct Reply {
            bool done = false;
            Answer answer;
        } reply;
        g_dbus_connection_call(
            caller, g_dbus_connection_get_unique_name(hostBus.get()), hostObjectPath, hostInterface, pickedContextMethod,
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
                    gboolean hasTargeted = FALSE;
                    const gchar* targeted = nullptr;
                    GVariantIter* selected = nullptr;
                    g_variant_get(value, "(b&sas)", &hasTargeted, &targeted, &selected);
                    PickedContext context;
                    if (hasTargeted) context.targeted = targeted;
                    for (const gchar* path = nullptr; g_variant_iter_next(selected, "&s", &path);) context.selected.emplace_back(path);
                    g_variant_iter_free(selected);
                    g_variant_unref(value);
                    r->answer = context;
                }
                r->done = true;
            },
            &reply);
        EXPECT_TRUE(runMainContextUntil([&] { return reply.done; }));
        return reply.answer;
    }

    test::PrivateSessionBus bus;
    GObjectPtr<GDBusConnection> hostBus = bus.connect();
    GObjectPtr<GDBusConnection> orv = bus.connect();
    GObjectPtr<GDBusConnection> stranger = bus.connect();
    PickedContexts contexts;
    PickedContextService service{hostBus.get(), contexts};
};

TEST_F(PickedContextServiceTest, AnswersEachPostOnceAndOnlyToTheMainApplication) {
    ASSERT_TRUE(service.isExported());
    contexts.keep(5, FileURL::fileURLWithPath("/home/ayse/Belgeler", true),
                  {FileURL::fileURLWithPath("/home/ayse/Belgeler/a.txt", false)});
    contexts.keep(6, std::nullopt, {FileURL::fileURLWithPath("/home/ayse/caf\xe9", false)});

    EXPECT_EQ(ask(stranger.get(), 5), Answer("org.freedesktop.DBus.Error.AccessDenied"));
    EXPECT_EQ(ask(orv.get(), 5), Answer(PickedContext{"/home/ayse/Belgeler", {"/home/ayse/Belgeler/a.txt"}}))
        << "a refused question takes nothing away";
    EXPECT_EQ(ask(orv.get(), 5), Answer(unknownPostError)) << "asked for already";
    EXPECT_EQ(ask(orv.get(), 4), Answer(unknownPostError));
    EXPECT_EQ(ask(orv.get(), 6), Answer(notTextError));
    EXPECT_EQ(service.answered(), 5u);
}

TEST_F(PickedContextServiceTest, ASecondServiceOnTheConnectionIsNotExported) {
    PickedContexts others;
    const PickedContextService second(hostBus.get(), others);
    EXPECT_FALSE(second.isExported());
    EXPECT_FALSE(PickedContextService(nullptr, others).isExported());
}

}  // namespace
}  // namespace orv::linux_platform
