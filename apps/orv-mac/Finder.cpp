#include "apps/orv-mac/Finder.h"

#include <utility>

namespace orv::mac_app {

// POSIX paths are made outside the Finder's block, where AppleScript's own `POSIX path of` applies; the
// insertion location is missing where the Finder has none to give (an error inside the block).
const char* const finderContextScript = R"(with timeout of 10 seconds
	tell application "Finder"
		set pickedItems to selection as alias list
		try
			set targetFolder to insertion location as alias
		on error
			set targetFolder to missing value
		end try
	end tell
end timeout
if targetFolder is missing value then
	set answer to {""}
else
	set answer to {POSIX path of targetFolder}
end if
repeat with pickedItem in pickedItems
	set end of answer to POSIX path of pickedItem
end repeat
return answer
)";

namespace {

// A folder's POSIX path ends in "/"; the engine and the messages name it without.
std::string withoutTrailingSlash(std::string path) {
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
    const auto& texts = std::get<std::vector<std::string>>(result);
    if (texts.empty()) return finderFailure({0, "the script gave no list"});
    PickedContext context;
    if (!texts.front().empty()) context.targeted = withoutTrailingSlash(texts.front());
    for (auto item = texts.begin() + 1; item != texts.end(); ++item)
        context.selected.push_back(withoutTrailingSlash(*item));
    return context;
}

void FinderDesktop::verifyHost(const ActionPost&, HostVerdict verdict) { verdict(std::nullopt); }

void FinderDesktop::askPickedContext(const ActionPost&, ContextAnswer answer) {
    script_.run([answer = std::move(answer)](ScriptResult result) { answer(pickedContext(result)); });
}

}  // namespace orv::mac_app
