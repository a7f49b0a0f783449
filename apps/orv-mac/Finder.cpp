#include "apps/orv-mac/Finder.h"

#include <optional>
#include <string_view>
#include <utility>

namespace orv::mac_app {

// Each item by its URL, which names the item itself: an alias made of an item follows a link to what
// it points to. The insertion location is missing, and the selection empty, where the Finder has none
// to give (an error inside its `try`).
const char* const finderContextScript = R"(with timeout of 10 seconds
	tell application "Finder"
		try
			set foundURLs to {URL of (get insertion location)}
		on error
			set foundURLs to {""}
		end try
		try
			repeat with pickedItem in (get selection)
				set end of foundURLs to URL of (contents of pickedItem)
			end repeat
		on error
			set foundURLs to {item 1 of foundURLs}
		end try
	end tell
end timeout
return foundURLs
)";

namespace {

int hexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

// The path of a local file URL as the Finder writes one ("file:///Users/ay%C5%9Fe/Proje/"): its
// escapes decoded, without the last "/" of a folder's; none for any other URL.
std::optional<std::string> localPath(std::string_view url) {
    constexpr std::string_view scheme = "file://";
    if (!url.starts_with(scheme)) return std::nullopt;
    url.remove_prefix(scheme.size());
    if (url.starts_with("localhost/")) url.remove_prefix(std::string_view("localhost").size());
    if (!url.starts_with('/')) return std::nullopt;
    std::string path;
    for (std::size_t at = 0; at < url.size(); ++at) {
        if (url[at] != '%') {
            path += url[at];
            continue;
        }
        const int high = at + 2 < url.size() ? hexValue(url[at + 1]) : -1;
        const int low = high >= 0 ? hexValue(url[at + 2]) : -1;
        // A NUL would end the path early in every call the engine makes.
        if (low < 0 || (high == 0 && low == 0)) return std::nullopt;
        path += static_cast<char>(high * 16 + low);
        at += 2;
    }
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

app::ActionError finderFailure(const ScriptError& error) {
    std::string detail = "AppleScript error " + std::to_string(error.number) + ": " + error.message;
    switch (error.number) {
    case notPermittedError:
        return {
            "Orv'un Finder'ı yönetmesine izin verilmemiş, bu yüzden Finder'da seçilenler okunamadı; hiçbir "
            "şey yapılmadı. İzin vermek için Sistem Ayarları › Gizlilik ve Güvenlik › Otomasyon'da Orv'un "
            "altındaki “Finder”ı açın.",
            std::move(detail)};
    case timedOutError: return {"Finder zamanında yanıt vermedi; hiçbir şey yapılmadı.", std::move(detail)};
    case notRunningError: return {"Finder çalışmıyor; hiçbir şey yapılmadı.", std::move(detail)};
    default: return {"Finder'da seçilenler okunamadı; hiçbir şey yapılmadı.", std::move(detail)};
    }
}

}  // namespace

std::variant<PickedContext, app::ActionError> pickedContext(const ScriptResult& result) {
    if (const auto* error = std::get_if<ScriptError>(&result)) return finderFailure(*error);
    const auto& urls = std::get<std::vector<std::string>>(result);
    if (urls.empty()) return finderFailure({0, "the script gave no list"});
    PickedContext context;
    // A front window that shows no folder of this Mac's (a server's, the Computer window) has nothing
    // to paste into.
    context.targeted = localPath(urls.front());
    for (auto url = urls.begin() + 1; url != urls.end(); ++url) {
        auto path = localPath(*url);
        if (!path)
            return app::ActionError{"Finder'da seçilenlerden biri bu Mac'te bir dosya ya da klasör değil (" + *url +
                                        "); hiçbir şey yapılmadı.",
                                    "not a local file URL: " + *url};
        context.selected.push_back(std::move(*path));
    }
    return context;
}

void FinderDesktop::verifyHost(const ActionPost&, HostVerdict verdict) { verdict(std::nullopt); }

void FinderDesktop::askPickedContext(const ActionPost&, ContextAnswer answer) {
    script_.run([answer = std::move(answer)](ScriptResult result) { answer(pickedContext(result)); });
}

}  // namespace orv::mac_app
