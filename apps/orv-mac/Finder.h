// What a cut or a paste concerns on the Mac. The extension posts the kind alone, and the Mac's
// distributed notifications name no sender that could be asked, so Orv asks the Finder itself, with
// one fixed AppleScript (nothing of any name or path in its text): the folder of its front window
// (the desktop's when none is open) and its selection, as the person sees them when they pick the
// command. The script runs through NSAppleScript (CocoaFinder.mm); what its result means is here.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "apps/orv-app/shell/Desktop.h"
#include "apps/orv-mac/MacShell.h"
#include "platform/OnceCallback.h"

namespace orv::mac_app {

// The script. Its result is a list of text: the URL of the Finder's insertion location first ("" when
// it has none), then each selected item's URL.
extern const char* const finderContextScript;

// Why the script gave no result: AppleScript's error number and its own words.
struct ScriptError {
    int number = 0;
    std::string message;
};
using ScriptResult = std::variant<std::vector<std::string>, ScriptError>;

// The AppleScript error numbers Orv tells apart.
inline constexpr int notPermittedError = -1743;  // the person has not let Orv control the Finder
inline constexpr int timedOutError = -1712;
inline constexpr int notRunningError = -600;

class FinderScript {
public:
    using Ran = OnceCallback<void(ScriptResult)>;
    virtual ~FinderScript() = default;
    // Runs finderContextScript; `ran` is called once, on the main thread.
    virtual void run(Ran ran) = 0;
};

// What the script's end is: the context, as paths, or what the person is told. A selected item that is
// in none of this Mac's file systems (a server of the Network window) is refused, with all the rest.
std::variant<PickedContext, app::ActionError> pickedContext(const ScriptResult& result);

// Orv for the Mac's desktop: the Finder, asked through `script`, and shown new items by `files`.
class FinderDesktop final : public app::Desktop {
public:
    FinderDesktop(FinderScript& script, FileWork& files) : script_(script), files_(files) {}

    void showItem(const std::string& path) override { files_.reveal(path); }
    // Nothing to look at: the distributed notification centre names no sender.
    void verifyHost(const ActionPost& post, HostVerdict verdict) override;
    void askPickedContext(const ActionPost& post, ContextAnswer answer) override;

private:
    FinderScript& script_;
    FileWork& files_;
};

}  // namespace orv::mac_app
