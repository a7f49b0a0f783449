// The Office files that "Yeni dosya" makes, opened by a real reader: LibreOffice, headless, converts
// each to flat OpenDocument XML. LibreOffice opens a zero-byte file as a new document of its kind and a
// file it cannot read as its kind may be taken as plain text, so loading alone proves nothing: the
// converted document must carry what only the new file says (its page margins, its sheet's name and
// font), where LibreOffice's own new document has other values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <glib.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "apps/orv-app/newfiles/NewFiles.h"
#include "tests/orv-app/newfiles/NewFilesTestSupport.h"

namespace orv::app {
namespace {

using namespace test;

// The string value of an XPath expression over an OpenDocument file.
class OpenDocument {
public:
    explicit OpenDocument(const std::string& bytes)
        : document_(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "converted.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE)) {
        if (document_ == nullptr) return;
        context_ = xmlXPathNewContext(document_);
        for (const auto& [prefix, uri] :
             {std::pair{"office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
              std::pair{"style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
              std::pair{"table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
              std::pair{"fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"}})
            xmlXPathRegisterNs(context_, reinterpret_cast<const xmlChar*>(prefix),
                               reinterpret_cast<const xmlChar*>(uri));
    }
    ~OpenDocument() {
        if (context_ != nullptr) xmlXPathFreeContext(context_);
        if (document_ != nullptr) xmlFreeDoc(document_);
    }
    OpenDocument(const OpenDocument&) = delete;
    OpenDocument& operator=(const OpenDocument&) = delete;

    bool parsed() const { return document_ != nullptr; }
    std::string text(const std::string& expression) const {
        xmlXPathObjectPtr value =
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(("string(" + expression + ")").c_str()), context_);
        std::string text =
            value != nullptr && value->stringval != nullptr ? reinterpret_cast<const char*>(value->stringval) : "";
        xmlXPathFreeObject(value);
        return text;
    }

private:
    xmlDocPtr document_;
    xmlXPathContextPtr context_ = nullptr;
};

// An OpenDocument length ("0.9839in", "2.499cm") in twentieths of a point, or NaN.
double twips(const std::string& length) {
    char* unit = nullptr;
    const double number = std::strtod(length.c_str(), &unit);
    const std::string_view units(unit);
    if (units == "in") return number * 1440;
    if (units == "cm") return number * 1440 / 2.54;
    if (units == "mm") return number * 1440 / 25.4;
    if (units == "pt") return number * 20;
    return std::nan("");
}

// The page of the text document's standard page style: A4, 2.5 cm margins.
void expectTheNewTextPage(const OpenDocument& document) {
    const std::string page =
        "//style:page-layout[@style:name=//style:master-page[@style:name='Standard']/"
        "@style:page-layout-name]/style:page-layout-properties/@fo:";
    EXPECT_NEAR(twips(document.text(page + "page-width")), 11906, 5);
    EXPECT_NEAR(twips(document.text(page + "page-height")), 16838, 5);
    for (const char* side : {"margin-left", "margin-right", "margin-top", "margin-bottom"})
        EXPECT_NEAR(twips(document.text(page + side)), 1417, 5) << side;
}

// One sheet, "Sayfa1", empty, its cells in 11-point Calibri.
void expectTheNewWorkbook(const OpenDocument& document) {
    EXPECT_EQ(document.text("count(//table:table)"), "1");
    EXPECT_EQ(document.text("//table:table/@table:name"), "Sayfa1");
    EXPECT_EQ(document.text("normalize-space(//table:table)"), "") << "no cell holds anything";
    const std::string cells =
        "//style:style[@style:name='Default'][@style:family='table-cell']/style:text-properties/@";
    EXPECT_EQ(document.text(cells + "style:font-name"), "Calibri");
    EXPECT_EQ(document.text(cells + "fo:font-size"), "11pt");
}

struct Conversion {
    std::int64_t fileKind;
    const char* format;  // --convert-to's argument
    const char* output;  // the converted file's name
    void (*expect)(const OpenDocument&);
};

// Names the case in the test's name and its messages.
void PrintTo(const Conversion& conversion, std::ostream* out) { *out << conversion.output; }

const Conversion conversions[] = {
    {2, "fodt", "Yeni Word belgesi.fodt", expectTheNewTextPage},
    {3, "fods", "Yeni Excel tablosu.fods", expectTheNewWorkbook},
    {4, "fodt", "Yeni zengin metin belgesi.fodt", expectTheNewTextPage},
};

class LibreOffice : public ::testing::TestWithParam<Conversion> {};

TEST_P(LibreOffice, ReadsTheNewFileAsItsKind) {
    gchar* soffice = g_find_program_in_path("soffice");
    if (soffice == nullptr) GTEST_SKIP() << "LibreOffice (soffice) is not installed: the Office files are not opened";
    const std::string program = soffice;
    g_free(soffice);

    const TemporaryFolder base;
    const std::string folder = base.folder("belgeler");
    const std::string converted = base.folder("dönüştürülen");
    const std::string path = createdPath(createNewFile(folder, GetParam().fileKind));
    ASSERT_FALSE(path.empty());
    const auto convert = [&](const std::string& profileName) {
        // A profile of its own, so that runs in parallel and the person's own LibreOffice do not meet.
        gchar* profile = g_filename_to_uri((base.path() + "/" + profileName).c_str(), nullptr, nullptr);
        const std::string profileOption = std::string("-env:UserInstallation=") + profile;
        g_free(profile);
        return runProgram({program, profileOption, "--headless", "--norestore", "--convert-to", GetParam().format,
                           "--outdir", converted, path},
                          folder);
    };
    ProgramRun run = convert("profile");
    // LibreOffice itself aborts now and then on a loaded machine, whatever the file ("Unspecified
    // Application Error", status 134 from its launcher): such a run is tried once more, with a new
    // profile. A file that makes it fail fails both times.
    if (run.exitStatus >= 128 && entries(converted).empty()) run = convert("profile-again");
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_EQ(entries(converted), std::set<std::string>{GetParam().output}) << run.output;
    const OpenDocument document(readBytes(converted + "/" + GetParam().output));
    ASSERT_TRUE(document.parsed());
    GetParam().expect(document);
}

INSTANTIATE_TEST_SUITE_P(OfficeKinds, LibreOffice, ::testing::ValuesIn(conversions),
                         [](const auto& test) { return std::to_string(test.param.fileKind); });

}  // namespace
}  // namespace orv::app
