/*
 * Answers a D-Bus call in two asynchronous steps. onCall() stores the call in a Question and asks
 * the daemon who owns the main application's name; onOwner() compares that owner with the caller,
 * and only then does answer() take the context. A refused caller therefore never reaches
 * contexts_. Each path ends in one reply to the invocation, and onOwner() frees the Question, even
 * after the service is destroyed.
 */
#include "platform/linux/PickedContextService.h"

#include <memory>
#include <string>

#include "link/ActionDelivery.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::linux_platform {

namespace {

constexpr const char* introspection =
    "<node><interface name='app.orv.mac.Host'><method name='PickedContext'>"
    "<arg direction='in' type='u' name='serial'/>"
    "<arg direction='out' type='b' name='hasTargeted'/><arg direction='out' type='s' name='targeted'/>"
    "<arg direction='out' type='as' name='selected'/></method></interface></node>";

constexpr const char* accessDenied = "org.freedesktop.DBus.Error.AccessDenied";

// A D-Bus string must be UTF-8, while a Linux path may hold other bytes. An empty path passes, and
// a NUL inside the path fails because the full length is given.
bool isText(const std::string& path) { return g_utf8_validate_len(path.data(), path.size(), nullptr) != FALSE; }

}  // namespace

// A question waiting for the daemon's word on who owns the main application's name.
struct PickedContextService::Question {
    // Not to be followed once the lookup is cancelled: the service may be destroyed by then.
    PickedContextService* service;
    GDBusMethodInvocation* invocation;  // answered exactly once
    std::string caller;
    std::uint32_t serial;
};

PickedContextService::PickedContextService(GDBusConnection* bus, PickedContexts& contexts) : contexts_(contexts) {
    if (bus == nullptr) return;
    bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
    cancellable_ = g_cancellable_new();
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
    static const GDBusInterfaceVTable vtable{&PickedContextService::onCall, nullptr, nullptr, {}};
    // The result is 0 when the registration fails, which isExported() reports as false. The
    // registration holds its own reference to the interface description, so the node can be
    // released below.
    registration_ = g_dbus_connection_register_object(bus_, hostObjectPath, node->interfaces[0], &vtable, this,
                                                      nullptr, nullptr);
    g_dbus_node_info_unref(node);
}

PickedContextService::~PickedContextService() {
    if (bus_ == nullptr) return;
    if (registration_ != 0) g_dbus_connection_unregister_object(bus_, registration_);
    // Cancelling makes each pending lookup finish with G_IO_ERROR_CANCELLED, so onOwner() still
    // runs for it, replies and frees the Question without touching this object.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    g_object_unref(bus_);
}

void PickedContextService::onCall(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
                                  const gchar*, GVariant* parameters, GDBusMethodInvocation* invocation,
                                  gpointer self) {
    // The interface has one method, which GDBus has checked the call against.
    auto* service = static_cast<PickedContextService*>(self);
    guint32 serial = 0;
    g_variant_get(parameters, "(u)", &serial);
    // A message has no sender on a connection without a bus daemon, so there would be no name to
    // compare.
    if (sender == nullptr)
        return service->refuse(invocation, accessDenied, "only the main application is answered");
    const std::string owned(mainAppBundleIdentifier);
    // The Question passes to onOwner(), which must free it. It copies the sender's name because
    // the reply arrives after this function has returned.
    g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetNameOwner", g_variant_new("(s)", owned.c_str()), G_VARIANT_TYPE("(s)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, service->cancellable_, &PickedContextService::onOwner,
                           new Question{service, invocation, sender, serial});
}

void PickedContextService::onOwner(GObject* bus, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Question> question(static_cast<Question*>(data));
    GError* rawError = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &rawError);
    const GErrorPtr error(rawError);
    // This test comes before any use of question->service. With no error, g_error_matches()
    // accepts the null and returns false.
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        // The service is gone; the caller still gets its answer.
        g_dbus_method_invocation_return_dbus_error(question->invocation, "app.orv.mac.Host.Error.Gone",
                                                   "the host is closing");
        return;
    }
    // Stays empty when the lookup fails, as it does when nobody owns the name, and an empty owner
    // is refused below.
    std::string owner;
    if (reply != nullptr) {
        const gchar* name = nullptr;
        // "&s" borrows the text from `reply`, so it is copied into `owner` before the reply is
        // released.
        g_variant_get(reply, "(&s)", &name);
        owner = name;
        g_variant_unref(reply);
    }
    // Both sides are unique connection names: with the owner at :1.42, a call from :1.57 is
    // refused.
    if (owner.empty() || owner != question->caller)
        return question->service->refuse(question->invocation, accessDenied,
                                         "only the owner of app.orv.mac, the main application, is answered");
    question->service->answer(question->invocation, question->serial);
}

void PickedContextService::answer(GDBusMethodInvocation* invocation, std::uint32_t serial) {
    const auto context = contexts_.take(serial);
    if (!context) return refuse(invocation, unknownPostError, "no cut or paste was posted under this serial, or it was asked for already");
    // D-Bus has no null string, so a missing folder travels as false with an empty text, for
    // example (false, "", ["/a", "/b"]).
    const std::string targeted = context->targeted.value_or(std::string());
    bool allText = isText(targeted);
    GVariantBuilder selected;
    g_variant_builder_init(&selected, G_VARIANT_TYPE("as"));
    for (const auto& path : context->selected) {
        // After the first path that is not text, nothing more is added, since a GVariant string
        // must be UTF-8. The answer is all or nothing: one bad path among three refuses the whole
        // question.
        allText = allText && isText(path);
        if (allText) g_variant_builder_add(&selected, "s", path.c_str());
    }
    if (!allText) {
        // The builder still owns the paths added so far, and no g_variant_new() will consume it on
        // this way out.
        g_variant_builder_clear(&selected);
        return refuse(invocation, notTextError, "a picked path is not UTF-8 text");
    }
    ++answered_;
    // Building the tuple consumes `selected`, and returning the value consumes the invocation, so
    // neither may be used afterwards.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(bsas)", static_cast<gboolean>(context->targeted.has_value()), targeted.c_str(), &selected));
}

// Consumes the invocation too, so callers return at once.
void PickedContextService::refuse(GDBusMethodInvocation* invocation, const char* error, const char* message) {
    ++answered_;
    g_dbus_method_invocation_return_dbus_error(invocation, error, message);
}

}  // namespace orv::linux_platform
