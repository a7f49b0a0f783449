// The templates listing keeps the names that sort first without sorting the whole folder, and the
// collation takes shortcuts around ICU's slow path; on real folders of several sizes the listing must
// still give exactly what sorting every visible name by ICU's own comparison and then cutting to the
// cap gives, also when many names tie under the first collation level.
#include "templates/Templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <unicode/ucol.h>

#include "platform/fake/FakePlatform.h"
#include "tests/platform/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Pieces whose combinations tie under the first level and are told apart only by accents, case,
// the number's written form ("7", "07", "007") or the bytes of canonically equivalent spellings.
const Names tiePieces = {"rapor",       "Rapor",  "RAPOR",  "rápor",   "Rápor",
                         "ra\u0301por", "résumé", "resume", "Resume",  "re\u0301sume\u0301",
                         "sablon",      "şablon", "Şablon", "çizelge", "cizelge",
                         "Çizelge",     "ı",      "i",      "I",       "İ"};
// Numbers of every width, also past 64 bits, and digits of another script, which join a number.
const Names numberForms = {"",
                           " 7",
                           " 07",
                           " 007",
                           " 10",
                           " 010",
                           " 2",
                           "7",
                           "07",
                           "10",
                           " 123456789012345678",
                           " 1234567890123456789",
                           " 18446744073709551617",
                           " \u0661\u0662",
                           "\u0663"};
// After the number: extensions, a letter right after the digits, ASCII digits right after another
// script's, a second number. Not a digit of another script right after ASCII ones: ICU's Turkish,
// Swedish and Danish collations order such names in a cycle ("R 7\u0661" before "R 7e", "R 7e"
// before "R 8", "R 8" before "R 7\u0661"), so no sort of them exists to hold the listing to. The
// next test holds one such name among a few that do sort.
const Names suffixes = {"", ".txt", ".TXT", ".docx", ".md", "é", "007", "10", " b", "-2", " 7"};
// Names of every sort: other letters, leading digits and punctuation, long numbers.
const Names otherPieces = {
    "Fatura", "özet", "ozet",     "Mektup",   "2024 rapor",           "_taslak", "-eski", "Zeta", "zeta", "Ärger",
    "ärger",  "Øre",  "Ångström", "ångström", "12345678901234567890", "a"};

Names randomFolder(std::size_t visible, const Names& words, std::mt19937& random) {
    std::set<std::string> names;
    const auto pick = [&](const Names& from) { return from[random() % from.size()]; };
    // Bounded: a small alphabet may offer fewer distinct names than asked for.
    for (std::size_t tries = 0; names.size() < visible && tries < visible * 50; ++tries) {
        // One pick after the other: the order in which the operands of a + are evaluated is the
        // compiler's, and each compiler would test other folders.
        std::string name = pick(words);
        name += pick(numberForms);
        if (random() % 4 == 0) {
            name += ' ';
            name += std::to_string(random() % 1000);
        }
        names.insert(name + pick(suffixes));
    }
    return {names.begin(), names.end()};
}

// ICU's own comparison, set up as the platform's collation is (digits as numbers, composed and
// decomposed accents alike, three levels), with the bytes for names it cannot tell apart.
class IcuOrder {
public:
    explicit IcuOrder(const char* locale) {
        UErrorCode status = U_ZERO_ERROR;
        collator_ = ucol_open(locale, &status);
        ucol_setAttribute(collator_, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        ucol_setAttribute(collator_, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        ucol_setStrength(collator_, UCOL_TERTIARY);
        if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
    }
    ~IcuOrder() { ucol_close(collator_); }
    IcuOrder(const IcuOrder&) = delete;
    IcuOrder& operator=(const IcuOrder&) = delete;

    bool before(const std::string& a, const std::string& b) const {
        UErrorCode status = U_ZERO_ERROR;
        const auto result = ucol_strcollUTF8(collator_, a.data(), static_cast<std::int32_t>(a.size()), b.data(),
                                             static_cast<std::int32_t>(b.size()), &status);
        return result == UCOL_EQUAL ? a < b : result == UCOL_LESS;
    }

private:
    UCollator* collator_ = nullptr;
};

Names fullSortThenCap(Names names, const IcuOrder& order) {
    std::erase_if(names, [](const std::string& name) { return name.starts_with('.'); });
    std::ranges::sort(names, [&](const std::string& a, const std::string& b) { return order.before(a, b); });
    if (names.size() > maxTemplateItems) names.resize(maxTemplateItems);
    return names;
}

TEST(TemplateSelection, EqualsAFullSortThenTheCap) {
    Names tiesAndOthers = tiePieces;
    tiesAndOthers.insert(tiesAndOthers.end(), otherPieces.begin(), otherPieces.end());
    const struct {
        const char* what;
        std::size_t visible;
        const Names& words;
    } cases[] = {
        {"empty folder", 0, tiesAndOthers},        {"one name", 1, tiesAndOthers},
        {"one short of the cap", 29, tiePieces},   {"exactly the cap", 30, tiePieces},
        {"one over the cap", 31, tiePieces},       {"ties only", 300, tiePieces},
        {"ties among others", 300, tiesAndOthers}, {"a large folder", 3000, tiesAndOthers},
    };
    const Names hidden = {".DS_Store", ".gitkeep", ".rapor 1.txt", ". 0", ".Şablon"};

    std::mt19937 random(20240611);
    for (const auto& c : cases) {
        test::TemporaryFolder home;
        const auto folder = home.addFolder("Library/Application Support/Orv/Templates");
        auto names = randomFolder(c.visible, c.words, random);
        ASSERT_EQ(names.size(), c.visible) << c.what;
        for (const auto& name : names) home.addFile(folder / name);
        for (const auto& name : hidden) home.addFile(folder / name);
        names.insert(names.end(), hidden.begin(), hidden.end());

        fake::FakePlatform fake;
        fake.setUserEntry(UserEntry{home.path().string()});
        for (const char* locale : {"", "tr", "sv", "da", "ar"}) {
            fake.setCollationLocale(locale);
            EXPECT_EQ(templateNames(fake.platform()), fullSortThenCap(names, IcuOrder(locale)))
                << c.what << ", " << c.visible << " visible names, locale \"" << locale << "\"";
        }
    }
}

TEST(TemplateSelection, NumbersKeepICUsOrderWhereTheyJoinWhatIsAroundThem) {
    // Digits of another script before or after ASCII ones make one number with them; numbers past
    // 64 bits; a number after an accent, decomposed or not; numbers equal in value.
    const Names names = {"rapor\u0663007.txt",
                         "rapor\u066310.txt",
                         "rapor 7\u0661.txt",
                         "rapor 10.txt",
                         "Rapor 18446744073709551617",
                         "Rapor 7",
                         "Rapor 99999999999999999999",
                         "résumé7",
                         "re\u0301sume\u03017",
                         "resume10",
                         "Resume 007",
                         "resume 7",
                         "résumé 7.txt",
                         "a1",
                         "a01",
                         "A1",
                         "á1",
                         "2",
                         "10",
                         "١٠"};
    test::TemporaryFolder home;
    const auto folder = home.addFolder("Library/Application Support/Orv/Templates");
    for (const auto& name : names) home.addFile(folder / name);

    fake::FakePlatform fake;
    fake.setUserEntry(UserEntry{home.path().string()});
    for (const char* locale : {"", "tr", "ar"}) {
        fake.setCollationLocale(locale);
        EXPECT_EQ(templateNames(fake.platform()), fullSortThenCap(names, IcuOrder(locale)))
            << "locale \"" << locale << "\"";
    }
}

}  // namespace
}  // namespace orv
