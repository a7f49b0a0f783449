/*
 * Puts text on Qt's clipboard at once and defers emptying it, with one flag deciding whether a
 * queued clear still applies.
 */
#include "hosts/dolphin/QtClipboardPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace orv::dolphin {

void QtClipboardPasteboard::clearContents() {
    if (clearPending_) return;
    clearPending_ = true;
    // With this object as the context, the call goes with it.
    QTimer::singleShot(0, this, [this] {
        // A setString since the clear was queued has reset the flag; clearing now would wipe its
        // text.
        if (!clearPending_) return;
        clearPending_ = false;
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->clear();
    });
}

void QtClipboardPasteboard::setString(const std::string& text) {
    clearPending_ = false;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

}  // namespace orv::dolphin
