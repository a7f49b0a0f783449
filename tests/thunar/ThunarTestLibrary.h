// libthunarx-3 as the GTK 3 modules' shared test (tests/module-common/Gtk3ModuleTest.cpp) calls it,
// what Thunar's module shows, and the provider plugin Thunar hands a module when it loads it.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

extern "C" {
#include <thunarx/thunarx.h>
}

#include <string>
#include <vector>

namespace orv::test {

struct TestLibrary {
    using FileInfo = ThunarxFileInfo;
    using FileInfoInterface = ThunarxFileInfoIface;
    using Provider = ThunarxMenuProvider;
    using TypeModule = ThunarxProviderPlugin;  // what the module's initialize takes
    static constexpr const char* entryPointPrefix = "thunar_extension_";
    // Thunar asks for its menus again on every right-click: it has no signal to be told of a change.
    static constexpr bool emitsItemsUpdated = false;

    static GType fileInfoType() { return THUNARX_TYPE_FILE_INFO; }
    static GType providerInterface() { return THUNARX_TYPE_MENU_PROVIDER; }
    // The provider's own calls: the library's wrappers refuse a request without a window, which the
    // test has no display for (the module does not read the window).
    static GList* backgroundItems(Provider* provider, FileInfo* folder) {
        return THUNARX_MENU_PROVIDER_GET_IFACE(provider)->get_folder_menu_items(provider, nullptr, folder);
    }
    static GList* fileItems(Provider* provider, GList* files) {
        return THUNARX_MENU_PROVIDER_GET_IFACE(provider)->get_file_menu_items(provider, nullptr, files);
    }
    static GList* menuItems(GObject* menu) { return thunarx_menu_get_items(THUNARX_MENU(menu)); }
    static void freeItems(GList* items) { thunarx_menu_item_list_free(items); }
    static void activate(GObject* item) { thunarx_menu_item_activate(THUNARX_MENU_ITEM(item)); }

    // Thunar's own menus hold "Paste" on a background and "Cut" on a selection, and no "Move to" or
    // "Copy to".
    static std::vector<std::string> containerTitles() { return {"Yeni dosya", "Yolu kopyala", "Burada terminal aç"}; }
    static std::vector<std::string> itemsTitles() {
        return {"Şuraya taşı…", "Şuraya kopyala…", "Yolu kopyala", "Burada terminal aç"};
    }

    // Thunar loads a module through a provider plugin (its own type module); the test's type module
    // is one too, registering through GLib's type module calls, as Thunar's does.
    static inline bool residentAsked = false;
    static void initModuleClass(GObjectClass* moduleClass) {
        moduleClass->get_property = [](GObject*, guint, GValue* value, GParamSpec*) {
            g_value_set_boolean(value, residentAsked);
        };
        moduleClass->set_property = [](GObject*, guint, const GValue* value, GParamSpec*) {
            residentAsked = g_value_get_boolean(value) != FALSE;
        };
        g_object_class_override_property(moduleClass, 1, "resident");
    }
    static void addModuleInterfaces(GType moduleType) {
        const GInterfaceInfo plugin{
            [](gpointer iface, gpointer) {
                auto* calls = static_cast<ThunarxProviderPluginIface*>(iface);
                calls->get_resident = [](const ThunarxProviderPlugin*) -> gboolean { return residentAsked; };
                calls->set_resident = [](ThunarxProviderPlugin*, gboolean resident) {
                    residentAsked = resident != FALSE;
                };
                calls->register_type = [](ThunarxProviderPlugin* module, GType parent, const gchar* name,
                                          const GTypeInfo* info, GTypeFlags flags) {
                    return g_type_module_register_type(G_TYPE_MODULE(module), parent, name, info, flags);
                };
                calls->add_interface = [](ThunarxProviderPlugin* module, GType type, GType interface,
                                          const GInterfaceInfo* info) {
                    g_type_module_add_interface(G_TYPE_MODULE(module), type, interface, info);
                };
            },
            nullptr, nullptr};
        g_type_add_interface_static(moduleType, THUNARX_TYPE_PROVIDER_PLUGIN, &plugin);
    }
};

}  // namespace orv::test
