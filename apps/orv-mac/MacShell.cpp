#include "apps/orv-mac/MacShell.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <variant>

#include "templates/Templates.h"

namespace orv::mac_app {

namespace {

using app::ActionError;
using Kind = OrvAction::Kind;

std::string inQuotes(std::string_view text) { return "“" + std::string(text) + "”"; }

// The command as the Finder's menu names it.
std::string_view commandTitle(Kind kind) {
    switch (kind) {
    case Kind::newFile:
    case Kind::newFromTemplate: return "Yeni dosya";
    case Kind::terminal: return "Burada terminal aç";
    case Kind::cut: return "Kes";
    case Kind::paste: return "Yapıştır";
    case Kind::moveTo: return "Şuraya taşı…";
    case Kind::copyTo: return "Şuraya kopyala…";
    case Kind::debugAddress:
    case Kind::debug: break;
    }
    return rawValue(kind);
}

ActionError terminalFailure(const std::string& folder, const std::string& reason, std::string detail) {
    return {inQuotes(folder) + " klasöründe terminal açılamadı: " + reason, std::move(detail)};
}

}  // namespace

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
    case Kind::paste:
    case Kind::moveTo:
    case Kind::copyTo: return tell(action, notOnTheMacYet(action.kind));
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

void Shell::tell(const OrvAction& action, const ActionError& failure) {
    log_.append(app::describeFailure(action.kind, failure.message, failure.detail));
    notifier_.notify(app::failureTitle(action.kind), failure.message);
}

ActionError notOnTheMacYet(Kind kind) {
    return {inQuotes(commandTitle(kind)) + " komutu Orv'un Mac sürümünde henüz yok; hiçbir şey yapılmadı.", {}};
}

std::string actionLogPath(std::string_view home) { return std::string(home) + "/Library/Logs/Orv/actions.log"; }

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
