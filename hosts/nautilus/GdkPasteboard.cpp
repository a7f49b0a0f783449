/*
 * Writes to the default display's clipboard, setting text at once but leaving a clear to an idle
 * source. pendingClear_ is nonzero only while that source is queued, so repeated clears share one.
 * A setString that comes first cancels it, or the late clear would wipe the new text.
 */
#include "hosts/nautilus/GdkPasteboard.h"

#include <gdk/gdk.h>

namespace orv::nautilus {

namespace {
GdkClipboard* displayClipboard() {
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr ? gdk_display_get_clipboard(display) : nullptr;
}
}  // namespace

GdkPasteboard::~GdkPasteboard() {
    // The idle callback holds a raw pointer to this object.
    if (pendingClear_ != 0) g_source_remove(pendingClear_);
}

void GdkPasteboard::clearContents() {
    if (pendingClear_ != 0 || displayClipboard() == nullptr) return;
    pendingClear_ = g_idle_add(
        [](gpointer data) -> gboolean {
            // Returning G_SOURCE_REMOVE ends the source; a stale ID would block later clears.
            static_cast<GdkPasteboard*>(data)->pendingClear_ = 0;
            if (GdkClipboard* clipboard = displayClipboard()) gdk_clipboard_set_content(clipboard, nullptr);
            return G_SOURCE_REMOVE;
        },
        this);
}

void GdkPasteboard::setString(const std::string& text) {
    if (pendingClear_ != 0) {
        g_source_remove(pendingClear_);
        pendingClear_ = 0;
    }
    if (GdkClipboard* clipboard = displayClipboard()) gdk_clipboard_set_text(clipboard, text.c_str());
}

}  // namespace orv::nautilus
