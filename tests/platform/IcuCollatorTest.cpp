// The Finder's ordering of names on ICU: locale, numbers, levels, and a total order on any bytes.
#include "platform/icu/IcuCollator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/TestSupport.h"

namespace orv::icu {
namespace {

using namespace std::string_literals;

// An empty locale stands for the root collation. The same pair can change order with the locale:
// "çam.txt" comes before "cz.txt" in the root, where a precedes z once the accent is set aside,
// and after it in Turkish, where ç follows c.
TEST(IcuCollator, OrdersNamesTheFinderWay) {
    const struct {
        const char* locale;
        std::string before;
        std::string after;
        const char* why;
    } cases[] = {
        {"", "Şablon 2", "Şablon 10", "digits compare as numbers"},
        {"", "a9.txt", "a10.txt", "digits compare as numbers"},
        {"", "a.txt", "B.txt", "case does not decide first"},
        {"", "file.txt", "Filf.txt", "case is ignored at the first level"},
        {"", "fíle.txt", "filf.txt", "accents are ignored at the first level"},
        {"", "À", "b", "accents are ignored at the first level"},
        {"", "resume", "résumé", "an accent breaks a tie"},
        {"", "á", "à", "an accent breaks a tie"},
        {"", "resume", "Résumé", "an accent outweighs case"},
        {"", "file.txt", "File.txt", "case breaks the last tie"},
        {"", "a01", "a1", "names equal as numbers go by code points"},
        {"", "e\u0301", "é", "canonically equivalent names go by code points"},
        {"", "çam.txt", "cz.txt", "ç is an accented c in the root locale"},
        {"tr", "cz.txt", "çam.txt", "ç is a letter of its own in Turkish"},
        {"tr_TR.UTF-8", "cz.txt", "çam.txt", "a POSIX locale name"},
        {"tr", "Sz", "Şa", "ş is a letter of its own in Turkish"},
        {"sv_SE.UTF-8", "z", "ä", "ä follows z in Swedish"},
        {"de_DE.UTF-8@euro", "ä", "z", "ä is an accented a in German"},
    };
    for (const auto& c : cases) {
        const IcuCollator collator(c.locale);
        EXPECT_EQ(collator.localizedStandardCompare(c.before, c.after), std::weak_ordering::less)
            << c.locale << ": " << c.before << " < " << c.after << " (" << c.why << ")";
        // The swapped call catches a comparison that answers "less" whatever it is given.
        EXPECT_EQ(collator.localizedStandardCompare(c.after, c.before), std::weak_ordering::greater)
            << c.locale << ": " << c.after << " > " << c.before << " (" << c.why << ")";
    }
}

// Names that collation alone cannot tell apart or that are not UTF-8 at all.
const std::vector<std::string> trickyNames = {
    "",
    " ",
    ".",
    "a",
    "A",
    "á",
    "Á",
    "a\u0301",
    "ab",
    "a b",
    "a  b",
    "a1",
    "a01",
    "a001",
    "a2",
    "a10",
    "Şablon 2",
    "Şablon 10",
    "şablon 2",
    "Sablon 2",
    "cz.txt",
    "çam.txt",
    "ı",
    "i",
    "İ",
    "ﬁ",
    "fi",
    "Ａ",
    "١٢",
    "12",
    "a\0b"s,
    "a\0c"s,
    "\xff",
    "\xfe",
    "\xc3",
    "a\xff"
    "b",
    "a\xfe"
    "b",
    "\xc3\x28",
    "\xed\xa0\x80",
    "\xf4\x90\x80\x80",
    "\xc0\xaf",
    "\xe2\x82",
    "😀",
    "\xef\xbf\xbd",
};

// Checks every pair, and every triple that starts with an ordered pair, for the rules a sort
// relies on. Sorting with a comparison that breaks them is undefined behaviour, so a single odd
// file name in a folder could do more harm than a misplaced row.
void expectTotalOrder(const IcuCollator& collator, const char* locale) {
    const auto& names = trickyNames;
    for (const auto& a : names) {
        for (const auto& b : names) {
            const auto ab = collator.localizedStandardCompare(a, b);
            // Names that collation treats as the same, such as "á" and "a" followed by U+0301,
            // still need an order between them. Otherwise their places in a sorted list would
            // depend on the order they arrived in.
            EXPECT_EQ(ab == 0, a == b) << locale << ": equal only when identical";
            EXPECT_EQ((ab < 0), (collator.localizedStandardCompare(b, a) > 0)) << locale << ": antisymmetric";
            // Only a pair with a before b can begin a chain. The reverse pair gets its turn when
            // the outer loops reach it the other way round.
            if (ab >= 0) continue;
            for (const auto& c : names) {
                if (collator.localizedStandardCompare(b, c) < 0) {
                    EXPECT_TRUE(collator.localizedStandardCompare(a, c) < 0) << locale << ": transitive";
                }
            }
        }
    }
}

TEST(IcuCollator, OrderIsTotalEvenOnBytesThatAreNotUTF8) {
    // The locales differ in how they place letters such as ç and ä, so the order has to hold under
    // each set of rules.
    for (const char* locale : {"", "tr", "sv"}) expectTotalOrder(IcuCollator(locale), locale);
}

TEST(IcuCollator, OneCollatorServesSeveralThreadsAlike) {
    const IcuCollator collator("tr");
    // Each call sorts its own copy of the names, so the threads share only the collator and a list
    // that nobody changes.
    const auto sortedNames = [&] {
        auto names = trickyNames;
        std::ranges::sort(names,
                          [&](const auto& a, const auto& b) { return collator.localizedStandardCompare(a, b) < 0; });
        return names;
    };
    // Sorted before any worker starts, as the answer that the concurrent runs have to match.
    const auto expected = sortedNames();
    // Sized up front because each worker writes through a reference to its own element. Growing
    // the vector while they run would move the elements away.
    std::vector<std::vector<std::string>> results(4);
    {
        // The enclosing block matters: a jthread joins when it is destroyed, so all workers have
        // finished before the results are read below.
        std::vector<std::jthread> threads;
        for (auto& result : results)
            threads.emplace_back([&] {
                for (int round = 0; round < 50; ++round) result = sortedNames();
            });
    }
    for (const auto& result : results) EXPECT_EQ(result, expected);
}

// The first variable that is set and not empty decides, in the order LC_ALL, LC_COLLATE, LANG. "C"
// and "POSIX" also decide, and give the root locale: LC_ALL=C with a Turkish LANG yields "". The
// encoding is dropped, and a modifier stays only where it changes the locale, so "@latin" becomes
// the script Latn while "@euro" disappears.
TEST(IcuCollator, EnvironmentNamesTheCollationLocale) {
    using Value = std::optional<std::string>;
    const struct {
        Value lcAll, lcCollate, lang;
        const char* expected;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, ""},
        {std::nullopt, std::nullopt, "tr_TR.UTF-8", "tr_TR"},
        {std::nullopt, "de_DE.UTF-8", "tr_TR.UTF-8", "de_DE"},
        {"sv_SE.UTF-8", "de_DE.UTF-8", "tr_TR.UTF-8", "sv_SE"},
        {"", "", "tr_TR.UTF-8", "tr_TR"},
        {"C", std::nullopt, "tr_TR.UTF-8", ""},
        {std::nullopt, "POSIX", "tr_TR.UTF-8", ""},
        {std::nullopt, std::nullopt, "C.UTF-8", ""},
        {std::nullopt, std::nullopt, "tr", "tr"},
        {std::nullopt, std::nullopt, "de_DE.ISO-8859-15@euro", "de_DE"},
        {std::nullopt, std::nullopt, "sr_RS.UTF-8@latin", "sr_Latn_RS"},
        {std::nullopt, std::nullopt, "ca_ES.UTF-8@valencia", "ca_ES_VALENCIA"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so the old values are back before the next case sets its own.
        test::ScopedEnvironment environment;
        environment.set("LC_ALL", c.lcAll);
        environment.set("LC_COLLATE", c.lcCollate);
        environment.set("LANG", c.lang);
        EXPECT_EQ(IcuCollator::environmentLocale(), c.expected)
            << c.lcAll.value_or("(unset)") << " / " << c.lcCollate.value_or("(unset)") << " / "
            << c.lang.value_or("(unset)");
    }
}

TEST(IcuCollator, DefaultCollatorFollowsTheEnvironment) {
    test::ScopedEnvironment environment;
    // LC_ALL would outrank the LC_COLLATE set below if the machine running the tests had it set.
    environment.set("LC_ALL", std::nullopt);
    environment.set("LC_COLLATE", "tr_TR.UTF-8");
    EXPECT_EQ(IcuCollator().localizedStandardCompare("cz.txt", "çam.txt"), std::weak_ordering::less);
    environment.set("LC_COLLATE", "C");
    // A new collator is built after each change, so each one reads the environment as it stands at
    // that moment.
    EXPECT_EQ(IcuCollator().localizedStandardCompare("cz.txt", "çam.txt"), std::weak_ordering::greater);
}

}  // namespace
}  // namespace orv::icu
