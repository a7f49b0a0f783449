// Conversions between the core's values and Cocoa objects. Menus are rebuilt from scratch on every
// request; nothing made here is kept.
#import "platform/mac/Conversions.h"

namespace orv::mac {

namespace {

// Menu images carry no accessibility description; the toolbar's carries one.
NSImage* symbolImage(const Image& image) {
    if (image.isEmpty()) return nil;
    NSString* description = image.accessibilityDescription ? toNSString(*image.accessibilityDescription) : nil;
    return [NSImage imageWithSystemSymbolName:toNSString(image.systemSymbolName) accessibilityDescription:description];
}

NSMenuItem* toNSMenuItem(const MenuItem& item) {
    if (item.isSeparator) return [NSMenuItem separatorItem];
    SEL action = item.action == MenuItem::Action::handle ? @selector(handle:) : nullptr;
    NSMenuItem* converted = [[NSMenuItem alloc] initWithTitle:toNSString(item.title)
                                                       action:action
                                                keyEquivalent:toNSString(item.keyEquivalent)];
    converted.tag = static_cast<NSInteger>(item.tag);
    if (item.image) converted.image = symbolImage(*item.image);
    if (item.submenu) converted.submenu = toNSMenu(*item.submenu);
    return converted;
}

}  // namespace

NSString* toNSString(std::string_view text) {
    NSString* converted = [[NSString alloc] initWithBytes:text.data() length:text.size() encoding:NSUTF8StringEncoding];
    if (converted == nil) return @"";
    return converted;
}

std::optional<std::string> toUTF8(NSString* text) {
    const char* utf8 = text.UTF8String;
    if (utf8 == nullptr) return std::nullopt;
    return std::string(utf8);
}

NSURL* toNSURL(const FileURL& url) {
    NSString* path = toNSString(url.path());
    if (url.hasDirectoryPath()) return [NSURL fileURLWithPath:path isDirectory:YES];
    return [NSURL fileURLWithPath:path];
}

FileURL toFileURL(NSURL* url) {
    return FileURL::fileURLWithPath(toUTF8(url.path).value_or(std::string()), url.hasDirectoryPath);
}

NSMenu* toNSMenu(const Menu& menu) {
    NSMenu* converted = [[NSMenu alloc] initWithTitle:toNSString(menu.title)];
    for (const MenuItem& item : menu.items) [converted addItem:toNSMenuItem(item)];
    return converted;
}

NSImage* toToolbarImage(const Image& image) {
    NSImage* symbol = symbolImage(image);
    if (symbol == nil) return [[NSImage alloc] init];
    return symbol;
}

MenuItem chosenMenuItem(NSMenuItem* item) {
    return MenuItem{.title = toUTF8(item.title).value_or(std::string()), .tag = item.tag};
}

}  // namespace orv::mac
