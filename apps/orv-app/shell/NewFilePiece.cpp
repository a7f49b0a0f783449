// newFile and newFromTemplate: the new-files engine on the serial worker, then the new file shown.
#include <utility>
#include <variant>

#include <glib.h>

#include "apps/orv-app/newfiles/NewFiles.h"
#include "apps/orv-app/shell/Desktop.h"
#include "apps/orv-app/shell/Pieces.h"
#include "apps/orv-app/shell/SerialWorker.h"
#include "platform/linux/XdgApplicationSupport.h"
#include "templates/Templates.h"

namespace orv::app {

namespace {

class NewFilePiece final : public ActionPiece {
public:
    NewFilePiece(SerialWorker& worker, Desktop& desktop, std::vector<std::string> templatesFolders)
        : worker_(worker), desktop_(desktop), templatesFolders_(std::move(templatesFolders)) {}

    void carryOut(const OrvAction& action, const ActionPost&, Finished finished) override {
        if (!action.path || !g_path_is_absolute(action.path->c_str()))
            return std::move(finished)(
                ActionError{"Yeni dosyanın klasörü belirtilmedi; yeni dosya oluşturulmadı.", {}});
        if (action.kind == OrvAction::Kind::newFile && !action.fileKind)
            return std::move(finished)(ActionError{"Yeni dosyanın türü belirtilmedi; yeni dosya oluşturulmadı.", {}});
        // The job holds copies, never the piece: the worker may outlive it.
        worker_.post([&desktop = desktop_, templates = templatesFolders_, action,
                      finished = std::move(finished)]() mutable -> OnceCallback<void()> {
            // On the worker: the engine blocks on the disk.
            NewFileResult result =
                action.kind == OrvAction::Kind::newFile
                    ? createNewFile(*action.path, *action.fileKind)
                    : createFromTemplate(folderInUse(templates), action.template_.value_or(""), *action.path);
            return [&desktop, result = std::move(result), finished = std::move(finished)]() mutable {
                if (const auto* error = std::get_if<ActionError>(&result)) return std::move(finished)(*error);
                desktop.showItem(std::get<CreatedFile>(result).path);
                std::move(finished)(std::nullopt);
            };
        });
    }

private:
    // The first folder that opens, as the extension's listing takes the first it can list; the first
    // where none does, so that the refusal names the folder the template belongs in.
    static std::string folderInUse(const std::vector<std::string>& folders) {
        for (const auto& folder : folders)
            if (GDir* opened = g_dir_open(folder.c_str(), 0, nullptr)) {
                g_dir_close(opened);
                return folder;
            }
        return folders.front();
    }

    SerialWorker& worker_;
    Desktop& desktop_;
    const std::vector<std::string> templatesFolders_;
};

}  // namespace

std::unique_ptr<ActionPiece> makeNewFilePiece(SerialWorker& worker, Desktop& desktop,
                                              std::vector<std::string> templatesFolders) {
    return std::make_unique<NewFilePiece>(worker, desktop, std::move(templatesFolders));
}

std::vector<std::string> userTemplatesFolders() {
    std::vector<std::string> folders;
    for (const auto& folder : templatesDirectoryURLs(linux_platform::XdgApplicationSupport::ofThisProcess()))
        folders.push_back(folder.path());
    return folders;
}

}  // namespace orv::app
