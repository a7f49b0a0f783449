#import "apps/orv-mac/CocoaFinder.h"

#import <Foundation/Foundation.h>
#include <dispatch/dispatch.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#import "platform/mac/Conversions.h"

using orv::mac::toNSString;
using orv::mac::toUTF8;

namespace orv::mac_app {

namespace {

ScriptResult resultOf(NSAppleEventDescriptor* result, NSDictionary<NSString*, id>* error) {
    if (result == nil) {
        NSNumber* number =
            [error[NSAppleScriptErrorNumber] isKindOfClass:[NSNumber class]] ? error[NSAppleScriptErrorNumber] : nil;
        NSString* message =
            [error[NSAppleScriptErrorMessage] isKindOfClass:[NSString class]] ? error[NSAppleScriptErrorMessage] : nil;
        return ScriptError{static_cast<int>(number.integerValue), toUTF8(message).value_or(std::string())};
    }
    // A list's items are counted from 1.
    std::vector<std::string> texts;
    for (NSInteger item = 1; item <= result.numberOfItems; ++item)
        texts.push_back(toUTF8([result descriptorAtIndex:item].stringValue).value_or(std::string()));
    return texts;
}

class AppleScriptFinder final : public FinderScript {
public:
    AppleScriptFinder() : script_([[NSAppleScript alloc] initWithSource:toNSString(finderContextScript)]) {}

    void run(Ran ran) override {
        // NSAppleScript is for the main thread; the script runs there once the notification that asked
        // for it has been handled. It waits for the Finder (at most the script's 10 s), and the first
        // time for the person's answer to the system's question whether Orv may control the Finder.
        auto held = std::make_shared<Ran>(std::move(ran));
        NSAppleScript* script = script_;
        dispatch_async(dispatch_get_main_queue(), ^{
          NSDictionary<NSString*, id>* error = nil;
          NSAppleEventDescriptor* result = [script executeAndReturnError:&error];
          std::move (*held)(resultOf(result, error));
        });
    }

private:
    NSAppleScript* script_;
};

}  // namespace

std::unique_ptr<FinderScript> appleScriptFinder() { return std::make_unique<AppleScriptFinder>(); }

}  // namespace orv::mac_app
