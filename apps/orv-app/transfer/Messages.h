// What the engine tells the person, in Turkish: why one file was not copied or moved, and the whole
// result in a sentence or two for a notification.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "apps/orv-app/files/StepFailure.h"
#include "apps/orv-app/transfer/Transfer.h"

namespace orv::app {

// The file's name as the person reads it (bytes that are not UTF-8 shown as U+FFFD), in quotes.
std::string shown(const std::string& path);

// Up to namedAtMost of `names` (each shown already), then how many more: "“a”, “b” ve 3 öğe daha".
std::string someOf(const std::vector<std::string>& names);

// "“a.txt” kopyalanamadı: izin yok." — `why` is one of the reasons below, or reasonFor's.
std::string notDoneMessage(const std::string& path, TransferOperation operation, const std::string& why);

// A moved folder whose contents all reached the destination and went from the source, but that was
// changed before it could go itself: "“sub” klasörünün içindekiler taşındı; klasör işlem sırasında
// değiştirildiği için kaynakta bırakıldı."
std::string contentsMovedMessage(const std::string& folder);

// A failure of a step on `path`, in the person's words: made from its cause, never from the system's
// text. A failure that concerns another entry than `path` (a folder on its way that changed) names it.
std::string reasonFor(const files::StepFailure& failure, const std::string& path);

// The reasons the engine finds itself.
namespace reason {
std::string intoItself(TransferOperation operation);
std::string ontoItself(TransferOperation operation);
std::string fileForFolder(const std::string& target);  // either way round; the target stays
std::string gone();
std::string folded();            // a name that the file system takes for that of another item this transfer placed
std::string placedTwice();       // two sources of one name: the first one placed stays
std::string partlyCopiedKept();  // a moved folder whose copy is not whole stays where it was
std::string copiedNotRemoved();
std::string changedAfterCopy();  // a moved file written to after its copy stays, as it is now
std::string newItemsInFolder();  // a moved folder that received something during the move stays
std::string notWrittenOut();     // the copies could not be written out to the disk
std::string changedMeanwhile();  // the name no longer holds what was seen: swapped, renamed, replaced
}  // namespace reason

// The destination folder cannot take anything: "Hedef klasör “x” bulunamadı; hiçbir şey taşınmadı."
std::string destinationMessage(const std::string& folder, bool found, bool isFolder, TransferOperation operation);

// The result in a few Turkish sentences for a notification: what was done, each file that failed and
// the sources not wholly done that no failure names, by name, up to `namedAtMost` of each; past that,
// how many more, and that the whole list of failures is in the file `wholeListIn` (the action log,
// which holds them all); last, what the target could not keep ("İzinler hedefteki dosya sisteminde
// korunamadı."), which is no failure.
inline constexpr std::size_t namedAtMost = 5;
std::string summary(const TransferResult& result, TransferOperation operation, const std::string& wholeListIn);

}  // namespace orv::app
