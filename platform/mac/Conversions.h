// Between the core's plain values (text, file URLs, menus, images) and their Cocoa objects, written
// once for the principal class and the platform components alike.
#pragma once

#import <AppKit/AppKit.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/FileURL.h"
#include "platform/Menu.h"

// What every command item of a converted menu sends the principal object, which adopts this
// protocol: the host delivers the item the user chose.
@protocol OrvMenuItemHandling
- (IBAction)handle:(NSMenuItem*)sender;
@end

namespace orv::mac {

// Never nil. Every text crossing here began as an NSString or a constant, so it is valid UTF-8; one
// that is not becomes the empty string rather than nil, which no Cocoa call here accepts.
NSString* toNSString(std::string_view text);
// The UTF-8 form; none for nil or for a string that has no UTF-8 form.
std::optional<std::string> toUTF8(NSString* text);

// A directory URL stays one; any other URL is left for Foundation to tell from the file system, as
// a URL made from a bare path is.
NSURL* toNSURL(const FileURL& url);
// By the URL's path. Every URL the host and Foundation hand over here is a file URL, which always has
// one.
FileURL toFileURL(NSURL* url);

// A fresh menu tree owned by the caller: every item with the core's title, tag, key equivalent and
// image, the action handle: of OrvMenuItemHandling where the core asks for it, and no target, so the
// host delivers the action to the principal object.
NSMenu* toNSMenu(const Menu& menu);
// Never nil: the empty image when the core has none or the system lacks the symbol.
NSImage* toToolbarImage(const Image& image);
// What the core reads back from the item the user chose: its tag and title.
MenuItem chosenMenuItem(NSMenuItem* item);

}  // namespace orv::mac
