// The general pasteboard inside Dolphin: the clipboard of Dolphin's own Qt application, so that
// pasting into any application of the session gives the text.
#pragma once

#include <string>

#include <QObject>

#include "platform/Pasteboard.h"

namespace orv::dolphin {

// On Qt's GUI thread only.
class QtClipboardPasteboard final : public QObject, public Pasteboard {
public:
    // Empties the clipboard on the event loop's next turn, unless a text is stored first: one claim
    // of the display's clipboard for one copy, as the GTK modules make it.
    void clearContents() override;
    // The clipboard offers `text` as UTF-8 text for as long as Dolphin runs, or until something else
    // takes the clipboard.
    void setString(const std::string& text) override;

private:
    bool clearPending_ = false;
};

}  // namespace orv::dolphin
