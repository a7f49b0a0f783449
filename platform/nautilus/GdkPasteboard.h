// The general pasteboard inside GNOME Files: the clipboard of the file manager's display, through
// GTK 4, so that pasting into any application of the session gives the text.
#pragma once

#include <string>

#include "platform/Pasteboard.h"

namespace orv::nautilus {

// On GTK's thread (GNOME Files' main thread) only. Without a display (no GTK in the process, or GTK
// not yet opened one) it does nothing.
class GdkPasteboard final : public Pasteboard {
public:
    void clearContents() override;
    // The display's clipboard offers `text` as UTF-8 plain text for as long as the file manager runs,
    // or until something else takes the clipboard.
    void setString(const std::string& text) override;
};

}  // namespace orv::nautilus
