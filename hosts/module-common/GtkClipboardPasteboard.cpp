/*
 * Sets the display's GTK 3 clipboard at once but empties it from an idle callback, whose source id
 * tells whether a clear is still waiting.
 */
#include "hosts/module-common/GtkClipboardPasteboard.h"

#include <gtk/gtk.h>

namespace orv::module_common {

namespace {
GtkClipboard* displayClipboard() {
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr ? gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD) : nullptr;
}
}  // namespace

GtkClipboardPasteboard::~GtkClipboardPasteboard() {
    // The idle callback holds a bare pointer to this object, so it must not run once the object is
    // gone.
    if (pendingClear_ != 0) g_source_remove(pendingClear_);
}

void GtkClipboardPasteboard::clearContents() {
    if (pendingClear_ != 0 || displayClipboard() == nullptr) return;
    pendingClear_ = g_idle_add(
        [](gpointer data) -> gboolean {
            // Returning G_SOURCE_REMOVE destroys the source, so its id must not stay behind for a
            // later g_source_remove.
            static_cast<GtkClipboardPasteboard*>(data)->pendingClear_ = 0;
            if (GtkClipboard* clipboard = displayClipboard()) gtk_clipboard_clear(clipboard);
            return G_SOURCE_REMOVE;
        },
        this);
}

void GtkClipboardPasteboard::setString(const std::string& text) {
    if (pendingClear_ != 0) {
        g_source_remove(pendingClear_);
        pendingClear_ = 0;
    }
    if (GtkClipboard* clipboard = displayClipboard())
        gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
}

}  // namespace orv::module_common
