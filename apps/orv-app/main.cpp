// Orv, the extension's main application on Linux. It owns the bundle identifier "app.orv.mac" as its
// name on the session bus, observes the distributed notification "app.orv.mac.action", logs each
// action it reads (on a terminal it prints them too) and carries it out; once started, it keeps its
// name for the rest of the session, unless an upgrade replaces it.
//   Orv            run as the main application, until SIGINT or SIGTERM, the bus's loss, or the
//                  replacement of its executable
//   Orv decode     read one notification object per line of standard input, print what Orv logs
//
// The shape (apps/orv-app/shell): the Application (GApplication) runs the main loop; the
// ActionReceiver receives and logs each action; the Dispatcher hands it to the piece of its kind
// (Pieces.h), which calls its engine (newfiles, terminal) or TransferActions, whose windows
// (apps/orv-app/windows) show the copy and move actions; the NotifyingTeller tells every failure.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gio/gio.h>

#include "apps/orv-app/ActionLog.h"
#include "apps/orv-app/shell/ActionReceiver.h"
#include "apps/orv-app/shell/Application.h"
#include "apps/orv-app/shell/Dispatcher.h"
#include "apps/orv-app/shell/GioDesktop.h"
#include "apps/orv-app/shell/NotifyingTeller.h"
#include "apps/orv-app/shell/Pieces.h"
#include "apps/orv-app/shell/SerialWorker.h"
#include "apps/orv-app/transfer/Leftovers.h"
#include "apps/orv-app/transfer/glib/TransferGLib.h"
#include "apps/orv-app/windows/FailureWindow.h"
#include "apps/orv-app/windows/TransferJob.h"
#include "apps/orv-app/windows/WindowTransferActions.h"
#include "link/ActionDelivery.h"
#include "platform/linux/GObjectPtr.h"
#include "platform/linux/IterateUntil.h"
#include "platform/linux/LinuxBundle.h"

namespace {

using namespace orv::app;

constexpr const char* usage =
    "usage: Orv           own app.orv.mac on the session bus, log and carry out every app.orv.mac.action\n"
    "       Orv decode    read one action text per line of standard input and print it as Orv logs it\n";

int decodeLines() {
    bool allDecoded = true;
    for (std::string line; std::getline(std::cin, line);) {
        const auto described = describeAction(line);
        allDecoded = allDecoded && described.action.has_value();
        std::cout << described.text << '\n';
    }
    return allDecoded ? 0 : 1;
}

// The folder of the extension's own executable and modules in Orv's bundle (apps/CMakeLists.txt,
// cmake/Packaging.cmake): the files one of which every host of Orv's own has mapped.
std::string extensionFiles() {
    return orv::linux_platform::LinuxBundle().mainBundleURL().path() +
           "/Contents/PlugIns/OrvFinderExtension.appex/Contents/MacOS";
}

// Everything that carries out the actions, made on the application's bus connection. Its members go
// in the reverse order: the receiver first, so that no action arrives into a half-gone shell; the
// worker last, which lets the job that runs go on by itself with the copies it holds. Nothing runs
// the main context meanwhile, so no piece hears of a job or a call after it is gone.
struct Shell {
    Shell(GApplication* application, GDBusConnection* bus, ActionLog& log)
        : desktop(bus, extensionFiles()),
          lifetime(application),
          teller(application, log, &FailureWindow::show),
          journal(std::make_shared<TemporariesJournal>(defaultJournalFolder())),
          transfers(makeWindowTransferActions(journal)),
          newFiles(makeNewFilePiece(worker, desktop, userTemplatesFolders())),
          terminal(makeTerminalPiece(worker)),
          copyAndMove(makeTransferPiece(*transfers)),
          cutAndPaste(
              makeCutPastePiece(desktop, *transfers,
                                [&log](orv::OrvAction::Kind kind, const orv::ActionPost& post, const std::string& why) {
                                    log.append(describeRefusal(kind, post.sender, why));
                                })),
          dispatcher({*newFiles, *terminal, *copyAndMove, *cutAndPaste}, lifetime, teller),
          receiver(bus, log, [this](const orv::OrvAction& action, const orv::ActionPost& post) {
              dispatcher.carryOut(action, post);
          }) {
        // What an Orv that ended before its work did left behind goes first, away from the main
        // thread; a move it cut short is told.
        removeAbandonedMeanwhile(journal, starting.get(), [this](const std::vector<InterruptedMove>& moves) {
            for (const auto& move : moves) tellInterruptedMove(teller, move);
        });
    }
    ~Shell() { g_cancellable_cancel(starting.get()); }
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    SerialWorker worker;
    GioDesktop desktop;
    ApplicationLifetime lifetime;
    NotifyingTeller teller;
    std::shared_ptr<TemporariesJournal> journal;
    std::unique_ptr<TransferActions> transfers;
    std::unique_ptr<ActionPiece> newFiles, terminal, copyAndMove, cutAndPaste;
    Dispatcher dispatcher;
    ActionReceiver receiver;
    const orv::linux_platform::GObjectPtr<GCancellable> starting{g_cancellable_new()};
};

int runApplication() {
    const std::string logPath = actionLogPath();
    const bool onTerminal = ::isatty(STDOUT_FILENO) != 0;
    ActionLog log(logPath, onTerminal);
    if (!log.error().empty()) {
        std::fprintf(stderr, "Orv: cannot write the log %s: %s\n", logPath.c_str(), log.error().c_str());
        return 1;
    }

    std::unique_ptr<Shell> shell;
    Application application([&](GApplication* registering, GDBusConnection* bus) {
        // Subscribing before owning the name: whoever sees the name owned may post at once.
        shell = std::make_unique<Shell>(registering, bus, log);
    });
    const int status = application.run([&] {
        if (!onTerminal) return;
        std::printf("Orv owns %s and logs every %s to %s\n", std::string(orv::mainAppBundleIdentifier).c_str(),
                    orv::actionNotificationName().c_str(), logPath.c_str());
        std::fflush(stdout);
    });
    shell.reset();
    // The workers of the cancelled transfers remove what they half built, and a new file being made
    // gets its name: Orv gives them a few seconds, its main loop running, and leaves one that is stuck
    // (on a mount that hangs) to the next start.
    orv::linux_platform::iterateUntil(
        [] { return TransferJob::workersRunning() == 0 && SerialWorker::jobsRunning() == 0; }, std::chrono::seconds(5));
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) return runApplication();
    if (argc == 2 && std::strcmp(argv[1], "decode") == 0) return decodeLines();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    std::fputs(usage, stderr);
    return 2;
}
