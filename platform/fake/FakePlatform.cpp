/*
 * Answers the platform interfaces from state that a test sets beforehand, and appends what the
 * code under test does to one ordered list of effects. The setters and the overrides meet only in
 * the member fields, so a changed answer shows at the next query. Launch completions are stored
 * rather than called, and wait until the test completes them by index. The mutex covers the
 * effects, the serial and the count of running checks; the other fields are accessed without it.
 */
#include "platform/fake/FakePlatform.h"

#include <algorithm>
#include <cstdint>
#include <thread>

#include <unicode/ustring.h>

#include "platform/posix/Posix.h"

namespace orv::fake {

namespace {
// Well-formed UTF-8 as ICU reads it: overlong forms, surrogates and code points above U+10FFFF are not.
bool isUtf8(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<std::int32_t>(text.size()), &status);
    // With no buffer to write to, ICU reports an overflow for well-formed text too, so success
    // cannot be the test; only the invalid-character status rejects a name. Empty text passes.
    return status != U_INVALID_CHAR_FOUND;
}
}  // namespace

FakePlatform::FakePlatform() = default;

Platform FakePlatform::platform() {
    // The interfaces are private bases, so the conversions of *this compile only inside the class;
    // a test reaches the overrides through this value.
    return Platform{*this, *this, *this, *this, *this, applicationSupport_, *this, mainQueue_, collator_, *this};
}

void FakePlatform::targetFolder(std::optional<std::string> path) {
    targeted_.reset();
    if (path) targeted_ = FileURL::fileURLWithPath(*path, true);
}

void FakePlatform::selectItems(std::vector<std::string> paths) {
    // Made empty first, so an empty `paths` gives an empty selection, which differs from the
    // absent one of selectNothing().
    selected_.emplace();
    for (const auto& path : paths) selected_->push_back(FileURL::fileURLWithPath(path));
}

void FakePlatform::selectNothing() { selected_.reset(); }

void FakePlatform::markFolder(const std::string& path) { directoryFlags_[path] = true; }
void FakePlatform::markFile(const std::string& path) { directoryFlags_[path] = false; }
// The entry exists but holds no value: isDirectory() then answers nullopt instead of asking the
// real file system.
void FakePlatform::markUnreadable(const std::string& path) { directoryFlags_[path] = std::nullopt; }
void FakePlatform::removeSymbol(std::string name) { missingSymbols_.insert(std::move(name)); }

void FakePlatform::setVolumes(std::optional<std::vector<FakeVolume>> volumes) { volumes_ = std::move(volumes); }

void FakePlatform::mount(FakeVolume volume) {
    if (!volumes_) volumes_.emplace();
    volumes_->push_back(std::move(volume));
    // Posted after the list has changed, so an observer that asks for the volumes finds the new
    // one.
    postWorkspaceNotification(WorkspaceNotification::didMount);
}

// Removes every volume with exactly this path. The notification goes out even when none matched.
void FakePlatform::unmount(const std::string& path) {
    if (volumes_) std::erase_if(*volumes_, [&](const FakeVolume& v) { return v.url.path() == path; });
    postWorkspaceNotification(WorkspaceNotification::didUnmount);
}

void FakePlatform::postWorkspaceNotification(WorkspaceNotification name) { observers_.post(name); }

void FakePlatform::setMainAppRunning(bool running) { mainAppRunning_ = running; }

std::size_t FakePlatform::runningChecks() const {
    std::lock_guard lock(mutex_);
    return runningChecks_;
}

// `index` counts the openApplication() calls from 0, and at() throws for one not made yet. The
// slot is emptied but kept, so later indices stay valid. The completion is moved out before it
// runs because it may open another application, which can reallocate the vector.
void FakePlatform::completeLaunch(std::size_t index, std::error_code error) {
    auto completion = std::exchange(completions_.at(index), nullptr);
    completion(error);
}

void FakePlatform::completeLaunchOnAnotherThread(std::size_t index, std::error_code error) {
    auto completion = std::exchange(completions_.at(index), nullptr);
    // Joined at once, so the completion has returned before this does. The mutex is not held
    // meanwhile, which leaves the completion free to record effects.
    std::thread([completion = std::move(completion), error] { completion(error); }).join();
}

void FakePlatform::setUserEntry(std::optional<UserEntry> entry) { userEntry_ = std::move(entry); }
void FakePlatform::setProcessHome(std::string path) { processHome_ = std::move(path); }
void FakePlatform::setMainBundle(std::string path) { mainBundle_ = std::move(path); }
void FakePlatform::setCollationLocale(const std::string& locale) { collator_ = icu::IcuCollator(locale); }

std::vector<Effect> FakePlatform::effects() const {
    std::lock_guard lock(mutex_);
    return effects_;
}

template <typename T>
static std::vector<T> effectsOf(const std::vector<Effect>& effects) {
    std::vector<T> found;
    for (const auto& effect : effects)
        if (auto* e = std::get_if<T>(&effect)) found.push_back(*e);
    return found;
}

std::vector<DirectoriesRegistered> FakePlatform::registrations() const {
    return effectsOf<DirectoriesRegistered>(effects());
}
std::vector<NotificationPosted> FakePlatform::posted() const { return effectsOf<NotificationPosted>(effects()); }
std::vector<LaunchRequested> FakePlatform::launches() const { return effectsOf<LaunchRequested>(effects()); }
std::optional<std::string> FakePlatform::pasteboardText() const { return pasteboard_; }

// Clears the effects alone: serials, stored completions, kept contexts and the pasteboard's text
// carry on. After two posts and a clear, the next post is number 3, and positions in launches() no
// longer match the indices completeLaunch() takes.
void FakePlatform::clearEffects() {
    std::lock_guard lock(mutex_);
    effects_.clear();
}

void FakePlatform::record(Effect effect) {
    std::lock_guard lock(mutex_);
    effects_.push_back(std::move(effect));
}

void FakePlatform::setDirectoryURLs(const std::unordered_set<FileURL>& urls) { record(DirectoriesRegistered{urls}); }
std::optional<FileURL> FakePlatform::targetedURL() const { return targeted_; }
std::optional<std::vector<FileURL>> FakePlatform::selectedItemURLs() const { return selected_; }

void FakePlatform::keepPickedContext(std::uint32_t serial, const std::optional<FileURL>& targeted,
                                     const std::vector<FileURL>& selected) {
    KeptContext kept{serial, targeted ? std::optional(targeted->path()) : std::nullopt, {}};
    for (const auto& url : selected) kept.selected.push_back(url.path());
    kept_.push_back(std::move(kept));
}

void FakePlatform::addObserver(std::weak_ptr<const void> observer, std::function<void()> selector,
                               WorkspaceNotification name) {
    observers_.add(std::move(observer), std::move(selector), name);
}

std::size_t FakePlatform::runningApplicationCount(std::string_view bundleIdentifier) const {
    std::lock_guard lock(mutex_);
    ++runningChecks_;
    // Calls for other identifiers are counted as well, though they get 0.
    return mainAppRunning_ && bundleIdentifier == "app.orv.mac" ? 1 : 0;
}

void FakePlatform::openApplication(const FileURL& url, OpenConfiguration configuration, LaunchCompletion completion) {
    record(LaunchRequested{url, configuration.activates});
    completions_.push_back(std::move(completion));
}

std::optional<std::uint32_t> FakePlatform::postNotification(const std::string& name, const std::string& object) {
    std::uint32_t serial = 0;
    {
        // Scoped to release the mutex before record() locks it again; it is not recursive.
        std::lock_guard lock(mutex_);
        serial = ++lastSerial_;
    }
    record(NotificationPosted{name, object, mainQueue_.now(), serial});
    return serial;
}

void FakePlatform::clearContents() {
    pasteboard_.reset();
    record(PasteboardCleared{});
}

void FakePlatform::setString(const std::string& text) {
    pasteboard_ = text;
    record(PasteboardStringSet{text});
}

std::optional<std::vector<FileURL>> FakePlatform::mountedVolumeURLs(VolumeEnumerationOptions options) const {
    if (!volumes_) return std::nullopt;
    const bool skipHidden =
        (static_cast<unsigned>(options) & static_cast<unsigned>(VolumeEnumerationOptions::skipHiddenVolumes)) != 0;
    std::vector<FileURL> urls;
    for (const auto& volume : *volumes_)
        if (!(skipHidden && volume.hidden)) urls.push_back(volume.url);
    return urls;
}

std::optional<std::vector<std::string>> FakePlatform::contentsOfDirectory(const std::string& path) const {
    auto names = posix::listDirectory(path);
    // Keeps the order of the remaining names; a failed listing stays nullopt, distinct from an
    // empty folder.
    if (names) std::erase_if(*names, [](const std::string& name) { return !isUtf8(name); });
    return names;
}

std::optional<bool> FakePlatform::isDirectory(const FileURL& url) const {
    // Looked up with find() so that a path marked unreadable, present without a value, is told
    // apart from one never marked.
    if (auto flag = directoryFlags_.find(url.path()); flag != directoryFlags_.end()) return flag->second;
    return posix::isDirectory(url.path());
}

uid_t FakePlatform::realUserID() const { return 501; }
std::optional<UserEntry> FakePlatform::userEntry(uid_t) const { return userEntry_; }
std::string FakePlatform::processHomeDirectory() const { return processHome_; }
FileURL FakePlatform::mainBundleURL() const { return FileURL::fileURLWithPath(mainBundle_, true); }
bool FakePlatform::hasSystemSymbol(std::string_view name) const { return !missingSymbols_.contains(name); }

}  // namespace orv::fake
