/*
 * Turns each action object that arrives into a line in the log, a piece of work and, when the work
 * does not succeed, words for the person. The shell logs the object, then gives a readable action
 * to the dispatcher, which was built with the four pieces and with the shell itself as the teller.
 * The terminal and new-file pieces check the action first, start work that ends later through a
 * callback, and report that end through `Finished`: nothing for success, an ActionError otherwise.
 * Told failures and notices pass through `tell`, which writes to the log before it notifies. The
 * remaining functions build paths and texts, or make the templates folder.
 */
#include "apps/orv-mac/MacShell.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <variant>

#include "apps/orv-app/shell/Pieces.h"
#include "templates/Templates.h"

namespace orv::mac_app {

namespace {

using app::ActionError;
using Kind = OrvAction::Kind;

std::string inQuotes(std::string_view text) { return "“" + std::string(text) + "”"; }

// `reason` ends the person's sentence, so it brings its own full stop; `detail` stays apart from
// the message, for the log.
ActionError terminalFailure(const std::string& folder, const std::string& reason, std::string detail) {
    return {inQuotes(folder) + " klasöründe terminal açılamadı: " + reason, std::move(detail)};
}

// The callbacks of the opener and of the file work are copied; the piece's end is called once.
using SharedFinished = std::shared_ptr<app::ActionPiece::Finished>;

// terminal: the person's terminal, or Terminal.app, opened on the folder.
class TerminalPiece final : public app::ActionPiece {
public:
    explicit TerminalPiece(TerminalOpener& terminals) : terminals_(terminals) {}

    // Checks the folder, picks the application and returns while the opening goes on; `finished`
    // is called from the opener's callback, or at once when the folder is refused.
    void carryOut(const OrvAction& action, const ActionPost&, Finished finished) override {
        // A relative path would be resolved against Orv's own working directory, so only an
        // absolute one is taken.
        if (!action.path || !action.path->starts_with('/'))
            return std::move(finished)(ActionError{"Terminalin açılacağı klasör belirtilmedi; terminal açılmadı.", {}});
        // Copied, because the callback may run after the caller's `action` is gone.
        const std::string folder = *action.path;
        const std::string application =
            terminals_.terminalApplication().value_or(std::string(defaultTerminalApplication));
        auto held = std::make_shared<Finished>(std::move(finished));
        // Captures no `this`: the callback needs only its own copies and the held end.
        terminals_.open(application, folder, [held, folder, application](TerminalOpening opening) {
            switch (opening.outcome) {
            case TerminalOpening::Outcome::opened: return std::move(*held)(std::nullopt);
            case TerminalOpening::Outcome::noSuchApplication:
                return std::move(*held)(
                    terminalFailure(folder,
                                    "terminal uygulaması " + inQuotes(application) +
                                        " bu Mac'te bulunamadı. Orv'un terminalini “defaults write app.orv.mac " +
                                        std::string(terminalApplicationKey) + " <paket kimliği>” ile seçebilirsiniz.",
                                    std::move(opening.detail)));
            case TerminalOpening::Outcome::failed:
                return std::move(*held)(
                    terminalFailure(folder, inQuotes(application) + " klasörü açamadı.", std::move(opening.detail)));
            }
        });
    }

private:
    TerminalOpener& terminals_;
};

// newFile, newFromTemplate: made on the file work's queue by the same makers as on Linux, then shown.
class NewFilePiece final : public app::ActionPiece {
public:
    NewFilePiece(FileWork& files, std::string templatesFolder)
        : files_(files), templatesFolder_(std::move(templatesFolder)) {}

    void carryOut(const OrvAction& action, const ActionPost&, Finished finished) override {
        if (!action.path || !action.path->starts_with('/'))
            return std::move(finished)(
                ActionError{"Yeni dosyanın klasörü belirtilmedi; yeni dosya oluşturulmadı.", {}});
        // Checked before anything is queued, because the job dereferences `fileKind` for this
        // kind.
        if (action.kind == Kind::newFile && !action.fileKind)
            return std::move(finished)(ActionError{"Yeni dosyanın türü belirtilmedi; yeni dosya oluşturulmadı.", {}});
        auto held = std::make_shared<Finished>(std::move(finished));
        // The job holds copies: it runs on the queue while the main thread goes on.
        files_.run(
            [action, templates = templatesFolder_] {
                // Any kind other than newFile is made from a template.
                return action.kind == Kind::newFile
                           ? app::createNewFile(*action.path, *action.fileKind)
                           : app::createFromTemplate(templates, action.template_.value_or(""), *action.path);
            },
            [this, held](app::NewFileResult result) {
                // A failed job has no item to show, so the Finder is left alone and the error goes
                // on as the piece's end.
                if (auto* failure = std::get_if<ActionError>(&result)) return std::move(*held)(std::move(*failure));
                // Reached through `this`, so the piece must still exist when the job ends; the
                // shell owns it for the whole life of the process.
                files_.reveal(std::get<app::CreatedFile>(result).path);
                std::move (*held)(std::nullopt);
            });
    }

private:
    FileWork& files_;
    const std::string templatesFolder_;
};

}  // namespace

// Members are initialised in the header's order, not this list's: `dispatcher_` must stay declared
// after `lifetime_` and the pieces, since it is built from references to them.
Shell::Shell(app::ActionLog& log, TerminalOpener& terminals, Notifier& notifier, FileWork& files,
             app::TransferActions& transfers, app::Desktop& desktop, std::string templatesFolder)
    : log_(log),
      notifier_(notifier),
      newFiles_(std::make_unique<NewFilePiece>(files, std::move(templatesFolder))),
      terminal_(std::make_unique<TerminalPiece>(terminals)),
      transfers_(app::makeTransferPiece(transfers)),
      // The Finder's desktop believes every post: nothing is ever refused.
      cutAndPaste_(
          app::makeCutPastePiece(desktop, transfers, [](OrvAction::Kind, const ActionPost&, const std::string&) {})),
      dispatcher_({*newFiles_, *terminal_, *transfers_, *cutAndPaste_}, lifetime_, *this) {}

void Shell::receive(std::string_view object) {
    // Logged before anything is done with it.
    const app::ActionLine line = app::describeAction(object);
    log_.append(line.text);
    // The Mac's distributed notifications name no sender: there is no post to name.
    if (line.action) dispatcher_.carryOut(*line.action, ActionPost{});
}

// Passes the shell as the teller, so these moves are told the same way as the failures of actions
// just received.
void Shell::tellInterrupted(const std::vector<app::InterruptedMove>& moves) {
    for (const auto& move : moves) app::tellInterruptedMove(*this, move);
}

// A notice is logged and titled as such, and its `detail` is dropped; a failure's `detail` goes
// into the log line but not into the notification.
void Shell::tell(const OrvAction& action, const ActionError& failure) {
    if (failure.notice) {
        log_.append(app::describeNotice(action.kind, failure.message));
        return notifier_.notify(app::noticeTitle(action.kind), failure.message);
    }
    log_.append(app::describeFailure(action.kind, failure.message, failure.detail));
    notifier_.notify(app::failureTitle(action.kind), failure.message);
}

// Plain joining: "/Users/me" gives "/Users/me/Library/Logs/Orv/actions.log". `home` should have no
// final "/", which would be doubled, and an empty one would give the path
// "/Library/Logs/Orv/actions.log", outside any home.
std::string actionLogPath(std::string_view home) { return std::string(home) + "/Library/Logs/Orv/actions.log"; }

std::string journalFolderPath(std::string_view home) {
    return std::string(home) + "/Library/Application Support/Orv/Transfers";
}

std::string templatesFolderPath(std::string_view home) {
    return std::string(home) + "/Library/Application Support/" + std::string(templatesSubfolder);
}

// Can be called again for a folder that is already there. The result of create_directories is
// ignored because it is false for an existing folder too; `error` and the check after it decide.
std::optional<ActionError> makeTemplatesFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The first error ends the test, so is_directory cannot overwrite it. When there was none,
    // this still catches a path that exists but is not a folder, and then the detail is "not a
    // folder".
    if (!error && std::filesystem::is_directory(folder, error)) return std::nullopt;
    return ActionError{"Şablonlar klasörü " + inQuotes(folder) + " oluşturulamadı.",
                       error ? error.message() : "not a folder"};
}

// The text for the switched-off state speaks of the button below it, so the window has to keep
// that button under this line.
std::string extensionStatus(bool enabled) {
    if (enabled) return "Orv'un Finder uzantısı açık: Finder'ın menülerinde Orv'un komutları var.";
    return "Orv'un Finder uzantısı kapalı. Açmak için aşağıdaki düğmeyle uzantı ayarlarını açın ve "
           "“Orv” uzantısını işaretleyin.";
}

}  // namespace orv::mac_app
