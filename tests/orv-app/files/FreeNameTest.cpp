// The one rule for the next free name, as "keep both" and a new file meet it.
#include <gtest/gtest.h>

#include "apps/orv-app/files/FreeName.h"

namespace orv::app::files {
namespace {

TEST(FreeName, TheNumberGoesBeforeTheExtensionAndCountsOn) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"a.txt", "a 2.txt"},
        {"a 2.txt", "a 3.txt"},
        {"a 9", "a 10"},
        {"Klasör", "Klasör 2"},
        {"arşiv.tar.gz", "arşiv 2.tar.gz"},
        {"arşiv 2.tar.gz", "arşiv 3.tar.gz"},
        {"yedek.tar.zst", "yedek 2.tar.zst"},
        {"Yeni metin belgesi.txt", "Yeni metin belgesi 2.txt"},
        {".bashrc", ".bashrc 2"},
        {".tar.gz", ".tar 2.gz"},
        {".config.json", ".config 2.json"},
        {"Dr. Ayşe notları", "Dr. Ayşe notları 2"},
        {"sürüm 1.2.pdf", "sürüm 1.2 2.pdf"},
        {"a 007.txt", "a 007 2.txt"},
        {"a 1.txt", "a 1 2.txt"},
        {"2", "2 2"},
        {"a 1234567890", "a 1234567890 2"},
        {" 3", " 3 2"},
        {"satır\nsonu.txt", "satır\nsonu 2.txt"},
        {"x.", "x 2."},
        {"\xff\xfe.bin", "\xff\xfe 2.bin"},
    };
    for (const auto& [name, next] : cases) EXPECT_EQ(nextName(name), next) << name;
}

TEST(FreeName, ANameAtTheLongestLosesTheEndOfItsStemNotItsNumberOrExtension) {
    // 254 bytes: "a", 124 "ş" of two bytes each, ".docx". With " 2" it would be 256: the stem loses its
    // last character whole, not the half of one.
    std::string stem = "a";
    for (int i = 0; i < 124; ++i) stem += "ş";
    const std::string longest = stem + ".docx";
    ASSERT_EQ(longest.size(), 254u);
    const std::string next = nextName(longest);
    EXPECT_EQ(next, stem.substr(0, stem.size() - 2) + " 2.docx");
    EXPECT_EQ(nextName(next), stem.substr(0, stem.size() - 2) + " 3.docx");
    // A name that fits keeps all of itself.
    EXPECT_EQ(nextName("ş.docx"), "ş 2.docx");
}

TEST(FreeName, TheSplitGivesTheNamesInTurn) {
    const NumberedName split = numberedName("Rapor 2.docx");
    EXPECT_EQ(split.stem, "Rapor");
    EXPECT_EQ(split.extension, ".docx");
    EXPECT_EQ(split.number, 2u);
    EXPECT_EQ(split.withNumber(1), "Rapor.docx");
    EXPECT_EQ(split.withNumber(3), "Rapor 3.docx");
    EXPECT_EQ(numberedName("Rapor.docx").number, 1u);
}

}  // namespace
}  // namespace orv::app::files
