// orv-host, the file manager's stand-in on Linux: it creates the extension's FinderSync object on the
// Linux platform and makes the host's requests, from its command line or in an interactive session
// (see CommandLine.cpp for the commands). ORV_MOUNT_TABLE names a mount table file to read instead of
// the system's, so that mounts can be tried without root.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <glib-unix.h>

#include "apps/orv-host/CommandLine.h"
#include "apps/orv-host/Effects.h"
#include "apps/orv-host/MenuView.h"
#include "apps/orv-host/Session.h"
#include "apps/orv-host/StandInHost.h"
#include "extension/FinderSync.h"
#include "link/ActionDelivery.h"
#include "link/gdbus/PickedContextService.h"
#include "platform/linux/IterateUntil.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LocalFileSystems.h"

namespace {

using namespace orv;
using namespace orv::host;

void print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

int watchDirectories(HostContext& context, bool json) {
    print(directoriesView(context.host.directories(), json));
    context.host.onDirectories([json](const std::vector<std::string>& paths) {
        if (!json) print("\n");
        print(directoriesView(paths, json));
    });
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    auto quit = [](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_CONTINUE;
    };
    g_unix_signal_add(SIGINT, quit, loop);
    g_unix_signal_add(SIGTERM, quit, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}

int request(const Invocation& invocation, HostContext& context);

// How long a one-shot cut or paste stays for Orv's question: Orv asks as soon as it has the
// notification, and gives up on the answer after a few seconds itself.
constexpr std::chrono::seconds pickedContextStay{5};

// Runs the main context until `service` has answered a question more than `before`, or `limit` has
// passed.
void awaitQuestion(const link_gdbus::PickedContextService& service, std::size_t before,
                   std::chrono::milliseconds limit) {
    linux_platform::iterateUntil([&] { return service.answered() > before; }, limit);
}

void setContext(StandInHost& host, const Invocation& invocation) {
    const std::string here = currentFolder();
    host.target(invocation.target ? std::optional(absolutePath(*invocation.target, here)) : std::nullopt);
    std::vector<std::string> selection;
    for (const auto& path : invocation.selection) selection.push_back(absolutePath(path, here));
    host.select(selection);
}

// The stand-in starts and is asked at once: it first waits (a few seconds at most) for the bus's
// answer on whether the main application runs, so that a command given with the start finds what a
// file manager that has been up for a moment knows. No host's thread waits on the bus: a module in a
// file manager only asks, when it is loaded.
void awaitRunningCheck(const linux_platform::LinuxPlatform& linuxPlatform) {
    const auto& busNames = linuxPlatform.busNames();
    busNames.watch(mainAppBundleIdentifier);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!busNames.hasOwner(mainAppBundleIdentifier).has_value() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int run(const Invocation& invocation) {
    // The host's files are all local, and the extension asks for no other.
    linux_platform::useOnlyLocalFileSystems();
    linux_platform::LinuxPlatformOptions options;
    if (const char* table = g_getenv("ORV_MOUNT_TABLE"); table != nullptr && *table != '\0')
        options.mountTableFile = table;
    linux_platform::LinuxPlatform linuxPlatform(options);
    awaitRunningCheck(linuxPlatform);

    // What orv-host puts in front of the platform's components is made after the platform and goes
    // before it. Nothing reaches it once `request` has returned: the platform drops the launches and
    // posts still pending (the one-shot commands and the session wait for them first).
    StandInHost host;
    EffectPrinter printer(invocation.json);
    ReportingWorkspace workspace(linuxPlatform.workspace(), printer);
    ReportingNotificationCenter notifications(linuxPlatform.notifications(), printer);
    ReportingPasteboard pasteboard(linuxPlatform.pasteboard(), printer);
    // Another home folder, to try templates without touching the real ones.
    const linux_platform::XdgApplicationSupport applicationSupport =
        invocation.home
            ? linux_platform::XdgApplicationSupport(absolutePath(*invocation.home, currentFolder()), std::nullopt)
            : linuxPlatform.applicationSupport();
    const Platform platform{host,
                            workspace,
                            notifications,
                            pasteboard,
                            linuxPlatform.fileManager(),
                            applicationSupport,
                            linuxPlatform.bundle(),
                            linuxPlatform.mainQueue(),
                            linuxPlatform.collator(),
                            linuxPlatform.symbols()};
    auto finderSync = FinderSync::init(platform);
    // Orv asks the sender of a cut or a paste what it concerns: the object is on the connection the
    // posts leave from.
    link_gdbus::PickedContextService pickedContext(linuxPlatform.bus(), host.pickedContexts(),
                                                   mainApplicationBundle(linuxPlatform.bundle().mainBundleURL()));
    HostContext context{linuxPlatform, host, printer, platform, *finderSync, pickedContext};
    // The extension's bundle identifier as its bus name, so that `gdbus monitor --dest
    // app.orv.mac.finder` follows what it posts. A second orv-host waits in the queue for it.
    const std::string busName(extensionBundleIdentifier);
    const guint nameOwner = linuxPlatform.bus() ? g_bus_own_name_on_connection(linuxPlatform.bus(), busName.c_str(),
                                                                               G_BUS_NAME_OWNER_FLAGS_NONE, nullptr,
                                                                               nullptr, nullptr, nullptr)
                                                : 0;
    const int status = request(invocation, context);
    if (nameOwner != 0) g_bus_unown_name(nameOwner);
    return status;
}

// Picks `item` in the invocation's context, waits for what it sends, and for a cut or a paste stays
// for Orv's question about it.
void handleOnce(const MenuItem& item, const Invocation& invocation, HostContext& context) {
    // As a file manager without a bus, the stand-in goes on; the person is told where the posts go.
    if (!context.linuxPlatform.bus())
        std::fprintf(stderr, "orv-host: no session bus (%s): actions will reach no application\n",
                     context.linuxPlatform.busError().c_str());
    setContext(context.host, invocation);
    const auto questions = context.pickedContext.answered();
    context.finderSync.handle(item);
    waitForPendingWork(context.linuxPlatform);
    if (context.pickedContext.isExported() && (item.tag == command_tag::cut || item.tag == command_tag::paste))
        awaitQuestion(context.pickedContext, questions, pickedContextStay);
}

int request(const Invocation& invocation, HostContext& context) {
    StandInHost& host = context.host;
    FinderSync& finderSync = context.finderSync;

    using Command = Invocation::Command;
    switch (invocation.command) {
    case Command::interactive: return runSession(context);
    case Command::help: break;
    case Command::dirs:
        if (invocation.watch) return watchDirectories(context, invocation.json);
        print(directoriesView(host.directories(), invocation.json));
        return 0;
    case Command::toolbar: print(toolbarView(finderSync, invocation.json)); return 0;
    case Command::templates: print(templatesView(finderSync, invocation.json)); return 0;
    case Command::menu: print(menuView(finderSync.menuForMenuKind(invocation.kind), invocation.json)); return 0;
    case Command::pick: {
        const Menu menu = finderSync.menuForMenuKind(invocation.kind);
        const MenuItem* item = itemByTitles(menu, invocation.itemPath);
        if (item == nullptr)
            throw UsageError("the " + menuKindName(invocation.kind) + " menu has no item \"" + invocation.itemPath +
                             "\"");
        if (item->action != MenuItem::Action::handle)
            throw UsageError("\"" + invocation.itemPath +
                             "\" has no action: it opens a submenu; name one of its items");
        handleOnce(*item, invocation, context);
        return 0;
    }
    case Command::handle:
        handleOnce(MenuItem{.title = invocation.title, .action = MenuItem::Action::handle, .tag = invocation.tag},
                   invocation, context);
        return 0;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Invocation invocation = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (invocation.command == Invocation::Command::help) {
            std::fputs(usageText, stdout);
            return 0;
        }
        if (invocation.command == Invocation::Command::interactive && ::isatty(STDIN_FILENO) == 0) {
            std::fprintf(stderr, "orv-host: no command, and standard input is not a terminal for a session\n%s",
                         usageText);
            return 2;
        }
        return run(invocation);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "orv-host: %s\n", error.what());
        return 2;
    }
}
