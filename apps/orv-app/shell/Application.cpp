#include "apps/orv-app/shell/Application.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <utility>

#include <glib-unix.h>

#include "link/ActionDelivery.h"

namespace orv::app {

namespace {

constexpr const char* ownerKey = "orv-application";

GApplicationClass* parentClass = nullptr;

gboolean quit(gpointer application) {
    g_application_quit(G_APPLICATION(application));
    return G_SOURCE_CONTINUE;
}

}  // namespace

GType Application::applicationType() {
    // GApplication with its dbus_register step, the one moment between knowing the connection and
    // asking for the name.
    static const GType type = g_type_register_static_simple(
        G_TYPE_APPLICATION, "OrvApplication", sizeof(GApplicationClass),
        [](gpointer klass, gpointer) {
            parentClass = static_cast<GApplicationClass*>(g_type_class_peek_parent(klass));
            static_cast<GApplicationClass*>(klass)->dbus_register = &Application::onDbusRegister;
        },
        sizeof(GApplication), nullptr, static_cast<GTypeFlags>(0));
    return type;
}

Application::Application(BeforeOwningName beforeOwningName) : beforeOwningName_(std::move(beforeOwningName)) {
    const std::string id(mainAppBundleIdentifier);
    application_ = G_APPLICATION(g_object_new(applicationType(),
                                              "application-id", id.c_str(), "flags", G_APPLICATION_IS_SERVICE, nullptr));
    g_object_set_data(G_OBJECT(application_), ownerKey, this);
}

Application::~Application() { g_object_unref(application_); }

gboolean Application::onDbusRegister(GApplication* application, GDBusConnection* bus, const gchar* path, GError** error) {
    if (!parentClass->dbus_register(application, bus, path, error)) return FALSE;
    auto* self = static_cast<Application*>(g_object_get_data(G_OBJECT(application), ownerKey));
    // The bus going away ends Orv calmly, not through GDBus's exit on close.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_signal_connect_object(bus, "closed", G_CALLBACK(&quit), application, G_CONNECT_SWAPPED);
    self->beforeOwningName_(application, bus);
    return TRUE;
}

int Application::run(const std::function<void()>& onStart) {
    GError* error = nullptr;
    if (!g_application_register(application_, nullptr, &error)) {
        std::fprintf(stderr, "Orv: %s (another Orv runs, or there is no session bus)\n",
                     error != nullptr ? error->message : "cannot register");
        if (error != nullptr) g_error_free(error);
        return 1;
    }
    // Without a session bus GApplication registers all the same, as an instance of its own, where no
    // action would ever reach it.
    if (g_application_get_dbus_connection(application_) == nullptr) {
        std::fprintf(stderr, "Orv: no session bus: it would receive no action\n");
        return 1;
    }
    onStart();
    // Held for the whole run: a service with nothing held would quit.
    g_application_hold(application_);
    const guint interrupt = g_unix_signal_add(SIGINT, &quit, application_);
    const guint terminate = g_unix_signal_add(SIGTERM, &quit, application_);
    const int status = g_application_run(application_, 0, nullptr);
    g_source_remove(interrupt);
    g_source_remove(terminate);
    g_application_release(application_);
    return status;
}

}  // namespace orv::app
