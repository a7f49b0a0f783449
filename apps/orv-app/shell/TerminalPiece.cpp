// terminal: the person's own terminal chosen and started in the folder, on the serial worker.
#include <utility>
#include <variant>

#include <glib.h>

#include "apps/orv-app/shell/Pieces.h"
#include "apps/orv-app/shell/SerialWorker.h"
#include "apps/orv-app/terminal/Terminal.h"

namespace orv::app {

namespace {

class TerminalPiece final : public ActionPiece {
public:
    TerminalPiece(SerialWorker& worker, TerminalEnvironment environment)
        : worker_(worker), environment_(std::move(environment)) {}

    void carryOut(const OrvAction& action, const ActionPost&, Finished finished) override {
        if (!action.path || !g_path_is_absolute(action.path->c_str()))
            return std::move(finished)(ActionError{"Terminalin açılacağı klasör belirtilmedi; terminal açılmadı.", {}});
        // The job holds copies, never the piece: the worker may outlive it.
        worker_.post([environment = environment_, folder = *action.path,
                      finished = std::move(finished)]() mutable -> OnceCallback<void()> {
            // On the worker: the choice reads files and settings, and the start waits for the exec.
            std::optional<ActionError> error;
            auto chosen = chooseTerminal(environment, folder);
            if (auto* command = std::get_if<TerminalCommand>(&chosen)) error = startTerminal(*command);
            else error = std::get<ActionError>(std::move(chosen));
            return [error = std::move(error), finished = std::move(finished)]() mutable {
                if (error) return std::move(finished)(*error);
                std::move(finished)(std::nullopt);
            };
        });
    }

private:
    SerialWorker& worker_;
    const TerminalEnvironment environment_;
};

}  // namespace

std::unique_ptr<ActionPiece> makeTerminalPiece(SerialWorker& worker, const TerminalEnvironment& environment) {
    return std::make_unique<TerminalPiece>(worker, environment);
}

std::unique_ptr<ActionPiece> makeTerminalPiece(SerialWorker& worker) {
    return std::make_unique<TerminalPiece>(worker, userTerminalEnvironment());
}

}  // namespace orv::app
