// The one object type a module of a GLib file manager (GNOME Files, Nemo, Caja, Thunar; Dolphin's
// plugin is a Qt object of its own) adds to its file manager: a menu provider that holds the module's
// extension. GNOME Files, Nemo and Caja make one provider when they load the module; Thunar makes one
// when it asks for menus, drops it when it has not asked for a while and makes another when it asks
// again, so there the providers share one extension, kept for the module's life
// (`Library::dropsIdleProviders`). Each is called on the file manager's main thread. Nothing thrown
// inside the extension may leave through the file manager's C frames: a request that fails offers
// nothing, as the extension absorbs its own failures, and a provider whose extension could not be made
// offers nothing at all.
#pragma once

#include <functional>
#include <memory>
#include <new>
#include <utility>

#include <gio/gio.h>

#include "hosts/module-common/Caught.h"
#include "hosts/module-common/ModuleExtension.h"
#include "hosts/module-common/ModuleFile.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::module_common {

// Whether the file manager drops its idle providers and makes new ones (`static constexpr bool
// dropsIdleProviders = true;` in its library's description); the others keep theirs.
template <class Library>
concept dropsIdleProviders = Library::dropsIdleProviders;

template <class Library>
class MenuProvider {
public:
    using Extension = ModuleExtension<Library>;

    // Registers the provider type as `typeName` in `module`, implementing `menuProviderInterface`,
    // which `initInterface` fills in. Called from the module's initialize entry point.
    static void registerType(GTypeModule* module, const char* typeName, GType menuProviderInterface,
                             GInterfaceInitFunc initInterface) {
        registerType(module, &g_type_module_register_type, &g_type_module_add_interface, typeName,
                     menuProviderInterface, initInterface);
    }
    // The same through the file manager's own calls for its modules' types (Thunar's plugin), which
    // take what GLib's type module calls take.
    template <class Module>
    static void registerType(Module* module,
                             GType (*registerIn)(Module*, GType, const gchar*, const GTypeInfo*, GTypeFlags),
                             void (*addInterfaceIn)(Module*, GType, GType, const GInterfaceInfo*), const char* typeName,
                             GType menuProviderInterface, GInterfaceInitFunc initInterface) {
        const GTypeInfo info{
            sizeof(Class), nullptr, nullptr, &initClass, nullptr, nullptr, sizeof(Instance), 0, &initInstance, nullptr,
        };
        type_ = registerIn(module, G_TYPE_OBJECT, typeName, &info, static_cast<GTypeFlags>(0));
        const GInterfaceInfo menuProvider{initInterface, nullptr, nullptr};
        addInterfaceIn(module, type_, menuProviderInterface, &menuProvider);
    }
    // The module's shutdown entry point: the extension its providers shared goes (the providers that
    // are left offer nothing more).
    static void shutdown() {
        if (moduleExtension_ == nullptr) return;
        delete moduleExtension_;
        moduleExtension_ = nullptr;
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
            logCaught("a menu");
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
            if constexpr (dropsIdleProviders<Library>) {
                // Such a file manager asks for menus again and again whatever changed, so it has no
                // signal to be told of a change.
                if (moduleExtension_ == nullptr)
                    moduleExtension_ = new std::shared_ptr<Extension>(makeExtension([] {}));
                self->extension = *moduleExtension_;
            } else {
                // The provider owns the extension, so the extension never outlives it.
                self->extension = makeExtension([instance] { Library::emitItemsUpdated(instance); });
            }
        } catch (...) {
            logCaught("the extension");
            self->extension.reset();
        }
    }

    static std::shared_ptr<Extension> makeExtension(std::function<void()> itemsChanged) {
        // The file manager's own session-bus connection, already open for its application. Without
        // one there is no bus for the extension either: it is never connected to on its own.
        linux_platform::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        ModuleOptions options;
        options.bus = bus.get();
        options.modulePath = loadedModulePath();
        options.itemsChanged = std::move(itemsChanged);
        return Extension::make(options);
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
    // The extension the providers share where the file manager drops them, or null. Never destroyed
    // as the process exits: the file manager's bus and main loop may be gone by then.
    static inline std::shared_ptr<Extension>* moduleExtension_ = nullptr;
};

}  // namespace orv::module_common
