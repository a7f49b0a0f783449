// The general pasteboard inside GNOME Files: the clipboard of the file manager's display, through
// GTK 4, so that pasting into any application of the session gives the text.
#pragma once

#include <string>

#include <glib.h>

#include "platform/Pasteboard.h"

namespace orv::nautilus {

// On GTK's thread (GNOME Files' main thread) only. Without a display (no GTK in the process, or GTK
// not yet opened one) it does nothing.
class GdkPasteboard final : public Pasteboard {
public:
    GdkPasteboard() = default;
    ~GdkPasteboard() override;
    GdkPasteboard(const GdkPasteboard&) = delete;
    GdkPasteboard& operator=(const GdkPasteboard&) = delete;

    // Empties the clipboard on the main loop's next turn, unless a text is stored first. GTK 4 on X11
    // can leave a request for the clipboard unanswered for good when the clipboard is claimed twice
    // in one turn (an empty claim, then the text's: a paste waits for ever); storing a text replaces
    // the whole content anyway.
    void clearContents() override;
    // The display's clipboard offers `text` as UTF-8 plain text for as long as the file manager runs,
    // or until something else takes the clipboard.
    void setString(const std::string& text) override;

private:
    guint pendingClear_ = 0;  // the idle source that empties the clipboard, or 0
};

}  // namespace orv::nautilus
