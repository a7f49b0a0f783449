// The one object type a module adds to its file manager: a menu provider that holds the module's
// extension. The file manager makes one provider when it loads the module and calls it on its main
// thread. Nothing thrown inside the extension may leave through the file manager's C frames: a request
// that fails offers nothing, as the extension absorbs its own failures, and a provider whose extension
// could not be made offers nothing at all.
#pragma once

#include <memory>
#include <new>

#include <gio/gio.h>

#include "hosts/module-common/ModuleExtension.h"
#include "hosts/module-common/ModuleFile.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::module_common {

template <class Library>
class MenuProvider {
public:
    using Extension = ModuleExtension<Library>;

    // Registers the provider type as `typeName` in `module`, implementing `menuProviderInterface`,
    // which `initInterface` fills in. Called from the module's initialize entry point.
    static void registerType(GTypeModule* module, const char* typeName, GType menuProviderInterface,
                             GInterfaceInitFunc initInterface) {
        const GTypeInfo info{
            sizeof(Class), nullptr, nullptr, &initClass, nullptr, nullptr, sizeof(Instance), 0, &initInstance, nullptr,
        };
        type_ = g_type_module_register_type(module, G_TYPE_OBJECT, typeName, &info, static_cast<GTypeFlags>(0));
        const GInterfaceInfo menuProvider{initInterface, nullptr, nullptr};
        g_type_module_add_interface(module, type_, menuProviderInterface, &menuProvider);
    }
    // The module's types, for its list_types entry point: the provider type alone.
    static const GType* types() { return &type_; }

    // What `items` gives for the provider's extension, or none when it has no extension or the
    // building fails.
    template <typename Items>
    static GList* itemsOf(gpointer provider, Items items) {
        auto* self = static_cast<Instance*>(provider);
        if (!self->extension) return nullptr;
        try {
            return items(*self->extension);
        } catch (...) {
            return nullptr;
        }
    }

private:
    struct Instance {
        GObject parent;
        // Constructed in place when the instance is made, destroyed when it is finalized (GLib only
        // zeroes an instance's memory); empty when the extension could not be made.
        std::shared_ptr<Extension> extension;
    };
    struct Class {
        GObjectClass parent;
    };

    static void initInstance(GTypeInstance* instance, gpointer) {
        auto* self = reinterpret_cast<Instance*>(instance);
        new (&self->extension) std::shared_ptr<Extension>();
        try {
            // The file manager's own session-bus connection, already open for its application. Without
            // one there is no bus for the extension either: it is never connected to on its own.
            linux_platform::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
            ModuleOptions options;
            options.bus = bus.get();
            options.modulePath = loadedModulePath();
            // The provider owns the extension, so the extension never outlives it.
            options.itemsChanged = [instance] { Library::emitItemsUpdated(instance); };
            self->extension = Extension::make(options);
        } catch (...) {
            self->extension.reset();
        }
    }

    static void finalize(GObject* object) {
        auto* self = reinterpret_cast<Instance*>(object);
        self->extension.~shared_ptr();
        parentClass_->finalize(object);
    }

    static void initClass(gpointer klass, gpointer) {
        parentClass_ = static_cast<GObjectClass*>(g_type_class_peek_parent(klass));
        static_cast<GObjectClass*>(klass)->finalize = &finalize;
    }

    static inline GType type_ = 0;
    static inline GObjectClass* parentClass_ = nullptr;
};

}  // namespace orv::module_common
