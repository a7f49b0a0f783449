// GNOME's default terminal, read without the risk that GSettings carries: g_settings_new ends the
// process when its schema is not installed, so the schema is looked up first.
#pragma once

#include <optional>
#include <string>

#include <gio/gio.h>

namespace orv::app {

// The `exec` key of org.gnome.desktop.default-applications.terminal, when `source` (and its parents)
// has that schema with that key and the value is not empty; otherwise nothing. Null `source` and
// `backend` are GSettings' defaults: the installed schemas and the desktop's own settings.
std::optional<std::string> gnomeTerminalSetting(GSettingsSchemaSource* source = nullptr,
                                                GSettingsBackend* backend = nullptr);

}  // namespace orv::app
