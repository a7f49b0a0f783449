// Case folding on the Mac, by Core Foundation, as its file systems that ignore case fold.
#include "apps/orv-app/files/FoldedCase.h"

#include <CoreFoundation/CoreFoundation.h>

#include <memory>
#include <type_traits>

namespace orv::app::files {

namespace {

// unique_ptr calls this only for a pointer that is not null, which matters because CFRelease must
// not be given null.
struct Release {
    void operator()(CFTypeRef object) const { CFRelease(object); }
};
// Ref is itself a pointer type, so its pointer is removed here for unique_ptr to add it back.
template <typename Ref>
using CFPtr = std::unique_ptr<std::remove_pointer_t<Ref>, Release>;

}  // namespace

std::string foldedCase(const std::string& name) {
    const CFPtr<CFStringRef> text(
        CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(name.data()),
                                static_cast<CFIndex>(name.size()), kCFStringEncodingUTF8, false));
    if (!text) return name;  // not UTF-8
    // CFStringFold changes its string in place, hence a mutable copy; the 0 sets no limit on its
    // length.
    const CFPtr<CFMutableStringRef> folded(CFStringCreateMutableCopy(kCFAllocatorDefault, 0, text.get()));
    if (!folded) return name;
    CFStringFold(folded.get(), kCFCompareCaseInsensitive, nullptr);
    const CFRange all = CFRangeMake(0, CFStringGetLength(folded.get()));
    CFIndex bytes = 0;
    // With no buffer this call only counts the UTF-8 bytes; the second call fills a string of
    // exactly that size, as folding may change the length.
    CFStringGetBytes(folded.get(), all, kCFStringEncodingUTF8, 0, false, nullptr, 0, &bytes);
    std::string result(static_cast<std::size_t>(bytes), '\0');
    CFStringGetBytes(folded.get(), all, kCFStringEncodingUTF8, 0, false, reinterpret_cast<UInt8*>(result.data()), bytes,
                     nullptr);
    return result;
}

}  // namespace orv::app::files
