// What every file manager promises about a folder's listing, as one typed suite that the in-memory
// fake and each real file manager instantiate: every entry's name, hidden ones too, and only names
// that are text, since a name that is not could never be a menu's title.
// Instantiate with a harness type that has
//   FileManager& fileManager();
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileManager.h"
#include "tests/platform/TestSupport.h"

namespace orv::test {

template <typename Harness>
class FileManagerContract : public testing::Test {
protected:
    Harness harness;
    TemporaryFolder folder;
};

TYPED_TEST_SUITE_P(FileManagerContract);

TYPED_TEST_P(FileManagerContract, ListsEveryEntryWhoseNameIsTextAndNoOther) {
    const std::vector<std::string> text{"ok.txt", ".hidden", "Şablon 😀.docx", "line\nfeed", "\xef\xbf\xbd.txt"};
    const std::vector<std::string> notText{
        "\xff\xfe.txt",      // bytes no UTF-8 text holds
        "cut\xc3",           // a sequence cut short
        "\xc0\xaf.txt",      // an overlong form of "/"
        "\xed\xa0\x80.txt",  // a surrogate
        "\xf4\x90\x80\x80",  // above U+10FFFF
        "latin1 \xe7.txt",   // ç in Latin-1
    };
    for (const auto& name : text) this->folder.addFile(name);
    for (const auto& name : notText) this->folder.addFile(name);
    this->folder.addFolder("Alt");

    auto names = this->harness.fileManager().contentsOfDirectory(this->folder.path().string());
    ASSERT_TRUE(names);
    std::sort(names->begin(), names->end());
    std::vector<std::string> expected = text;
    expected.push_back("Alt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(*names, expected);
}

REGISTER_TYPED_TEST_SUITE_P(FileManagerContract, ListsEveryEntryWhoseNameIsTextAndNoOther);

}  // namespace orv::test
