#include "hosts/nautilus/GdkPasteboard.h"

#include <gdk/gdk.h>

#include "platform/linux/GObjectPtr.h"

namespace orv::nautilus {

namespace {
// What GTK 4 readers ask for, and what GTK offers to X11 readers as UTF8_STRING.
constexpr const char* textType = "text/plain;charset=utf-8";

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
    GdkClipboard* clipboard = displayClipboard();
    if (clipboard == nullptr) return;
    // The text as UTF-8 bytes, which GTK writes to a reader as they are, asynchronously, and closes
    // the reader's stream asynchronously. A string value (gdk_clipboard_set_text) goes through GTK
    // 4.8's string serializer instead, whose converting stream is closed synchronously on the main
    // thread as it is dropped: past what one X11 reply holds (256 KiB), that close waits for the rest
    // to reach the reader, which only the main loop it blocks could send, and the file manager hangs
    // for good.
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    linux_platform::GObjectPtr<GdkContentProvider> content(gdk_content_provider_new_for_bytes(textType, bytes));
    g_bytes_unref(bytes);
    gdk_clipboard_set_content(clipboard, content.get());
}

}  // namespace orv::nautilus
