/*
 * Builds the Turkish sentences of the copy and move windows from the operation and, for a taken
 * name, the two sides of the question. Each function is stateless and returns a fresh string, so
 * they can be called in any order. File names pass through `shown` before they enter a sentence.
 */
#include "apps/orv-app/transfer/WindowTexts.h"

#include "apps/orv-app/transfer/Messages.h"

namespace orv::app::texts {

namespace {

// Whatever is not copy gets the move wording, so a new operation would read as a move.
bool copying(TransferOperation operation) { return operation == TransferOperation::copy; }

}  // namespace

std::string chooserTitle(TransferOperation operation) { return copying(operation) ? "Şuraya kopyala" : "Şuraya taşı"; }

std::string chooserAccept(TransferOperation operation) { return copying(operation) ? "Kopyala" : "Taşı"; }

std::string progressTitle(TransferOperation operation) { return copying(operation) ? "Kopyalanıyor" : "Taşınıyor"; }

std::string progressHeading(TransferOperation operation, const std::string& destinationFolder) {
    return shown(destinationFolder) + " klasörüne " + (copying(operation) ? "kopyalanıyor" : "taşınıyor");
}

std::string conflictHeading(const ConflictQuestion& question) {
    const std::string& path = question.target.path;
    // The cut keeps the final slash: "/home/a/b.txt" gives "/home/a/", and "/b.txt" gives "/"
    // rather than an empty path.
    return shown(path.substr(0, path.find_last_of('/') + 1)) + " klasöründe " + shown(path) + " adında bir " +
           (question.target.isFolder ? "klasör" : "dosya") + " zaten var.";
}

std::string conflictExplanation(TransferOperation operation, const ConflictQuestion& question) {
    if (question.merge())
        return "Birleştirilirse klasörün içindekiler var olan klasöre konur; aynı adlı her öğe ayrıca sorulur.";
    // Two folders have returned above, so past this test both sides are files and the last
    // sentence can say "dosya".
    if (question.source.isFolder != question.target.isFolder)
        return "Bir dosya ile bir klasör birbirinin yerine konamaz: atlanabilir ya da ikisi de tutulabilir.";
    // The std::string makes + a concatenation; two literals cannot be added.
    return std::string("Değiştirilirse var olan dosyanın yerine ") + (copying(operation) ? "kopyalanan" : "taşınan") +
           " konur; eski dosya geri gelmez.";
}

std::string arrivingSide(TransferOperation operation) { return copying(operation) ? "Kopyalanan:" : "Taşınan:"; }

}  // namespace orv::app::texts
