/*
 * Clears the default display's clipboard or puts text on it, looking the display up afresh on each
 * call, so that one opened later is picked up without any setup.
 */
#include "platform/nautilus/GdkPasteboard.h"

#include <gdk/gdk.h>

namespace orv::nautilus {

namespace {
GdkClipboard* displayClipboard() {
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr ? gdk_display_get_clipboard(display) : nullptr;
}
}  // namespace

void GdkPasteboard::clearContents() {
    if (GdkClipboard* clipboard = displayClipboard()) gdk_clipboard_set_content(clipboard, nullptr);
}

void GdkPasteboard::setString(const std::string& text) {
    if (GdkClipboard* clipboard = displayClipboard()) gdk_clipboard_set_text(clipboard, text.c_str());
}

}  // namespace orv::nautilus
