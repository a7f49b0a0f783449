// Orv for the Mac without Cocoa: what it does with the object of each "app.orv.mac.action"
// notification, what it tells the person, and where it keeps its log, its journal and the templates.
// The Cocoa side (the .mm files beside it) gives it a terminal opener, a notifier, a queue for its
// file work with the Finder that shows what it made, the copy and move windows (Transfers.h) and the
// Finder's answer to what a cut or a paste concerns (Finder.h), and calls it on the main thread;
// Linux's tests reach all of it. Each action goes to its piece through Orv for Linux's Dispatcher; new
// files are made by the same makers as on Linux (apps/orv-app/newfiles), and copy, move, cut and paste
// by the same pieces (apps/orv-app/shell).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "apps/orv-app/ActionError.h"
#include "apps/orv-app/ActionLog.h"
#include "apps/orv-app/newfiles/NewFiles.h"
#include "apps/orv-app/shell/ActionPiece.h"
#include "apps/orv-app/shell/Desktop.h"
#include "apps/orv-app/shell/Dispatcher.h"
#include "apps/orv-app/shell/TransferActions.h"
#include "apps/orv-app/transfer/Leftovers.h"
#include "link/OrvAction.h"

namespace orv::mac_app {

// The terminal Orv opens a folder in, by bundle identifier, unless Orv's own preference
// (NSUserDefaults of app.orv.mac) names another under `terminalApplicationKey`.
inline constexpr std::string_view defaultTerminalApplication = "com.apple.Terminal";
inline constexpr std::string_view terminalApplicationKey = "terminalApplication";

// How a terminal's opening ended.
struct TerminalOpening {
    enum class Outcome { opened, noSuchApplication, failed };
    Outcome outcome;
    std::string detail;  // the system's own words, for the log
};

class TerminalOpener {
public:
    using Opened = std::function<void(TerminalOpening)>;
    virtual ~TerminalOpener() = default;
    // The person's choice of terminal, a bundle identifier, when they made one.
    virtual std::optional<std::string> terminalApplication() const = 0;
    // Opens the folder at the absolute path `folder` in the application `bundleIdentifier`. Returns at
    // once; `opened` is called exactly once, on the main thread.
    virtual void open(const std::string& bundleIdentifier, const std::string& folder, Opened opened) = 0;
};

class Notifier {
public:
    virtual ~Notifier() = default;
    // One notification of its own; returns at once. Where the person has not allowed Orv's
    // notifications it shows nowhere.
    virtual void notify(const std::string& title, const std::string& body) = 0;
};

// Where the file work goes: each job on a serial queue of its own, away from the main thread (it
// blocks on the disk), and the Finder, which shows what was made.
class FileWork {
public:
    using Job = std::function<app::NewFileResult()>;
    using Done = std::function<void(app::NewFileResult)>;
    virtual ~FileWork() = default;
    // Runs `job` on the queue and returns at once; `done` is called exactly once, on the main thread,
    // with what the job returned.
    virtual void run(Job job, Done done) = 0;
    // Shows the item at the absolute path `path` selected in a Finder window.
    virtual void reveal(const std::string& path) = 0;
};

// On the main thread, for the whole life of the process: the log, the opener, the notifier, the file
// work, the transfers and the desktop outlive it, and an opening's or a job's end may come back to it
// at any time. New files from a template are copied from `templatesFolder` (templatesFolderPath).
class Shell final : public app::Teller {
public:
    Shell(app::ActionLog& log, TerminalOpener& terminals, Notifier& notifier, FileWork& files,
          app::TransferActions& transfers, app::Desktop& desktop, std::string templatesFolder);

    // Logs the object as it arrived (ActionLog.h); a record it cannot read goes no further. Each
    // action read is carried out, or told as not done, in one notification and one more line.
    void receive(std::string_view object);

    // Tells each move that an earlier Orv did not see to its end, as a failed "Şuraya taşı…".
    void tellInterrupted(const std::vector<app::InterruptedMove>& moves);

    // A failure, or a notice, of `action`: a line in the log and a notification.
    void tell(const OrvAction& action, const app::ActionError& failure) override;

private:
    // Orv for the Mac runs for the whole session: nothing waits for its actions to end.
    struct Unheld final : app::Lifetime {
        void hold() override {}
        void release() override {}
    };

    app::ActionLog& log_;
    Notifier& notifier_;
    Unheld lifetime_;
    const std::unique_ptr<app::ActionPiece> newFiles_, terminal_, transfers_, cutAndPaste_;
    app::Dispatcher dispatcher_;
};

// ~/Library/Logs/Orv/actions.log below `home`.
std::string actionLogPath(std::string_view home);

// ~/Library/Application Support/Orv/Transfers below `home`: the journal of the copies and moves in
// flight, which the next Orv reads after a crash.
std::string journalFolderPath(std::string_view home);

// ~/Library/Application Support/Orv/Templates below `home`, where the extension lists the templates.
std::string templatesFolderPath(std::string_view home);
// Makes `folder` and each missing one above it; nothing when it is there, else why it is not.
std::optional<app::ActionError> makeTemplatesFolder(const std::string& folder);

// The line of Orv's window that says whether its Finder extension is switched on.
std::string extensionStatus(bool enabled);

}  // namespace orv::mac_app
