/*
 * Builds the Turkish sentences that tell the person how a copy or move went, from one file's
 * failure to the summary of the whole transfer. A reason is a bare fragment, either picked from a
 * failed step's cause or taken from the fixed texts, and is then set into a sentence that begins
 * with the file's quoted name. The summary relies on that beginning: it looks for the name at the
 * head of each failure's message, so that a source already told there is not named a second time.
 * Nothing is kept between calls, and each text is made from the arguments alone.
 */
#include "apps/orv-app/transfer/Messages.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "apps/orv-app/files/ShownName.h"

namespace orv::app {

namespace {

// A sentence begins with a capital; the first letter of a text is ASCII, or a file's name in quotes.
void capitalise(std::string& text) {
    // Only a to z is changed: a text that begins with a digit or with the opening quote, whose
    // first byte in UTF-8 is above ASCII, is left as it is.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
}

bool copying(TransferOperation operation) { return operation == TransferOperation::copy; }

// Whether a failure names `source` already: each failure's message begins with the name of its file.
bool toldByAFailure(const TransferResult& result, const std::string& source) {
    // Must match how notDoneMessage and contentsMovedMessage begin: the quoted base name, then a
    // space. If their word order changes, this test stops matching and summary names such sources
    // twice.
    const std::string name = shown(source) + " ";
    return std::ranges::any_of(result.errors,
                               [&](const ActionError& error) { return error.message.starts_with(name); });
}

// The sources in `state` that no failure names already, by name, up to namedAtMost of them, then how
// many more.
std::string namesOf(const TransferResult& result, SourceState state) {
    // Every match is collected, not just the first few, because someOf needs the full number to
    // say how many are left over.
    std::vector<std::string> names;
    for (const auto& source : result.sources)
        if (source.state == state && !toldByAFailure(result, source.source)) names.push_back(shown(source.source));
    return someOf(names);
}

// "İzinler ve sahipler hedefteki dosya sisteminde korunamadı." for the pieces not kept.
std::string unkeptSentence(files::MetadataPieces unkept) {
    using files::MetadataPiece;
    // The order here is the order in which the pieces are named in the sentence.
    const std::pair<MetadataPiece, const char*> words[] = {
        {MetadataPiece::permissions, "izinler"},
        {MetadataPiece::owner, "sahipler"},
        {MetadataPiece::acl, "erişim listeleri (ACL)"},
        {MetadataPiece::attributes, "genişletilmiş öznitelikler"},
        {MetadataPiece::times, "zamanlar"},
        {MetadataPiece::hardLinks, "sabit bağlantılar (her ad ayrı bir dosya oldu)"},
    };
    std::vector<std::string> named;
    for (const auto& [piece, word] : words)
        if (unkept.contains(piece)) named.emplace_back(word);
    std::string text;
    // Commas between the pieces and "ve" before the last: three of them give "izinler, sahipler ve
    // zamanlar", two give "izinler ve sahipler".
    for (std::size_t i = 0; i < named.size(); ++i)
        text += (i == 0 ? "" : i + 1 == named.size() ? " ve " : ", ") + named[i];
    // Turkish capitalises i as İ.
    if (text.starts_with('i')) text.replace(0, 1, "İ");
    else capitalise(text);
    return text + " hedefteki dosya sisteminde korunamadı.";
}

}  // namespace

std::string shown(const std::string& path) { return "“" + files::shownBaseName(path) + "”"; }

std::string someOf(const std::vector<std::string>& names) {
    std::string text;
    // With seven names, the first five are joined by commas and " ve 2 öğe daha" follows; with
    // five or fewer nothing is added, and an empty list gives an empty text.
    for (std::size_t i = 0; i < std::min(names.size(), namedAtMost); ++i) text += (i == 0 ? "" : ", ") + names[i];
    if (names.size() > namedAtMost) text += " ve " + std::to_string(names.size() - namedAtMost) + " öğe daha";
    return text;
}

// `why` comes without a capital or a full stop, since it stands after the colon and the stop is
// added here.
std::string notDoneMessage(const std::string& path, TransferOperation operation, const std::string& why) {
    return shown(path) + " " + (copying(operation) ? "kopyalanamadı" : "taşınamadı") + ": " + why + ".";
}

std::string contentsMovedMessage(const std::string& folder) {
    return shown(folder) +
           " klasörünün içindekiler taşındı; klasör işlem sırasında değiştirildiği için kaynakta "
           "bırakıldı.";
}

std::string reasonFor(const files::StepFailure& failure, const std::string& path) {
    using files::Cause;
    switch (failure.cause()) {
    case Cause::noSpace: return "hedefte yer kalmadı; kaynak yerinde duruyor";
    case Cause::readOnly: return "hedef salt okunur";
    case Cause::gone: return "artık yerinde yok";
    case Cause::denied: return "izin yok";
    case Cause::nameTooLong: return "hedefteki yolu ya da adı çok uzun";
    case Cause::badName: return "bu ad hedefte kullanılamıyor";
    case Cause::unsupported: return "bu türden bir dosya kopyalanamıyor";
    case Cause::changedMeanwhile:
        // Full paths are compared, though only the base name is shown. For "/d/sub/a.txt" with a
        // failure on "/d/sub" the reason becomes "“sub” işlem sırasında değiştirildi", so the
        // person sees that the folder changed and not the file.
        if (!failure.path.empty() && failure.path != path)
            return shown(failure.path) + " " + reason::changedMeanwhile();
        return reason::changedMeanwhile();
    // These causes have no wording of their own and leave the switch for the general sentence
    // below it.
    case Cause::cancelled:
    case Cause::exists:
    case Cause::failed: break;
    }
    return "bir hata oluştu";
}

namespace reason {
// Like the other reasons here, a fragment in lower case with no full stop, ready to be put after
// the colon in notDoneMessage.
std::string intoItself(TransferOperation operation) {
    return copying(operation) ? "bir klasör kendi içine kopyalanamaz" : "bir klasör kendi içine taşınamaz";
}
std::string ontoItself(TransferOperation operation) {
    return copying(operation) ? "kendi üzerine kopyalanamaz, zaten bu klasörde" : "zaten bu klasörde";
}
std::string fileForFolder(const std::string& target) {
    return "bir dosya ile bir klasör birbirinin yerine konmaz, " + shown(target) + " yerinde bırakıldı";
}
std::string gone() { return "artık yerinde yok"; }
std::string folded() {
    return "hedefte bu ad, aynı işlemde oraya konan başka bir öğenin adıyla aynı sayılıyor; bu dosya sisteminde "
           "büyük/küçük harf ayrımı yok";
}
std::string placedTwice() { return "aynı adda bir öğe bu işlemde oraya az önce kondu, o yerinde bırakıldı"; }
std::string partlyCopiedKept() { return "bir kısmı kopyalanamadığından kaynak yerinde bırakıldı"; }
std::string copiedNotRemoved() { return "kopyalandı ama kaynağı silinemedi; iki yerde de duruyor"; }
std::string changedAfterCopy() {
    return "kopyalandıktan sonra değişti; yeni hâli kaynakta duruyor, hedefteki kopya değişiklikten önceki hâli";
}
std::string newItemsInFolder() {
    return "taşınırken içine yeni öğeler kondu; klasör onlarla birlikte kaynakta duruyor";
}
// Has no subject of its own, so that reasonFor can use it alone or put another entry's name before
// it.
std::string changedMeanwhile() { return "işlem sırasında değiştirildi"; }
std::string notWrittenOut() { return "kopyası diske yazılamadı; kaynak yerinde bırakıldı, kopyası hedefte"; }
}  // namespace reason

std::string destinationMessage(const std::string& folder, bool found, bool isFolder, TransferOperation operation) {
    // The order of the tests matters: `isFolder` counts only once the folder was found, and a
    // folder that was found and is one can only have been unreadable.
    const std::string why = !found ? "bulunamadı" : !isFolder ? "bir klasör değil" : "okunamadı";
    return "Hedef klasör " + shown(folder) + " " + why + "; hiçbir şey " +
           (copying(operation) ? "kopyalanmadı." : "taşınmadı.");
}

std::string summary(const TransferResult& result, TransferOperation operation, const std::string& wholeListIn) {
    const bool copy = copying(operation);
    std::uint64_t counts[4] = {};
    // The state's numeric value is the index, so SourceState must keep to 0 to 3 in the order of
    // `verbs` below; a new or moved state needs both arrays and the loop changed with it.
    for (const auto& source : result.sources) ++counts[static_cast<int>(source.state)];
    const char* verbs[4] = {copy ? "kopyalandı" : "taşındı", copy ? "kısmen kopyalandı" : "kısmen taşındı", "atlandı",
                            copy ? "kopyalanmadı" : "taşınmadı"};
    std::string text;
    // A lone source left undone is told by the failure that names it, if there is one, alone.
    const bool toldAlone = result.sources.size() == 1 && result.sources.front().state == SourceState::notDone &&
                           toldByAFailure(result, result.sources.front().source);
    for (int state = 0; state < 4 && !toldAlone; ++state) {
        if (counts[state] == 0) continue;
        if (!text.empty()) text += ", ";
        // One source is named; more are counted, and those not wholly done named after their count.
        std::string subject = std::to_string(counts[state]) + " öğe";
        if (result.sources.size() == 1) subject = shown(result.sources.front().source);
        // Of three copied sources, two done and “c” not done with no failure naming it, this gives
        // "2 öğe kopyalandı, 1 öğe kopyalanmadı (“c”)". Were “c” named by a failure, the brackets
        // would be left out.
        text += subject + " " + verbs[state];
        const auto kind = static_cast<SourceState>(state);
        if (result.sources.size() > 1 && (kind == SourceState::partlyDone || kind == SourceState::notDone)) {
            if (const std::string names = namesOf(result, kind); !names.empty()) text += " (" + names + ")";
        }
    }
    if (!toldAlone) {
        // Reached with an empty text only when there are no sources, as each source adds to one of
        // the counts.
        if (text.empty()) text = copy ? "Hiçbir şey kopyalanmadı" : "Hiçbir şey taşınmadı";
        text += ".";
    }
    if (result.cancelled) text += " İşlem iptal edildi.";
    // Every file not copied is named, up to what a notification shows; past that, the rest is
    // counted and the person told where the whole list is.
    const std::size_t named = std::min(result.errors.size(), namedAtMost);
    // Each message is a whole sentence with its own full stop, so a space is enough to join them.
    for (std::size_t i = 0; i < named; ++i) text += " " + result.errors[i].message;
    if (result.errors.size() > named) {
        text += " ";
        text += std::to_string(result.errors.size() - named) +
                " sorun daha var; hepsinin listesi Orv'un kaydında: " + wholeListIn + ".";
    }
    if (!result.unkept.empty()) text += " " + unkeptSentence(result.unkept);
    // When a lone source is told by its failure, nothing was written before the first appended
    // sentence, whose joining space would otherwise open the text.
    if (text.starts_with(' ')) text.erase(0, 1);
    capitalise(text);
    return text;
}

}  // namespace orv::app
