// The extension's effects on the world as orv-host shows them: one line per pasteboard write, launch
// request and posted notification, in the order they happen. The reporting components sit between the
// extension and the Linux platform's own, print, and pass every call on. All on the main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/DistributedNotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

namespace orv::host {

class EffectPrinter {
public:
    // One JSON object a line ({"effect": …}) or plain text for a person.
    explicit EffectPrinter(bool json) : json_(json) {}

    void pasteboard(const std::string& text);
    void launch(const FileURL& url, bool activates);
    void post(const std::string& name, const std::string& object);

    // Heard around every line, so that an interactive session can clear its prompt and show it again.
    void aroundEachLine(std::function<void()> before, std::function<void()> after) {
        beforeLine_ = std::move(before);
        afterLine_ = std::move(after);
    }
    std::size_t linesPrinted() const { return lines_; }

private:
    void print(const std::string& line);

    bool json_;
    std::size_t lines_ = 0;
    std::function<void()> beforeLine_;
    std::function<void()> afterLine_;
};

class ReportingWorkspace final : public Workspace {
public:
    ReportingWorkspace(Workspace& workspace, EffectPrinter& printer) : workspace_(workspace), printer_(printer) {}

    void addObserver(std::weak_ptr<const void> observer, std::function<void()> selector,
                     WorkspaceNotification name) override {
        workspace_.addObserver(std::move(observer), std::move(selector), name);
    }
    std::size_t runningApplicationCount(std::string_view bundleIdentifier) const override {
        return workspace_.runningApplicationCount(bundleIdentifier);
    }
    void openApplication(const FileURL& url, OpenConfiguration configuration, LaunchCompletion completion) override {
        printer_.launch(url, configuration.activates);
        workspace_.openApplication(url, configuration, std::move(completion));
    }

private:
    Workspace& workspace_;
    EffectPrinter& printer_;
};

class ReportingNotificationCenter final : public DistributedNotificationCenter {
public:
    ReportingNotificationCenter(DistributedNotificationCenter& center, EffectPrinter& printer)
        : center_(center), printer_(printer) {}

    std::optional<std::uint32_t> postNotification(const std::string& name, const std::string& object) override {
        const auto serial = center_.postNotification(name, object);
        printer_.post(name, object);
        return serial;
    }

private:
    DistributedNotificationCenter& center_;
    EffectPrinter& printer_;
};

class ReportingPasteboard final : public Pasteboard {
public:
    ReportingPasteboard(Pasteboard& pasteboard, EffectPrinter& printer) : pasteboard_(pasteboard), printer_(printer) {}

    void clearContents() override { pasteboard_.clearContents(); }
    void setString(const std::string& text) override {
        pasteboard_.setString(text);
        printer_.pasteboard(text);
    }

private:
    Pasteboard& pasteboard_;
    EffectPrinter& printer_;
};

}  // namespace orv::host
