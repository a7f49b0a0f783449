// The general pasteboard inside Nemo, Caja and Thunar: the clipboard of the file manager's display,
// through GTK 3, so that pasting into any application of the session gives the text. Only the GTK 3
// modules build it (target orv_module_gtk3); GNOME Files' module has its GTK 4 counterpart.
#pragma once

#include <string>

#include <glib.h>

#include "platform/Pasteboard.h"

namespace orv::module_common {

// On GTK's thread (the file manager's main thread) only. Without a display (no GTK in the process, or
// GTK not yet opened one) it does nothing.
class GtkClipboardPasteboard final : public Pasteboard {
public:
    GtkClipboardPasteboard() = default;
    ~GtkClipboardPasteboard() override;
    GtkClipboardPasteboard(const GtkClipboardPasteboard&) = delete;
    GtkClipboardPasteboard& operator=(const GtkClipboardPasteboard&) = delete;

    // Empties the clipboard on the main loop's next turn, unless a text is stored first: one claim of
    // the clipboard per turn, as for GTK 4, where a second claim in the same turn can leave a paste
    // waiting for good; storing a text replaces the whole content anyway.
    void clearContents() override;
    // The display's clipboard offers `text` as UTF-8 text for as long as the file manager runs, or
    // until something else takes the clipboard.
    void setString(const std::string& text) override;

private:
    guint pendingClear_ = 0;  // the idle source that empties the clipboard, or 0
};

}  // namespace orv::module_common
