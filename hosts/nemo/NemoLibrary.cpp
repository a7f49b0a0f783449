/*
 * Works out which commands Nemo's own menus already show, from Nemo's settings. The constructor
 * opens the settings once, if their schema is installed; each later query reads the current values
 * through them, or falls back to fixed defaults.
 */
#include "hosts/nemo/NemoLibrary.h"

namespace orv::nemo {

namespace {
constexpr const char* menuConfigSchema = "org.nemo.preferences.menu-config";
}

NemoLibrary::NemoLibrary() {
    // g_settings_new aborts the process for a schema that is not installed: it is looked up first.
    GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        schemas != nullptr ? g_settings_schema_source_lookup(schemas, menuConfigSchema, TRUE) : nullptr;
    if (schema == nullptr) return;
    // The lookup only proves that the schema exists; g_settings_new finds it again by its id.
    g_settings_schema_unref(schema);
    menuConfig_.reset(g_settings_new(menuConfigSchema));
}

bool NemoLibrary::shows(const char* key, bool byDefault) const {
    return menuConfig_ ? g_settings_get_boolean(menuConfig_.get(), key) != FALSE : byDefault;
}

// Without settings, a selection gives just cut and a background just paste; other kinds give an
// empty list.
std::vector<CommandTag> NemoLibrary::hostsOwnCommands(MenuKind kind) const {
    std::vector<CommandTag> own;
    if (kind == menu_kind::contextualMenuForItems) {
        if (shows("selection-menu-cut", true)) own.push_back(command_tag::cut);
        if (shows("selection-menu-move-to", false)) own.push_back(command_tag::moveTo);
        if (shows("selection-menu-copy-to", false)) own.push_back(command_tag::copyTo);
    } else if (kind == menu_kind::contextualMenuForContainer) {
        if (shows("background-menu-paste", true)) own.push_back(command_tag::paste);
    }
    return own;
}

}  // namespace orv::nemo
