// The question of a name that is taken: which file, both sides' sizes and dates, and the answers
// "Değiştir" ("Birleştir" for two folders), "Atla", "İkisini de tut", with "Tümüne uygula". Closing
// it, Escape and its "İptal" stop the whole operation: a question the person leaves unanswered is
// not a choice Orv makes for them, and a cancel loses nothing (every source stays whole).
#pragma once

#include <functional>
#include <optional>

#include <gtk/gtk.h>

#include "apps/orv-app/transfer/Transfer.h"

namespace orv::app {

// On the main thread only, once GTK is initialised.
class ConflictDialog {
public:
    // `answered` is called once: with the person's answer, or with none for a cancel.
    ConflictDialog(TransferOperation operation, const ConflictQuestion& question, GtkWindow* parent,
                   std::function<void(std::optional<Conflict>)> answered);
    ~ConflictDialog();
    ConflictDialog(const ConflictDialog&) = delete;
    ConflictDialog& operator=(const ConflictDialog&) = delete;

    void present();

private:
    void addAnswer(GtkWidget* row, const char* mnemonic, ConflictChoice choice);
    void finish(std::optional<Conflict> answer);
    static gboolean onCloseRequest(GtkWindow* window, gpointer self);

    std::function<void(std::optional<Conflict>)> answered_;
    GtkWindow* window_ = nullptr;
    bool merge_ = false;
    GtkCheckButton* applyToAll_ = nullptr;
    GtkWidget* keepBoth_ = nullptr;
};

}  // namespace orv::app
