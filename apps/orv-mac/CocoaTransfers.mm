#import "apps/orv-mac/CocoaTransfers.h"

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>
#include <dispatch/dispatch.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/orv-app/files/ShownName.h"
#include "apps/orv-app/transfer/TimeLeft.h"
#include "apps/orv-app/transfer/WindowTexts.h"
#import "platform/mac/Conversions.h"

using orv::mac::toNSString;
using orv::mac::toUTF8;
namespace texts = orv::app::texts;

// Escape, as a key equivalent: what closes a Mac's dialog.
static NSString* const escapeKey = @"\x1b";

// One transfer's window: where the work stands, and "İptal". Its close button and Escape cancel too:
// the window goes with the work, never before.
@interface OrvTransferPanel : NSObject <NSWindowDelegate>
@property(readonly, strong) NSWindow* window;
- (instancetype)initWithTitle:(NSString*)title heading:(NSString*)heading cancel:(std::function<void()>)cancel;
- (void)showFile:(NSString*)file fraction:(double)fraction bytes:(NSString*)bytes timeLeft:(NSString*)timeLeft;
- (void)showCancelling;
// What its "İptal" sends it.
- (void)cancelWork:(id)sender;
@end

@implementation OrvTransferPanel {
    std::function<void()> _cancel;
    NSTextField* _file;
    NSProgressIndicator* _bar;
    NSTextField* _bytes;
    NSTextField* _timeLeft;
    NSButton* _cancelButton;
}

- (instancetype)initWithTitle:(NSString*)title heading:(NSString*)heading cancel:(std::function<void()>)cancel {
    self = [super init];
    if (self == nil) return nil;
    _cancel = std::move(cancel);
    NSTextField* headingLabel = [NSTextField labelWithString:heading];
    headingLabel.font = [NSFont boldSystemFontOfSize:0];
    _file = [NSTextField labelWithString:@""];
    _file.lineBreakMode = NSLineBreakByTruncatingMiddle;
    _bar = [[NSProgressIndicator alloc] init];
    _bar.style = NSProgressIndicatorStyleBar;
    _bar.indeterminate = NO;
    _bar.minValue = 0;
    _bar.maxValue = 1;
    _bytes = [NSTextField labelWithString:@""];
    _bytes.textColor = [NSColor secondaryLabelColor];
    _timeLeft = [NSTextField labelWithString:toNSString(orv::app::timeLeftText(std::nullopt))];
    _timeLeft.textColor = [NSColor secondaryLabelColor];
    _cancelButton = [NSButton buttonWithTitle:@"İptal" target:self action:@selector(cancelWork:)];
    _cancelButton.keyEquivalent = escapeKey;

    // The button at the row's end, as a Mac's dialog has it.
    NSStackView* buttons = [[NSStackView alloc] init];
    [buttons addView:_cancelButton inGravity:NSStackViewGravityTrailing];

    NSStackView* content = [NSStackView
        stackViewWithViews:[NSArray arrayWithObjects:headingLabel, _file, _bar, _bytes, _timeLeft, buttons, nil]];
    content.orientation = NSUserInterfaceLayoutOrientationVertical;
    content.alignment = NSLayoutAttributeLeading;
    content.edgeInsets = NSEdgeInsetsMake(20, 20, 20, 20);
    [content setCustomSpacing:16 afterView:_timeLeft];
    [_bar.widthAnchor constraintEqualToConstant:420].active = YES;
    [buttons.widthAnchor constraintEqualToAnchor:_bar.widthAnchor].active = YES;

    _window = [[NSWindow alloc] initWithContentRect:NSMakeRect(0, 0, 460, 170)
                                          styleMask:NSWindowStyleMaskTitled | NSWindowStyleMaskClosable
                                            backing:NSBackingStoreBuffered
                                              defer:YES];
    _window.title = title;
    _window.releasedWhenClosed = NO;
    _window.contentView = content;
    _window.delegate = self;
    [_window center];
    return self;
}

- (void)showFile:(NSString*)file fraction:(double)fraction bytes:(NSString*)bytes timeLeft:(NSString*)timeLeft {
    _file.stringValue = file;
    _bar.doubleValue = fraction;
    _bytes.stringValue = bytes;
    if (_cancelButton.enabled) _timeLeft.stringValue = timeLeft;
    // In front without taking the person's keyboard from the Finder: Orv works in the background.
    if (!_window.visible) [_window orderFrontRegardless];
}

- (void)showCancelling {
    _timeLeft.stringValue = toNSString(texts::cancelling);
    _cancelButton.enabled = NO;
}

- (void)cancelWork:(id)sender {
    _cancel();
}

- (BOOL)windowShouldClose:(NSWindow*)sender {
    _cancel();
    return NO;
}

@end

namespace orv::mac_app {

namespace {

NSString* sizeText(std::uint64_t bytes) {
    return [NSByteCountFormatter stringFromByteCount:static_cast<long long>(bytes)
                                          countStyle:NSByteCountFormatterCountStyleFile];
}

// "18 Aralık 2026 19:27": Orv's windows speak Turkish whatever the Mac's language.
NSString* dateText(std::int64_t secondsSinceEpoch) {
    NSDateFormatter* formatter = [[NSDateFormatter alloc] init];
    formatter.locale = [NSLocale localeWithLocaleIdentifier:@"tr_TR"];
    formatter.dateStyle = NSDateFormatterLongStyle;
    formatter.timeStyle = NSDateFormatterShortStyle;
    return [formatter stringFromDate:[NSDate dateWithTimeIntervalSince1970:static_cast<double>(secondsSinceEpoch)]];
}

std::string sideText(const char* title, const app::ConflictSide& side) {
    const std::string what = side.isFolder ? "Klasör" : toUTF8(sizeText(side.size)).value_or(std::string());
    return std::string(title) + " " + what + ", " + toUTF8(dateText(side.modified)).value_or(std::string());
}

class PanelWindow final : public TransferWindow {
public:
    PanelWindow(app::TransferOperation operation, const std::string& destinationFolder, std::function<void()> cancel)
        : operation_(operation),
          panel_([[OrvTransferPanel alloc]
              initWithTitle:toNSString(texts::progressTitle(operation))
                    heading:toNSString(texts::progressHeading(operation, destinationFolder))
                     cancel:std::move(cancel)]) {}

    ~PanelWindow() override {
        // An open question ends unanswered: the work it was for is over.
        answered_.reset();
        if (alert_ != nil) [panel_.window endSheet:alert_.window];
        [panel_.window orderOut:nil];
    }

    void show(const app::TransferProgress& progress, std::optional<std::chrono::seconds> timeLeft) override {
        const double fraction = progress.bytesTotal == 0 ? 0.0
                                                         : static_cast<double>(progress.bytesDone) /
                                                               static_cast<double>(progress.bytesTotal);
        NSString* bytes =
            [NSString stringWithFormat:@"%@ / %@", sizeText(progress.bytesDone), sizeText(progress.bytesTotal)];
        [panel_ showFile:toNSString(app::files::shownBaseName(progress.currentFile))
                fraction:fraction
                   bytes:bytes
                timeLeft:toNSString(app::timeLeftText(timeLeft))];
    }

    void showCancelling() override { [panel_ showCancelling]; }

    void ask(const app::ConflictQuestion& question, Answered answered) override {
        NSAlert* alert = [[NSAlert alloc] init];
        alert.messageText = toNSString(texts::conflictHeading(question));
        alert.informativeText = toNSString(texts::conflictExplanation(operation_, question) + "\n\n" +
                                           sideText(texts::existingSide, question.target) + "\n" +
                                           sideText(texts::arrivingSide(operation_).c_str(), question.source));
        // In the order of the buttons: Return keeps both, the one answer that loses nothing.
        auto choices = std::make_shared<std::vector<app::ConflictChoice>>();
        [alert addButtonWithTitle:@"İkisini de tut"];
        choices->push_back(app::ConflictChoice::keepBoth);
        [alert addButtonWithTitle:@"Atla"];
        choices->push_back(app::ConflictChoice::skip);
        // A file never takes a folder's place, nor a folder a file's: the engine would refuse it.
        if (question.source.isFolder == question.target.isFolder) {
            NSButton* replace = [alert addButtonWithTitle:question.merge() ? @"Birleştir" : @"Değiştir"];
            // Only a replace of a file loses something: the file it replaces.
            replace.hasDestructiveAction = !question.merge();
            choices->push_back(app::ConflictChoice::replace);
        }
        NSButton* cancel = [alert addButtonWithTitle:@"İptal"];
        cancel.keyEquivalent = escapeKey;
        alert.showsSuppressionButton = YES;
        alert.suppressionButton.title = @"Tümüne uygula";

        answered_ = std::make_shared<Answered>(std::move(answered));
        alert_ = alert;
        // Held weakly: a window gone before the answer has nothing to call.
        std::weak_ptr<Answered> pending = answered_;
        NSButton* applyToAll = alert.suppressionButton;
        PanelWindow* window = this;
        if (!panel_.window.visible) [panel_.window orderFrontRegardless];
        // The question is the person's to answer: Orv comes to the front for it.
        [NSApp activate];
        [alert beginSheetModalForWindow:panel_.window
                      completionHandler:^(NSModalResponse response) {
                        auto held = pending.lock();
                        if (!held) return;
                        window->alert_ = nil;
                        const auto index = static_cast<std::size_t>(response - NSAlertFirstButtonReturn);
                        std::optional<app::Conflict> answer;
                        if (response >= NSAlertFirstButtonReturn && index < choices->size())
                            answer = app::Conflict{(*choices)[index], applyToAll.state == NSControlStateValueOn};
                        Answered call = std::move(*held);
                        std::move(call)(answer);
                      }];
    }

private:
    const app::TransferOperation operation_;
    OrvTransferPanel* panel_;
    NSAlert* alert_ = nil;
    std::shared_ptr<Answered> answered_;
};

class AppKitTransferWindows final : public TransferWindows {
public:
    void chooseFolder(app::TransferOperation operation, const std::optional<std::string>& startIn,
                      Chosen chosen) override {
        NSOpenPanel* panel = [NSOpenPanel openPanel];
        panel.canChooseDirectories = YES;
        panel.canChooseFiles = NO;
        panel.allowsMultipleSelection = NO;
        panel.canCreateDirectories = YES;
        panel.message = toNSString(texts::chooserTitle(operation));
        panel.prompt = toNSString(texts::chooserAccept(operation));
        // A folder that is gone leaves the panel where it starts by itself.
        if (startIn) panel.directoryURL = [NSURL fileURLWithPath:toNSString(*startIn) isDirectory:YES];
        auto held = std::make_shared<Chosen>(std::move(chosen));
        // Orv was in the background: the panel is the person's to answer. The system may keep the Finder
        // active, as macOS 14 asks only to be activated; the panel is in front all the same.
        [NSApp activate];
        [panel beginWithCompletionHandler:^(NSModalResponse response) {
          std::optional<std::string> folder;
          if (response == NSModalResponseOK && panel.URL != nil) folder = toUTF8(panel.URL.path);
          std::move (*held)(std::move(folder));
        }];
        [panel orderFrontRegardless];
    }

    std::unique_ptr<TransferWindow> open(app::TransferOperation operation, const std::string& destinationFolder,
                                         std::function<void()> cancel) override {
        return std::make_unique<PanelWindow>(operation, destinationFolder, std::move(cancel));
    }
};

class DispatchQueues final : public Queues {
public:
    void apart(Task work) override {
        // A transfer's queue of its own: one that waits for the person holds up no other.
        dispatch_async(dispatch_queue_create("app.orv.mac.transfer", DISPATCH_QUEUE_SERIAL), ^{ work(); });
    }

    void onMain(Task task, std::chrono::milliseconds delay) override {
        dispatch_block_t run = ^{ task(); };
        if (delay.count() == 0) {
            dispatch_async(dispatch_get_main_queue(), run);
        } else {
            dispatch_after(dispatch_time(DISPATCH_TIME_NOW, std::chrono::nanoseconds(delay).count()),
                           dispatch_get_main_queue(), run);
        }
    }
};

}  // namespace

std::unique_ptr<Queues> dispatchQueues() { return std::make_unique<DispatchQueues>(); }

std::unique_ptr<TransferWindows> appKitTransferWindows() { return std::make_unique<AppKitTransferWindows>(); }

}  // namespace orv::mac_app
