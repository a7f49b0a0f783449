// newFile and newFromTemplate: the new-files engine on the serial worker, then the new file shown.
#include <utility>
#include <variant>

#include <glib.h>

#include "apps/orv-app/newfiles/NewFiles.h"
#include "apps/orv-app/shell/Desktop.h"
#include "apps/orv-app/shell/Pieces.h"
#include "apps/orv-app/shell/SerialWorker.h"
#include "platform/linux/GObjectPtr.h"
#include "templates/Templates.h"

namespace orv::app {

using linux_platform::GCharPtr;

namespace {

class NewFilePiece final : public ActionPiece {
public:
    NewFilePiece(SerialWorker& worker, Desktop& desktop, std::string templatesFolder)
        : worker_(worker), desktop_(desktop), templatesFolder_(std::move(templatesFolder)) {}

    void carryOut(const OrvAction& action, const std::string&, Finished finished) override {
        if (!action.path || !g_path_is_absolute(action.path->c_str()))
            return finished(ActionError{"Yeni dosyanın klasörü belirtilmedi; yeni dosya oluşturulmadı.", {}});
        if (action.kind == OrvAction::Kind::newFile && !action.fileKind)
            return finished(ActionError{"Yeni dosyanın türü belirtilmedi; yeni dosya oluşturulmadı.", {}});
        // The job holds copies, never the piece: the worker may outlive it.
        worker_.post([&desktop = desktop_, templates = templatesFolder_, action, finished = std::move(finished)]() mutable -> std::function<void()> {
            // On the worker: the engine blocks on the disk.
            NewFileResult result = action.kind == OrvAction::Kind::newFile
                                       ? createNewFile(*action.path, *action.fileKind)
                                       : createFromTemplate(templates, action.template_.value_or(""), *action.path);
            return [&desktop, result = std::move(result), finished = std::move(finished)] {
                if (const auto* error = std::get_if<ActionError>(&result))
                    return finished(*error);
                desktop.showItem(std::get<CreatedFile>(result).path);
                finished(std::nullopt);
            };
        });
    }

private:
    SerialWorker& worker_;
    Desktop& desktop_;
    const std::string templatesFolder_;
};

}  // namespace

std::unique_ptr<ActionPiece> makeNewFilePiece(SerialWorker& worker, Desktop& desktop, std::string templatesFolder) {
    return std::make_unique<NewFilePiece>(worker, desktop, std::move(templatesFolder));
}

std::string userTemplatesFolder() {
    return GCharPtr(g_build_filename(g_get_home_dir(), std::string(templatesRelativePath).c_str(), nullptr)).get();
}

}  // namespace orv::app
