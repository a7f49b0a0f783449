/*
 * Formats each effect as one line, JSON or plain, and hands it to print, which counts and flushes
 * it.
 */
#include "apps/orv-host/Effects.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace orv::host {

namespace {
std::string dump(const nlohmann::ordered_json& value) {
    // Indent -1 keeps the value on one line, and `replace` puts U+FFFD for invalid UTF-8, where
    // the default would throw.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
}  // namespace

void EffectPrinter::pasteboard(const std::string& text) {
    if (json_) print(dump({{"effect", "pasteboard"}, {"text", text}}));
    else print("pasteboard: " + dump(text));
}

void EffectPrinter::launch(const FileURL& url, bool activates) {
    if (json_) print(dump({{"effect", "launch"}, {"url", url.path()}, {"activates", activates}}));
    else print("launch: " + url.path() + (activates ? " (brought to the front)" : " (in the background)"));
}

void EffectPrinter::post(const std::string& name, const std::string& object) {
    if (json_) print(dump({{"effect", "post"}, {"name", name}, {"object", object}}));
    else print("post: " + name + " " + object);
}

void EffectPrinter::print(const std::string& line) {
    if (beforeLine_) beforeLine_();
    ++lines_;
    std::printf("%s\n", line.c_str());
    // Flushed before afterLine_, so the line is out before a prompt is drawn again.
    std::fflush(stdout);
    if (afterLine_) afterLine_();
}

}  // namespace orv::host
