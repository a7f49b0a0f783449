// The module GNOME Files loads: its three entry points, and the one object type it adds, a menu
// provider that holds the extension. GNOME Files makes one provider when it loads the module and
// calls it on its main thread. Nothing thrown inside the extension may leave through GNOME Files'
// C frames: an entry point that fails offers nothing, as the extension absorbs its own failures.
#include <memory>
#include <new>

#include <gio/gio.h>
#include "hosts/nautilus/NautilusApi.h"

#include "platform/linux/GObjectPtr.h"
#include "hosts/nautilus/ModuleFile.h"
#include "hosts/nautilus/NautilusExtension.h"

namespace {

using orv::nautilus::NautilusExtension;

struct OrvMenuProvider {
    GObject parent;
    // Constructed in place when the instance is made, destroyed when it is finalized (GLib only
    // zeroes an instance's memory); empty when the extension could not be made.
    std::shared_ptr<NautilusExtension> extension;
};

struct OrvMenuProviderClass {
    GObjectClass parent;
};

GType providerType = 0;
GObjectClass* parentClass = nullptr;

// The provider's extension's items, or none when it has no extension or building them fails.
template <typename Items>
GList* itemsOf(NautilusMenuProvider* provider, Items items) {
    auto* self = reinterpret_cast<OrvMenuProvider*>(provider);
    if (!self->extension) return nullptr;
    try {
        return items(*self->extension);
    } catch (...) {
        return nullptr;
    }
}

GList* getFileItems(NautilusMenuProvider* provider, GList* files) {
    return itemsOf(provider, [files](NautilusExtension& extension) { return extension.fileItems(files); });
}

GList* getBackgroundItems(NautilusMenuProvider* provider, NautilusFileInfo* folder) {
    return itemsOf(provider, [folder](NautilusExtension& extension) { return extension.backgroundItems(folder); });
}

void initMenuProvider(gpointer iface, gpointer) {
    auto* menuProvider = static_cast<NautilusMenuProviderInterface*>(iface);
    menuProvider->get_file_items = &getFileItems;
    menuProvider->get_background_items = &getBackgroundItems;
}

void initInstance(GTypeInstance* instance, gpointer) {
    auto* self = reinterpret_cast<OrvMenuProvider*>(instance);
    new (&self->extension) std::shared_ptr<NautilusExtension>();
    try {
        // The file manager's own session-bus connection, already open for its application. Without
        // one there is no bus for the extension either: it is never connected to on its own.
        orv::linux_platform::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        orv::nautilus::NautilusExtensionOptions options;
        options.bus = bus.get();
        options.modulePath = orv::nautilus::loadedModulePath();
        // The provider owns the extension, so the extension never outlives it.
        auto* provider = NAUTILUS_MENU_PROVIDER(instance);
        options.itemsChanged = [provider] { nautilus_menu_provider_emit_items_updated_signal(provider); };
        self->extension = NautilusExtension::make(options);
    } catch (...) {
        self->extension.reset();
    }
}

void finalize(GObject* object) {
    auto* self = reinterpret_cast<OrvMenuProvider*>(object);
    self->extension.~shared_ptr();
    parentClass->finalize(object);
}

void initClass(gpointer klass, gpointer) {
    parentClass = static_cast<GObjectClass*>(g_type_class_peek_parent(klass));
    static_cast<GObjectClass*>(klass)->finalize = &finalize;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void nautilus_module_initialize(GTypeModule* module) {
    const GTypeInfo info{
        sizeof(OrvMenuProviderClass), nullptr, nullptr, &initClass, nullptr, nullptr, sizeof(OrvMenuProvider), 0,
        &initInstance, nullptr,
    };
    providerType = g_type_module_register_type(module, G_TYPE_OBJECT, "OrvFinderExtensionMenuProvider", &info,
                                               static_cast<GTypeFlags>(0));
    const GInterfaceInfo menuProvider{&initMenuProvider, nullptr, nullptr};
    g_type_module_add_interface(module, providerType, NAUTILUS_TYPE_MENU_PROVIDER, &menuProvider);
}

__attribute__((visibility("default"))) void nautilus_module_shutdown(void) {}

__attribute__((visibility("default"))) void nautilus_module_list_types(const GType** types, int* count) {
    *types = &providerType;
    *count = 1;
}

}  // extern "C"
