// The copy and move actions with their real windows, for the window test (window_test.py): one call
// of TransferActions on a GApplication's main loop, its end written to stdout as one JSON line.
//
//   orv-transfer-windows choose copy|move [--start FOLDER] [--hold] SOURCE...
//   orv-transfer-windows paste copy|move --into FOLDER [--hold] SOURCE...
//
// --hold paces the work and then holds it once a quarter of the bytes are done, until it is
// cancelled (at most two minutes), so that the progress window is sure to show a copy in the
// middle; "held" on stderr says that it holds.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include "apps/orv-app/transfer/glib/TransferGLib.h"
#include "apps/orv-app/windows/WindowTransferActions.h"

namespace {

using namespace orv::app;

// Passes everything on, called for every chunk GIO copies, each a little late.
class HoldingObserver final : public TransferObserver {
public:
    HoldingObserver(TransferObserver& inner, GCancellable* cancellable) : inner_(inner), cancellable_(cancellable) {}

    void progress(const TransferProgress& progress) override {
        inner_.progress(progress);
        g_usleep(40 * 1000);
        if (held_ || progress.bytesTotal == 0 || progress.bytesDone * 4 < progress.bytesTotal) return;
        held_ = true;
        std::cerr << "held" << std::endl;
        GPollFD fd;
        if (g_cancellable_make_pollfd(cancellable_, &fd)) {
            g_poll(&fd, 1, 120 * 1000);
            g_cancellable_release_fd(cancellable_);
        }
    }
    Conflict resolve(const ConflictQuestion& question) override { return inner_.resolve(question); }
    std::chrono::milliseconds progressInterval() const override { return std::chrono::milliseconds(0); }

private:
    TransferObserver& inner_;
    GCancellable* cancellable_;
    bool held_ = false;
};

TransferResult runHeld(const TransferRequest& request, TransferObserver& observer, GCancellable* cancellable) {
    HoldingObserver holding(observer, cancellable);
    return runTransfer(request, holding, cancelledBy(cancellable));
}

struct Command {
    bool choose = false;
    TransferOperation operation = TransferOperation::copy;
    std::optional<std::string> folder;
    bool hold = false;
    std::vector<std::string> sources;
};

std::optional<Command> parse(int argc, char** argv) {
    if (argc < 4) return std::nullopt;
    Command command;
    const std::string how = argv[1], what = argv[2];
    if (how != "choose" && how != "paste") return std::nullopt;
    if (what != "copy" && what != "move") return std::nullopt;
    command.choose = how == "choose";
    command.operation = what == "copy" ? TransferOperation::copy : TransferOperation::move;
    for (int i = 3; i < argc; ++i) {
        const std::string argument = argv[i];
        if ((argument == "--start" || argument == "--into") && i + 1 < argc) command.folder = argv[++i];
        else if (argument == "--hold") command.hold = true;
        else command.sources.push_back(argument);
    }
    if (!command.choose && !command.folder) return std::nullopt;
    return command;
}

struct Started {
    const Command& command;
    WindowTransferActions& actions;
};

void printEnd(const TransferEnd& end) {
    nlohmann::json line = {{"cancelled", end.cancelled}, {"message", nullptr}, {"detail", nullptr}};
    if (end.failure) {
        line["message"] = end.failure->message;
        line["detail"] = end.failure->detail;
    }
    std::cout << line.dump() << std::endl;
}

void onActivate(GApplication* application, Started* run) {
    const Command& command = run->command;
    // Held until the call's end, as the Dispatcher holds Orv for every action.
    g_application_hold(application);
    const auto done = [application](const TransferEnd& end) {
        printEnd(end);
        g_application_release(application);
    };
    if (command.choose) run->actions.chooseAndTransfer(command.operation, command.sources, command.folder, done);
    else run->actions.transfer(command.operation, command.sources, *command.folder, done);
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Command> command = parse(argc, argv);
    if (!command) {
        std::cerr << "usage: " << argv[0] << " choose|paste copy|move [--start|--into FOLDER] [--hold] SOURCE...\n";
        return 2;
    }
    GApplication* application = g_application_new("app.orv.mac.windowtest", G_APPLICATION_NON_UNIQUE);
    auto actions = std::make_unique<WindowTransferActions>(
        command->hold
            ? TransferRunner(&runHeld)
            : TransferRunner([](const TransferRequest& request, TransferObserver& observer, GCancellable* cancellable) {
                  return runTransfer(request, observer, cancelledBy(cancellable));
              }));
    Started started{*command, *actions};
    g_signal_connect(application, "activate", G_CALLBACK(&onActivate), &started);
    // The call holds the application until its end; then the run returns.
    char* noArguments[] = {argv[0], nullptr};
    const int status = g_application_run(application, 1, noArguments);
    actions.reset();
    g_object_unref(application);
    return status;
}
