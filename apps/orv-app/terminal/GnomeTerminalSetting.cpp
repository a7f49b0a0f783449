/*
 * Reads one string key from GSettings, checking the schema, the key and its type before a settings
 * object is made; a failed check gives nothing.
 */
#include "apps/orv-app/terminal/GnomeTerminalSetting.h"

#include <memory>

#include "platform/linux/GObjectPtr.h"

namespace orv::app {

std::optional<std::string> gnomeTerminalSetting(GSettingsSchemaSource* source, GSettingsBackend* backend) {
    constexpr const char* schemaId = "org.gnome.desktop.default-applications.terminal";
    constexpr const char* key = "exec";
    // Null when no schema is installed anywhere.
    if (source == nullptr) source = g_settings_schema_source_get_default();
    if (source == nullptr) return std::nullopt;
    // TRUE searches the parent sources too.
    const std::unique_ptr<GSettingsSchema, decltype(&g_settings_schema_unref)> schema(
        g_settings_schema_source_lookup(source, schemaId, TRUE), &g_settings_schema_unref);
    // A missing key, or one of another type, would end the process as a missing schema does.
    if (!schema || !g_settings_schema_has_key(schema.get(), key)) return std::nullopt;
    const std::unique_ptr<GSettingsSchemaKey, decltype(&g_settings_schema_key_unref)> schemaKey(
        g_settings_schema_get_key(schema.get(), key), &g_settings_schema_key_unref);
    if (!g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey.get()), G_VARIANT_TYPE_STRING))
        return std::nullopt;

    // Made from the schema just found, not looked up again by id, so a caller's own source counts;
    // the null path means the schema's own.
    const linux_platform::GObjectPtr<GSettings> settings(g_settings_new_full(schema.get(), backend, nullptr));
    const linux_platform::GCharPtr value(g_settings_get_string(settings.get(), key));
    // An empty value names no terminal, so chooseTerminal goes on to x-terminal-emulator, as it
    // does for a missing schema.
    if (*value.get() == '\0') return std::nullopt;
    return std::string(value.get());
}

}  // namespace orv::app
