#include "apps/orv-mac/MacShell.h"

#include <filesystem>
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

ActionError terminalFailure(const std::string& folder, const std::string& reason, std::string detail) {
    return {inQuotes(folder) + " klasöründe terminal açılamadı: " + reason, std::move(detail)};
}

}  // namespace

Shell::Shell(app::ActionLog& log, TerminalOpener& terminals, Notifier& notifier, FileWork& files,
             app::TransferActions& transfers, app::Desktop& desktop, std::string templatesFolder)
    : log_(log),
      terminals_(terminals),
      notifier_(notifier),
      files_(files),
      templatesFolder_(std::move(templatesFolder)),
      transfers_(app::makeTransferPiece(transfers)),
      // The Finder's desktop believes every post: nothing is ever refused.
      cutAndPaste_(
          app::makeCutPastePiece(desktop, transfers, [](OrvAction::Kind, const ActionPost&, const std::string&) {})) {}

void Shell::receive(std::string_view object) {
    // Logged before anything is done with it.
    const app::ActionLine line = app::describeAction(object);
    log_.append(line.text);
    if (line.action) carryOut(*line.action);
}

void Shell::carryOut(const OrvAction& action) {
    switch (action.kind) {
    case Kind::terminal: break;
    case Kind::newFile:
    case Kind::newFromTemplate: return makeNewFile(action);
    case Kind::cut:
    case Kind::paste: return cutAndPaste_->carryOut(action, ActionPost{}, toldIfFailed(action));
    case Kind::moveTo:
    case Kind::copyTo: return transfers_->carryOut(action, ActionPost{}, toldIfFailed(action));
    case Kind::debugAddress:
    case Kind::debug: return tell(action, {"Orv bu eylemi yapmaz: " + std::string(rawValue(action.kind)) + ".", {}});
    }

    if (!action.path || !action.path->starts_with('/'))
        return tell(action, {"Terminalin açılacağı klasör belirtilmedi; terminal açılmadı.", {}});
    const std::string application = terminals_.terminalApplication().value_or(std::string(defaultTerminalApplication));
    terminals_.open(application, *action.path, [this, action, application](TerminalOpening opening) {
        switch (opening.outcome) {
        case TerminalOpening::Outcome::opened: return;
        case TerminalOpening::Outcome::noSuchApplication:
            return tell(action, terminalFailure(
                                    *action.path,
                                    "terminal uygulaması " + inQuotes(application) +
                                        " bu Mac'te bulunamadı. Orv'un terminalini “defaults write app.orv.mac " +
                                        std::string(terminalApplicationKey) + " <paket kimliği>” ile seçebilirsiniz.",
                                    std::move(opening.detail)));
        case TerminalOpening::Outcome::failed:
            return tell(action, terminalFailure(*action.path, inQuotes(application) + " klasörü açamadı.",
                                                std::move(opening.detail)));
        }
    });
}

void Shell::makeNewFile(const OrvAction& action) {
    if (!action.path || !action.path->starts_with('/'))
        return tell(action, {"Yeni dosyanın klasörü belirtilmedi; yeni dosya oluşturulmadı.", {}});
    if (action.kind == Kind::newFile && !action.fileKind)
        return tell(action, {"Yeni dosyanın türü belirtilmedi; yeni dosya oluşturulmadı.", {}});
    // The job holds copies: it runs on the queue while the main thread goes on.
    files_.run(
        [action, templates = templatesFolder_] {
            return action.kind == Kind::newFile
                       ? app::createNewFile(*action.path, *action.fileKind)
                       : app::createFromTemplate(templates, action.template_.value_or(""), *action.path);
        },
        [this, action](app::NewFileResult result) {
            if (const auto* failure = std::get_if<ActionError>(&result)) return tell(action, *failure);
            files_.reveal(std::get<app::CreatedFile>(result).path);
        });
}

app::ActionPiece::Finished Shell::toldIfFailed(const OrvAction& action) {
    return [this, action](std::optional<ActionError> failure) {
        if (failure) tell(action, *failure);
    };
}

void Shell::tellInterrupted(const std::vector<app::InterruptedMove>& moves) {
    for (const auto& move : moves) app::tellInterruptedMove(*this, move);
}

void Shell::tell(const OrvAction& action, const ActionError& failure) {
    if (failure.notice) {
        log_.append(app::describeNotice(action.kind, failure.message));
        return notifier_.notify(app::noticeTitle(action.kind), failure.message);
    }
    log_.append(app::describeFailure(action.kind, failure.message, failure.detail));
    notifier_.notify(app::failureTitle(action.kind), failure.message);
}

std::string actionLogPath(std::string_view home) { return std::string(home) + "/Library/Logs/Orv/actions.log"; }

std::string journalFolderPath(std::string_view home) {
    return std::string(home) + "/Library/Application Support/Orv/Transfers";
}

std::string templatesFolderPath(std::string_view home) {
    return std::string(home) + "/Library/Application Support/" + std::string(templatesSubfolder);
}

std::optional<ActionError> makeTemplatesFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && std::filesystem::is_directory(folder, error)) return std::nullopt;
    return ActionError{"Şablonlar klasörü " + inQuotes(folder) + " oluşturulamadı.",
                       error ? error.message() : "not a folder"};
}

std::string extensionStatus(bool enabled) {
    if (enabled) return "Orv'un Finder uzantısı açık: Finder'ın menülerinde Orv'un komutları var.";
    return "Orv'un Finder uzantısı kapalı. Açmak için aşağıdaki düğmeyle uzantı ayarlarını açın ve "
           "“Orv” uzantısını işaretleyin.";
}

}  // namespace orv::mac_app
