// The action record's JSON form: what is written for each record, and what the main application's
// reading accepts and refuses.
#include "link/OrvAction.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace orv {

// Failures show the record as its JSON form instead of raw bytes.
void PrintTo(const OrvAction& action, std::ostream* os) {
    *os << encode(action).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace {

using namespace std::literals;
using Kind = OrvAction::Kind;
using CodingKeys = OrvAction::CodingKeys;
using Json = nlohmann::json;

// Both ends of fileKind's range, written and read as whole digits below. A reader that took every
// number through a double would fail on int64Max, because 9223372036854775807 rounds up to
// 9223372036854775808, which no longer fits.
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();

// Each pair is checked in both directions, so a misspelled name fails as a value to write and as a
// text to read, and two names swapped in only one direction still show up.
TEST(KindTest, RawValueIsTheMembersNameAndReadsBackExactly) {
    const std::pair<Kind, std::string_view> members[] = {
        {Kind::newFile, "newFile"},   {Kind::newFromTemplate, "newFromTemplate"},
        {Kind::terminal, "terminal"}, {Kind::cut, "cut"},
        {Kind::paste, "paste"},       {Kind::moveTo, "moveTo"},
        {Kind::copyTo, "copyTo"},     {Kind::debugAddress, "debugAddress"},
        {Kind::debug, "debug"}};
    for (const auto& [kind, name] : members) {
        EXPECT_EQ(rawValue(kind), name);
        EXPECT_EQ(kindFromRawValue(name), kind) << name;
    }
    // Matching is exact: no folding of case, no trimming, no prefixes. The sv suffix matters for
    // the text with the NUL. It keeps all four characters, where a plain literal turned into a
    // view would end at the NUL, read as "cut" and be accepted.
    for (std::string_view other : {"Cut"sv, "CUT"sv, "NewFile"sv, "newfile"sv, "new_file"sv, "move_to"sv, ""sv,
                                   " cut"sv, "cut "sv, "cu"sv, "cut\0"sv, "debugaddress"sv, "Debug"sv})
        EXPECT_EQ(kindFromRawValue(other), std::nullopt) << '"' << other << '"';
}

TEST(CodingKeysTest, EachKeyIsItsFieldsNameBothWays) {
    // One enumerator differs from its text: template is a C++ keyword, so the name in code carries
    // an underscore that must not reach the JSON.
    const std::pair<CodingKeys, std::string_view> keys[] = {{CodingKeys::kind, "kind"},
                                                            {CodingKeys::path, "path"},
                                                            {CodingKeys::fileKind, "fileKind"},
                                                            {CodingKeys::template_, "template"},
                                                            {CodingKeys::paths, "paths"}};
    for (const auto& [key, string] : keys) {
        EXPECT_EQ(stringValue(key), string);
        EXPECT_EQ(codingKeyFromString(string), key) << string;
    }
    // The C++ spelling "template_" is refused like any other unknown text, as is a key that
    // differs only in case.
    for (std::string_view other : {"template_"sv, "Template"sv, "file_kind"sv, "Kind"sv, ""sv, "0"sv})
        EXPECT_EQ(codingKeyFromString(other), std::nullopt) << '"' << other << '"';
}

// One record per row with the JSON it is written as, its keys in declaration order, which is the
// order encode writes them in. The first rows are the texts the main application is documented to
// receive for each kind the extension sends.
struct FormCase {
    OrvAction action;
    // A view, so a row's text has to outlive the table; the string literals used here last for the
    // whole program.
    std::string_view json;
};

const FormCase formCases[] = {
    {{.kind = Kind::cut}, R"({"kind":"cut"})"},
    {{.kind = Kind::paste}, R"({"kind":"paste"})"},
    {{.kind = Kind::terminal, .path = "/Users/user/Projects"}, R"({"kind":"terminal","path":"/Users/user/Projects"})"},
    {{.kind = Kind::moveTo,
      .path = "/Users/user/Downloads",
      .paths = std::vector<std::string>{"/Users/user/Downloads/a.txt", "/Users/user/Downloads/b.png"}},
     R"({"kind":"moveTo","path":"/Users/user/Downloads","paths":["/Users/user/Downloads/a.txt","/Users/user/Downloads/b.png"]})"},
    {{.kind = Kind::copyTo, .paths = std::vector<std::string>{"/Volumes/Backup/photo.jpg"}},
     R"({"kind":"copyTo","paths":["/Volumes/Backup/photo.jpg"]})"},
    {{.kind = Kind::newFile, .path = "/Users/user/Desktop", .fileKind = 2},
     R"({"kind":"newFile","path":"/Users/user/Desktop","fileKind":2})"},
    {{.kind = Kind::newFromTemplate, .path = "/Users/user/Desktop", .template_ = "Report.docx"},
     R"({"kind":"newFromTemplate","path":"/Users/user/Desktop","template":"Report.docx"})"},
    {{.kind = Kind::debugAddress}, R"({"kind":"debugAddress"})"},
    {{.kind = Kind::debug}, R"({"kind":"debug"})"},
    // Present but empty or zero: still written, and still present when read back.
    {{.kind = Kind::terminal, .path = ""}, R"({"kind":"terminal","path":""})"},
    {{.kind = Kind::newFile, .fileKind = 0}, R"({"kind":"newFile","fileKind":0})"},
    {{.kind = Kind::newFromTemplate, .template_ = ""}, R"({"kind":"newFromTemplate","template":""})"},
    {{.kind = Kind::copyTo, .paths = std::vector<std::string>{}}, R"({"kind":"copyTo","paths":[]})"},
    {{.kind = Kind::moveTo, .paths = std::vector<std::string>{""}}, R"({"kind":"moveTo","paths":[""]})"},
    // Every field at once, with the extremes of each type and text that needs escaping.
    {{.kind = Kind::debug,
      .path = "/Users/şule/\"quoted\"\\back\n\t\x01",
      .fileKind = int64Min,
      .template_ = "Şablon 2 😀.docx",
      .paths = std::vector<std::string>{"/b", "/a", "/b"}},
     R"({"kind":"debug","path":"/Users/\u015fule/\"quoted\"\\back\n\t\u0001","fileKind":-9223372036854775808,)"
     R"("template":"\u015eablon 2 \ud83d\ude00.docx","paths":["/b","/a","/b"]})"},
    {{.kind = Kind::newFile, .fileKind = int64Max}, R"({"kind":"newFile","fileKind":9223372036854775807})"},
    {{.kind = Kind::newFile, .fileKind = -1}, R"({"kind":"newFile","fileKind":-1})"},
};

TEST(JsonFormTest, EachRecordIsWrittenAsItsObjectAndReadsBackEqual) {
    // Gathers the kinds seen in the rows, so that the count after the loop notices a table that
    // has lost one. Without the debugAddress row, for example, the set would hold eight.
    std::set<Kind> kinds;
    for (const auto& [action, json] : formCases) {
        SCOPED_TRACE(json);
        kinds.insert(action.kind);
        const auto text = jsonText(action);
        // The lines below dereference the optional, so an empty one has to end the test here; an
        // EXPECT would carry on into undefined behaviour.
        ASSERT_TRUE(text);
        // Key order and escapes belong to the writer, so the texts are compared as JSON values.
        EXPECT_EQ(Json::parse(*text), Json::parse(json));
        // Reading back the writer's own text proves the round trip. Reading the row's text as well
        // proves that the fixed form is understood, whichever escapes the writer happens to
        // choose.
        EXPECT_EQ(decodeText(*text), action);
        EXPECT_EQ(decodeText(json), action);
    }
    EXPECT_EQ(kinds.size(), 9U) << "every kind is written and read";
}

// Takes ordered_json because that type keeps keys in the order they were inserted or parsed. Plain
// nlohmann::json sorts them: kind, path, fileKind would come back as fileKind, kind, path, and a
// wrong order could not be seen.
std::vector<std::string> keysOf(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

TEST(JsonFormTest, OnlyPresentFieldsAreWrittenInDeclarationOrderAndNeverNull) {
    for (const auto& [action, json] : formCases) {
        SCOPED_TRACE(json);
        const auto object = encode(action);
        ASSERT_TRUE(object.is_object());
        EXPECT_EQ(keysOf(object), keysOf(nlohmann::ordered_json::parse(json)));
        // The round trip cannot catch this, since the reader takes null as absent: a record
        // written with "path":null would still read back equal.
        for (const auto& [key, value] : object.items()) EXPECT_FALSE(value.is_null()) << key;
    }
}

TEST(JsonFormTest, TextThatIsNotUtf8MakesWritingFail) {
    // In turn: a byte UTF-8 never uses, a continuation byte with no lead, a lead byte with nothing
    // after it, an overlong form of the slash, an encoded surrogate (U+D800), and a value just
    // past the last code point (U+110000).
    for (std::string bad : {"\xff"s, "a\x80"s, "\xc3"s, "\xc0\xaf"s, "\xed\xa0\x80"s, "\xf4\x90\x80\x80"s}) {
        SCOPED_TRACE(testing::PrintToString(bad));
        // The bad text goes into each place a record can hold text. In paths it comes second, so a
        // check of the first element alone would not be enough.
        const OrvAction records[] = {
            {.kind = Kind::terminal, .path = "/Users/" + bad},
            {.kind = Kind::newFromTemplate, .path = "/Users/user", .template_ = bad},
            {.kind = Kind::moveTo, .paths = std::vector<std::string>{"/ok", bad}},
        };
        for (const auto& action : records) {
            // Building the JSON value does not look at the bytes; nlohmann checks UTF-8 only when
            // it dumps. The failure therefore belongs to jsonText, which reports it as an empty
            // optional and not as an exception.
            EXPECT_NO_THROW(encode(action));
            EXPECT_EQ(jsonText(action), std::nullopt);
        }
    }
    // The counterpart: well-formed two-byte and four-byte characters are written, so the refusals
    // above come from malformed bytes and not from text outside ASCII.
    EXPECT_TRUE(jsonText({.kind = Kind::terminal, .path = "/Users/\xc5\x9f\xf0\x9f\x98\x80"}));
}

// Texts a reader accepts, with the record each gives.
struct Reading {
    std::string_view text;
    OrvAction action;
};

TEST(DecodeTest, AcceptsNullAsAbsentIgnoresOtherKeysAndReadsIntegralNumbers) {
    // The "Path" and "kinds" rows hold values that would be refused under "path" and "paths", so
    // they pass only if keys are matched exactly. The range is lopsided for doubles: -2^63 is
    // exactly a double and is accepted, but 2^63 is one past int64Max, so the largest double that
    // can be read is 1024 below it.
    const Reading readings[] = {
        {R"({"kind":"debug"})", {.kind = Kind::debug}},
        {R"({"kind":"debugAddress"})", {.kind = Kind::debugAddress}},
        {R"({"kind":"cut","path":null,"fileKind":null,"template":null,"paths":null})", {.kind = Kind::cut}},
        {R"({"kind":"terminal","path":null})", {.kind = Kind::terminal}},
        {R"({"kind":"terminal","path":"/a","Path":3,"kinds":[],"extra":{"nested":[1,null,{"kind":7}]}})",
         {.kind = Kind::terminal, .path = "/a"}},
        {R"({"paths":["/x"],"kind":"moveTo"})", {.kind = Kind::moveTo, .paths = std::vector<std::string>{"/x"}}},
        {R"( { "kind" : "terminal" , "path" : "\/Users\/\u015fule" } )",
         {.kind = Kind::terminal, .path = "/Users/şule"}},
        // The main application's decoder takes a number with an integral value as an integer.
        {R"({"kind":"newFile","fileKind":2.0})", {.kind = Kind::newFile, .fileKind = 2}},
        {R"({"kind":"newFile","fileKind":1e2})", {.kind = Kind::newFile, .fileKind = 100}},
        {R"({"kind":"newFile","fileKind":-0})", {.kind = Kind::newFile, .fileKind = 0}},
        {R"({"kind":"newFile","fileKind":-0.0})", {.kind = Kind::newFile, .fileKind = 0}},
        {R"({"kind":"newFile","fileKind":-3})", {.kind = Kind::newFile, .fileKind = -3}},
        {R"({"kind":"newFile","fileKind":9223372036854775807})", {.kind = Kind::newFile, .fileKind = int64Max}},
        {R"({"kind":"newFile","fileKind":-9223372036854775808})", {.kind = Kind::newFile, .fileKind = int64Min}},
        {R"({"kind":"newFile","fileKind":-9.223372036854775808e18})", {.kind = Kind::newFile, .fileKind = int64Min}},
        // The largest double below 2^63.
        {R"({"kind":"newFile","fileKind":9223372036854774784.0})",
         {.kind = Kind::newFile, .fileKind = 9223372036854774784}},
    };
    for (const auto& [text, action] : readings) {
        SCOPED_TRACE(text);
        EXPECT_EQ(decodeText(text), action);
    }
}

// Texts a reader refuses, with the whole message: the first failure in the order of the keys'
// checks, whatever the order of the keys in the text.
struct Refusal {
    std::string_view text;
    std::string_view message;
};

// The keys are checked as kind, path, fileKind, template, paths. In the row where all but kind are
// wrong, the text starts with paths, yet the message names path. With path taken out it names
// fileKind, and with that gone, template.
TEST(DecodeTest, RefusesWithTheFirstFailureNamingTheKeyAndWhatWasFound) {
    // The number rows separate two failures: 2.5 is no integer, while 1e300 is one outside the
    // range. 9223372036854775808 still fits the parser's unsigned type and is shown digit by
    // digit. 18446744073709551616 does not, becomes a double and is shown as
    // 1.8446744073709552e+19. -9223372036854777856 is the next double below -2^63.
    const Refusal refusals[] = {
        {R"([])", "an action must be a JSON object, found array"},
        {R"("cut")", "an action must be a JSON object, found string"},
        {R"(null)", "an action must be a JSON object, found null"},
        {R"(2)", "an action must be a JSON object, found number 2"},
        {R"({})", R"("kind" is missing)"},
        {R"({"path":3,"fileKind":"x"})", R"("kind" is missing)"},
        {R"({"Kind":"cut"})", R"("kind" is missing)"},
        {R"({"kind":null})", R"("kind" must be a string, found null)"},
        {R"({"kind":3})", R"("kind" must be a string, found number 3)"},
        {R"({"kind":["cut"]})", R"("kind" must be a string, found array)"},
        {R"({"kind":"Cut"})", R"("kind" must be the name of an action kind, found string "Cut")"},
        {R"({"kind":"term"})", R"("kind" must be the name of an action kind, found string "term")"},
        {R"({"kind":"move_to"})", R"("kind" must be the name of an action kind, found string "move_to")"},
        {R"({"kind":""})", R"("kind" must be the name of an action kind, found string "")"},
        {R"({"kind":"cut\n"})", R"("kind" must be the name of an action kind, found string "cut\n")"},
        {R"({"path":3,"kind":"nope"})", R"("kind" must be the name of an action kind, found string "nope")"},
        {R"({"kind":"terminal","path":3})", R"("path" must be a string, found number 3)"},
        {R"({"kind":"terminal","path":false})", R"("path" must be a string, found boolean)"},
        {R"({"kind":"terminal","path":["/a"]})", R"("path" must be a string, found array)"},
        {R"({"kind":"terminal","path":{}})", R"("path" must be a string, found object)"},
        {R"({"kind":"newFile","fileKind":"2"})", R"("fileKind" must be an integer, found string)"},
        {R"({"kind":"newFile","fileKind":true})", R"("fileKind" must be an integer, found boolean)"},
        {R"({"kind":"newFile","fileKind":[2]})", R"("fileKind" must be an integer, found array)"},
        {R"({"kind":"newFile","fileKind":2.5})", R"("fileKind" must be an integer, found number 2.5)"},
        {R"({"kind":"newFile","fileKind":-0.5})", R"("fileKind" must be an integer, found number -0.5)"},
        {R"({"kind":"newFile","fileKind":1e300})",
         R"("fileKind" must be an integer within the signed 64-bit range, found number 1e+300)"},
        {R"({"kind":"newFile","fileKind":9223372036854775808})",
         R"("fileKind" must be an integer within the signed 64-bit range, found number 9223372036854775808)"},
        {R"({"kind":"newFile","fileKind":18446744073709551616})",
         R"("fileKind" must be an integer within the signed 64-bit range, found number 1.8446744073709552e+19)"},
        {R"({"kind":"newFile","fileKind":9223372036854775808.0})",
         R"("fileKind" must be an integer within the signed 64-bit range, found number 9.223372036854776e+18)"},
        {R"({"kind":"newFile","fileKind":-9223372036854777856})",
         R"("fileKind" must be an integer within the signed 64-bit range, found number -9.223372036854778e+18)"},
        {R"({"kind":"newFromTemplate","template":3})", R"("template" must be a string, found number 3)"},
        {R"({"kind":"moveTo","paths":"/a"})", R"("paths" must be an array of strings, found string)"},
        {R"({"kind":"moveTo","paths":{"0":"/a"}})", R"("paths" must be an array of strings, found object)"},
        {R"({"kind":"moveTo","paths":[1]})", R"("paths" must be an array of strings, found number 1 at index 0)"},
        {R"({"kind":"moveTo","paths":["/a",null]})", R"("paths" must be an array of strings, found null at index 1)"},
        {R"({"kind":"moveTo","paths":["/a",["/b"]]})",
         R"("paths" must be an array of strings, found array at index 1)"},
        {R"({"paths":3,"template":3,"fileKind":"x","path":3,"kind":"cut"})",
         R"("path" must be a string, found number 3)"},
        {R"({"paths":3,"template":3,"fileKind":"x","kind":"cut"})", R"("fileKind" must be an integer, found string)"},
        {R"({"paths":3,"template":3,"kind":"cut"})", R"("template" must be a string, found number 3)"},
    };
    for (const auto& [text, message] : refusals) {
        SCOPED_TRACE(text);
        // EXPECT_THROW would check the type alone, and the message is wanted here. An accepted
        // text reaches ADD_FAILURE, and an exception of another type escapes the handler and fails
        // the test.
        try {
            decodeText(text);
            ADD_FAILURE() << "accepted";
        } catch (const DecodeError& error) { EXPECT_EQ(error.what(), message); }
    }
}

// These values are built in memory and handed to decode, because JSON has no spelling for NaN or
// infinity and the parser would stop at the stray byte before any key was checked.
TEST(DecodeTest, RefusesValuesThatNoTextCanHold) {
    EXPECT_THROW(decode(Json{{"kind", "newFile"}, {"fileKind", std::nan("")}}), DecodeError);
    EXPECT_THROW(decode(Json{{"kind", "newFile"}, {"fileKind", HUGE_VAL}}), DecodeError);
    try {
        decode(Json{{"kind", "cut\xff"}});
        ADD_FAILURE() << "accepted";
    } catch (const DecodeError& error) {
        // The stray byte appears in the message as U+FFFD, so the message itself stays valid
        // UTF-8. The sv suffix makes this a comparison of text rather than of two pointers.
        EXPECT_EQ(error.what(), R"("kind" must be the name of an action kind, found string "cut�")"sv);
    }
}

TEST(DecodeTest, TextThatIsNotJsonIsRefusedWithTheParsersPosition) {
    // Only the start of each message is fixed, since the parser's own wording follows the
    // position. The views holding a NUL are given their length, as they would otherwise end at it:
    // 14 characters, the NUL and 16 more make 31, and the NUL is the 15th column. 1e400 is
    // well-formed JSON that overflows a double, hence its different opening.
    const Refusal refusals[] = {
        {"", "the text is not JSON: parse error at line 1, column 1: "},
        {"{", "the text is not JSON: parse error at line 1, column 2: "},
        {R"({"kind":"cut"} x)", "the text is not JSON: parse error at line 1, column 16: "},
        {R"({"kind":"cut",})", "the text is not JSON: parse error at line 1, column 15: "},
        {R"({'kind':'cut'})", "the text is not JSON: parse error at line 1, column 2: "},
        {"{\"kind\":\"cut\"} // note", "the text is not JSON: parse error at line 1, column 16: "},
        {"{\n\"kind\":\n\"cut\",\n\"path\":\"/a\xff\"}", "the text is not JSON: parse error at line 4, column 11: "},
        {R"({"kind":"newFile","fileKind":1e400})", "the text cannot be read as JSON: number overflow parsing '1e400'"},
        // The parser would stop at the NUL and take the record before it.
        {std::string_view("{\"kind\":\"cut\"}\0{\"kind\":\"debug\"}", 31),
         "the text is not JSON: parse error at line 1, column 15: "},
        {std::string_view("{\n\"kind\":\"cut\",\"path\":\"/a\0\"}", 28),
         "the text is not JSON: parse error at line 2, column 24: "},
    };
    for (const auto& [text, message] : refusals) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        try {
            decodeText(text);
            ADD_FAILURE() << "accepted";
        } catch (const DecodeError& error) {
            EXPECT_TRUE(std::string_view(error.what()).starts_with(message)) << error.what();
        }
    }
}

TEST(DecodeTest, DeepAndHugeTextsAreReadWithoutExhaustingTheStack) {
    // A reader using one stack frame per bracket would need 100,000 of them. The cases cover a
    // closed root array, one never closed, the same nesting under an ignored key, which has to be
    // accepted, and under paths, where the first element is already an array and is refused.
    constexpr std::size_t depth = 100'000;
    const std::string open(depth, '['), close(depth, ']');
    EXPECT_THROW(decodeText(open + close), DecodeError);
    EXPECT_THROW(decodeText(open), DecodeError);
    EXPECT_EQ(decodeText(R"({"kind":"cut","extra":)" + open + close + "}"), OrvAction{.kind = Kind::cut});
    EXPECT_THROW(decodeText(R"({"kind":"moveTo","paths":)" + open + close + "}"), DecodeError);

    // A megabyte of path comes back whole: messages are kept short, but field values are not.
    const std::string longPath(1 << 20, 'a');
    EXPECT_EQ(decodeText(R"({"kind":"terminal","path":")" + longPath + "\"}").path, longPath);
}

TEST(DecodeTest, MessagesStayOneShortLineWhateverTheTextHolds) {
    const std::string longName(64 << 10, 'x');
    // The long names reach the message by two routes: the first two texts parse and are refused
    // for their kind, while the unclosed one fails in the parser, whose error quotes what it last
    // read. The last text holds raw control characters, which JSON forbids inside a string.
    const std::string texts[] = {
        R"({"kind":")" + longName + "\"}",
        R"({"kind":"ş)" + longName + "\"}",
        "{\"kind\":\"" + longName,  // a string never closed
        "{\"kind\":\"\x01\x1f\x7f\"}",
    };
    for (const auto& text : texts) {
        try {
            decodeText(text);
            ADD_FAILURE() << "accepted";
        } catch (const DecodeError& error) {
            const std::string_view message = error.what();
            // The limit counts bytes. The failure output is cut as well, so a message that has
            // grown to 64 KiB does not flood the log.
            EXPECT_LT(message.size(), 400U) << message.substr(0, 400);
            EXPECT_EQ(message.find_first_of("\n\r"), message.npos) << message.substr(0, 400);
            // jsonText serves as the UTF-8 check, as it gives an empty optional for a path with
            // malformed bytes. A message shortened in the middle of a character would fail here.
            EXPECT_TRUE(jsonText({.kind = Kind::debug, .path = std::string(message)})) << "message is UTF-8";
        }
    }
}

}  // namespace
}  // namespace orv
