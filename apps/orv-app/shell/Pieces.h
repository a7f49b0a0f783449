// The pieces that carry out each kind of action (ActionPiece.h), one source file each, which calls
// one engine (or TransferActions) and nothing else. What each does:
//   newFile, newFromTemplate  the new-files engine (apps/orv-app/newfiles) on the serial worker, then
//                             the file manager is asked to show the new file selected
//   terminal                  the person's terminal chosen and started (apps/orv-app/terminal) on the
//                             serial worker
//   copyTo, moveTo            handed to TransferActions (the chooser, then the work with its windows)
//   cut, paste                the context each was picked with, asked of its host for its post
//                             (Desktop::askPickedContext) once the host is known as Orv's own
//                             (Desktop::verifyHost); cut remembers its selection, paste moves
//                             what was cut into its targeted folder
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/orv-app/shell/ActionPiece.h"

namespace orv::app {

class Desktop;
class SerialWorker;
class Teller;
class TransferActions;
struct InterruptedMove;
struct TerminalEnvironment;

// `templatesFolders`: the folders the user's templates may lie in, in the extension's order. A template
// comes from the first of them that can be opened, the one whose names the extension listed.
std::unique_ptr<ActionPiece> makeNewFilePiece(SerialWorker& worker, Desktop& desktop,
                                              std::vector<std::string> templatesFolders);
// The extension's templates folders on Linux, for this process's home and XDG data folder.
std::vector<std::string> userTemplatesFolders();

// The terminal is chosen in `environment` (Terminal.h), or in the user's own.
std::unique_ptr<ActionPiece> makeTerminalPiece(SerialWorker& worker, const TerminalEnvironment& environment);
std::unique_ptr<ActionPiece> makeTerminalPiece(SerialWorker& worker);

std::unique_ptr<ActionPiece> makeTransferPiece(TransferActions& transfers);
// Tells, as a failed Şuraya taşı…, a move that an earlier Orv did not see to its end: what is still at
// its sources, by name, and that what reached the target is whole.
void tellInterruptedMove(Teller& teller, const InterruptedMove& move);

// Hears a cut or a paste that was refused because its sender is none of Orv's own hosts: its kind,
// its post and why. The action then finishes as carried out: nothing is told to the person.
using HostRefused = std::function<void(OrvAction::Kind kind, const ActionPost& post, const std::string& why)>;

// Cut remembers the selection in memory, for as long as Orv runs; a paste takes it, and gives it back
// only when its move fails or is cancelled.
std::unique_ptr<ActionPiece> makeCutPastePiece(Desktop& desktop, TransferActions& transfers, HostRefused refused);

}  // namespace orv::app
