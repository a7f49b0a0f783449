/*
 * Extracts the top-level string values of an XML property list and derives the path of a bundle's
 * executable from them. GMarkup drives three callbacks that share one Reader: the start of an
 * element checks the document's shape and clears the text, character data fills it, and the end of
 * the element either remembers it as a key or stores it under the key before it. The depth counter
 * tells top-level entries from nested ones. Errors are reduced to an empty optional.
 */
#include "platform/linux/InfoPlist.h"

#include <cstring>
#include <string_view>

#include <glib.h>

#include "platform/linux/GObjectPtr.h"

namespace orv::linux_platform {

namespace {

// Walks <plist><dict> <key>K</key> <VALUE/> … </dict></plist> with GMarkup, keeping string values.
struct Reader {
    int depth = 0;  // elements open
    bool sawRootDictionary = false;
    bool inTopLevelDictionary = false;
    std::string element;  // the open element at depth 3 (a key or a value)
    std::string text;
    // Set by a <key> and used up by the next value of whatever type, so a key cannot pass on to a
    // later value.
    std::optional<std::string> pendingKey;
    std::map<std::string, std::string> strings;
};

void fail(GError** error, const char* message) {
    g_set_error_literal(error, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT, message);
}

void startElement(GMarkupParseContext*, const gchar* name, const gchar**, const gchar**, gpointer data,
                  GError** error) {
    auto& r = *static_cast<Reader*>(data);
    ++r.depth;
    const std::string_view element(name);
    if (r.depth == 1 && element != "plist") return fail(error, "the root element is not <plist>");
    // Depth 2 may hold one <dict> and nothing else; a second element there, even another <dict>,
    // fails the parse.
    if (r.depth == 2) {
        if (r.sawRootDictionary || element != "dict") return fail(error, "the property list is not one dictionary");
        r.sawRootDictionary = r.inTopLevelDictionary = true;
    }
    if (r.depth == 3 && r.inTopLevelDictionary) {
        r.element = element;
        r.text.clear();
    }
}

// Runs before the depth is lowered, so the closing element still has the depth that startElement
// gave it.
void endElement(GMarkupParseContext*, const gchar*, gpointer data, GError**) {
    auto& r = *static_cast<Reader*>(data);
    if (r.depth == 3 && r.inTopLevelDictionary) {
        if (r.element == "key") {
            // A second key in a row replaces the first, which then has no value and is lost.
            r.pendingKey = r.text;
        } else if (r.pendingKey) {
            // For <key>A</key><array><string>x</string></array>, the inner string is at depth 4
            // and ignored; the closing array stores nothing and drops "A". When a key occurs twice
            // with string values, the later one wins.
            if (r.element == "string") r.strings[*r.pendingKey] = r.text;
            r.pendingKey.reset();
        }
        r.element.clear();
    }
    if (r.depth == 2) r.inTopLevelDictionary = false;
    --r.depth;
}

void characters(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError**) {
    auto& r = *static_cast<Reader*>(data);
    // Appended, because one value may arrive in several pieces, and by length, because GMarkup
    // does not end the text with a null byte.
    if (r.depth == 3 && r.inTopLevelDictionary) r.text.append(text, length);
}

}  // namespace

std::optional<std::map<std::string, std::string>> parseInfoPlist(const std::string& text) {
    // With no passthrough callback, the XML declaration, the DOCTYPE and comments are ignored.
    // CDATA sections go the same way, so their content is missing from a value.
    static constexpr GMarkupParser parser{&startElement, &endElement, &characters, nullptr, nullptr};
    Reader reader;
    GMarkupParseContext* context =
        g_markup_parse_context_new(&parser, G_MARKUP_PREFIX_ERROR_POSITION, &reader, nullptr);
    // Parsing accepts an unfinished document, as more text could follow; end_parse is what rejects
    // one that is cut off. It must not be called after a failed parse, hence the short circuit.
    const bool parsed = g_markup_parse_context_parse(context, text.data(), static_cast<gssize>(text.size()), nullptr) &&
                        g_markup_parse_context_end_parse(context, nullptr);
    g_markup_parse_context_free(context);
    // An empty <plist/> parses but has no dictionary, so it gives none; <plist><dict/></plist>
    // gives an empty map.
    if (!parsed || !reader.sawRootDictionary) return std::nullopt;
    return std::move(reader.strings);
}

std::optional<std::map<std::string, std::string>> readInfoPlist(const std::string& path) {
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return std::nullopt;
    // Owns the buffer from here on, so it is freed even if copying or parsing throws.
    GCharPtr owned(contents);
    return parseInfoPlist(std::string(contents, length));
}

std::optional<std::string> bundleExecutable(const std::string& bundlePath,
                                            const std::map<std::string, std::string>& info) {
    const auto executable = info.find("CFBundleExecutable");
    // "." and ".." contain no slash but name folders, so they are refused separately.
    if (executable == info.end() || executable->second.empty() || executable->second.find('/') != std::string::npos ||
        executable->second == "." || executable->second == "..")
        return std::nullopt;
    return bundlePath + "/Contents/MacOS/" + executable->second;
}

}  // namespace orv::linux_platform
