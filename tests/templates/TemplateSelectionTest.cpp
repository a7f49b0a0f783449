// The templates listing keeps the names that sort first without sorting the whole folder; on real
// folders of several sizes it must give exactly what sorting every visible name and then cutting
// to the cap gives, also when many names tie under the first collation level.
#include "templates/Templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/fake/FakePlatform.h"
#include "platform/icu/IcuCollator.h"
#include "tests/platform/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Pieces whose combinations tie under the first level and are told apart only by accents, case,
// the number's written form ("7", "07", "007") or the bytes of canonically equivalent spellings.
const Names tiePieces = {"rapor", "Rapor", "RAPOR", "rápor", "Rápor", "ra\u0301por", "résumé", "resume", "Resume",
                         "re\u0301sume\u0301", "sablon", "şablon", "Şablon", "çizelge", "cizelge", "Çizelge", "ı", "i",
                         "I", "İ"};
const Names numberForms = {"", " 7", " 07", " 007", " 10", " 010", " 2", "7", "07", "10"};
const Names extensions = {"", ".txt", ".TXT", ".docx", ".md"};
// Names of every sort: other letters, leading digits and punctuation, long numbers.
const Names otherPieces = {"Fatura", "özet", "ozet", "Mektup", "2024 rapor", "_taslak", "-eski", "Zeta", "zeta",
                           "Ärger", "ärger", "Øre", "Ångström", "ångström", "12345678901234567890", "a"};

Names randomFolder(std::size_t visible, const Names& words, std::mt19937& random) {
    std::set<std::string> names;
    const auto pick = [&](const Names& from) { return from[random() % from.size()]; };
    // Bounded: a small alphabet may offer fewer distinct names than asked for.
    for (std::size_t tries = 0; names.size() < visible && tries < visible * 50; ++tries) {
        std::string name = pick(words) + pick(numberForms);
        if (random() % 4 == 0) name += " " + std::to_string(random() % 1000);
        names.insert(name + pick(extensions));
    }
    return {names.begin(), names.end()};
}

Names fullSortThenCap(Names names, const Collator& collator) {
    std::erase_if(names, [](const std::string& name) { return name.starts_with('.'); });
    std::ranges::sort(names, [&](const std::string& a, const std::string& b) {
        return collator.localizedStandardCompare(a, b) < 0;
    });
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
        {"empty folder", 0, tiesAndOthers},
        {"one name", 1, tiesAndOthers},
        {"one short of the cap", 29, tiePieces},
        {"exactly the cap", 30, tiePieces},
        {"one over the cap", 31, tiePieces},
        {"ties only", 300, tiePieces},
        {"ties among others", 300, tiesAndOthers},
        {"a large folder", 3000, tiesAndOthers},
    };
    const Names hidden = {".DS_Store", ".gitkeep", ".rapor 1.txt", ". 0", ".Şablon"};

    std::mt19937 random(20240611);
    for (const auto& c : cases) {
        test::TemporaryFolder home;
        const auto folder = home.addFolder(templatesRelativePath);
        auto names = randomFolder(c.visible, c.words, random);
        ASSERT_EQ(names.size(), c.visible) << c.what;
        for (const auto& name : names) home.addFile(folder / name);
        for (const auto& name : hidden) home.addFile(folder / name);
        names.insert(names.end(), hidden.begin(), hidden.end());

        fake::FakePlatform fake;
        fake.setUserEntry(UserEntry{home.path().string()});
        for (const char* locale : {"", "tr", "sv", "da"}) {
            fake.setCollationLocale(locale);
            EXPECT_EQ(templateNames(fake.platform()), fullSortThenCap(names, icu::IcuCollator(locale)))
                << c.what << ", " << c.visible << " visible names, locale \"" << locale << "\"";
        }
    }
}

}  // namespace
}  // namespace orv
