// The new-files engine on a real file system: each kind's name, mode and content; names already taken;
// a template's bytes and mode, and template names from the bus that try to leave their folder; and
// failures, which must leave no file behind, whole or temporary.
#include "apps/orv-app/newfiles/NewFiles.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>

#include <glib.h>
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <nlohmann/json.hpp>
#include <zip.h>

#include "tests/orv-app/newfiles/NewFilesTestSupport.h"

namespace orv::app {
namespace {

using namespace test;
using Check = std::function<void(const std::string& bytes)>;

void expectEmpty(const std::string& bytes) { EXPECT_EQ(bytes, ""); }

// A zip archive that passes libzip's consistency check, holding exactly `parts`, in order, each one
// well-formed XML.
Check packageOf(std::vector<std::string> parts) {
    // The list is captured by copy because the returned check is stored in the static table of
    // `kinds()` and runs long after this call has ended.
    return [parts](const std::string& bytes) {
        zip_error_t error;
        zip_error_init(&error);
        // The zero tells libzip not to free the buffer: `bytes` still owns it and must outlive the
        // archive.
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        ASSERT_NE(source, nullptr);
        zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (archive == nullptr) {
            // An opened archive owns its source, but after a failed open the source is still the
            // caller's to free.
            zip_source_free(source);
            FAIL() << "not a zip archive: " << zip_error_strerror(&error);
        }
        std::vector<std::string> names;
        for (zip_int64_t at = 0; at < zip_get_num_entries(archive, 0); ++at) {
            const auto index = static_cast<zip_uint64_t>(at);
            names.emplace_back(zip_get_name(archive, index, 0));
            zip_stat_t stat;
            zip_stat_index(archive, index, 0, &stat);
            // `stat.size` is the uncompressed size, so a single read must fill the whole buffer; a
            // shorter count means a damaged part.
            std::string xml(static_cast<std::size_t>(stat.size), '\0');
            zip_file_t* file = zip_fopen_index(archive, index, 0);
            ASSERT_NE(file, nullptr) << names.back();
            EXPECT_EQ(zip_fread(file, xml.data(), stat.size), static_cast<zip_int64_t>(stat.size)) << names.back();
            zip_fclose(file);
            xmlDocPtr document = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), names.back().c_str(), nullptr,
                                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
            EXPECT_NE(document, nullptr) << names.back() << " is not well-formed XML";
            xmlFreeDoc(document);
        }
        // Closes the archive without writing anything back, and releases the source with it.
        zip_discard(archive);
        // Comparing whole vectors makes a missing, extra, repeated or reordered part fail.
        EXPECT_EQ(names, parts);
    };
}

// Counts brace depth to show that the file is a single RTF group. In "{\rtf1 a\}b}" and a line
// end, the first brace gives depth 1, the escaped one is skipped, and the last brings it back to 0
// with just the line end left.
void expectRtf(const std::string& bytes) {
    EXPECT_TRUE(bytes.starts_with("{\\rtf1")) << bytes;
    int depth = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == '\\') {
            // Skips the character after a backslash, so that the escaped braces \{ and \} do not
            // count as group marks.
            ++at;
        } else if (bytes[at] == '{') {
            ++depth;
        } else if (bytes[at] == '}' && --depth == 0) {
            // A second group, or a stray closing brace after the first, would be part of this
            // remainder and fail here.
            EXPECT_EQ(bytes.substr(at + 1), "\n") << "one group, then a line end";
        }
    }
    // Catches a group that is never closed, for which the check inside the loop does not run.
    EXPECT_EQ(depth, 0);
}

void expectJsonObject(const std::string& bytes) {
    // Malformed text makes `parse` throw, which GoogleTest reports as a failure. The parser
    // accepts white space around the value, so the line end needs its own check below.
    EXPECT_EQ(nlohmann::json::parse(bytes), nlohmann::json::object());
    EXPECT_TRUE(bytes.ends_with("\n"));
}

// Parsed by libxml2's HTML parser without an error, with the charset declared in its head, where the
// parser finds it.
void expectHtml(const std::string& bytes) {
    EXPECT_TRUE(bytes.starts_with("<!DOCTYPE html>\n")) << bytes;
    // The parser context is kept apart from the document because `wellFormed` is read from it: the
    // options silence the messages, but the flag still records an error.
    htmlParserCtxtPtr parser = htmlNewParserCtxt();
    htmlDocPtr document = htmlCtxtReadMemory(parser, bytes.data(), static_cast<int>(bytes.size()), "new.html", nullptr,
                                             HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(parser->wellFormed, 1) << "the HTML parser reported an error";
    xmlXPathContextPtr xpath = xmlXPathNewContext(document);
    xmlXPathObjectPtr charset =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>("string(/html/head/meta/@charset)"), xpath);
    EXPECT_STREQ(reinterpret_cast<const char*>(charset->stringval), "utf-8");
    xmlXPathFreeObject(charset);
    xmlXPathFreeContext(xpath);
    // No encoding was passed to the parser, so this value has to come from the file itself.
    EXPECT_STREQ(reinterpret_cast<const char*>(document->encoding), "utf-8");
    xmlFreeDoc(document);
    htmlFreeParserCtxt(parser);
}

// Compares the whole file, not just its start: the line and its line end must be all there is.
Check firstLine(std::string line) {
    return [line](const std::string& bytes) { EXPECT_EQ(bytes, line + "\n"); };
}

// What one file kind must produce: the number given to `createNewFile`, the name expected in an
// empty folder, whether the file gets execute bits, and the check run on its bytes.
struct Kind {
    std::int64_t fileKind;
    const char* name;
    bool script;
    Check content;
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {0, "Yeni metin belgesi.txt", false, expectEmpty},
        {1, "Yeni Markdown belgesi.md", false, expectEmpty},
        {2, "Yeni Word belgesi.docx", false, packageOf({"[Content_Types].xml", "_rels/.rels", "word/document.xml"})},
        {3, "Yeni Excel tablosu.xlsx", false,
         packageOf({"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                    "xl/worksheets/sheet1.xml", "xl/styles.xml"})},
        {4, "Yeni zengin metin belgesi.rtf", false, expectRtf},
        {5, "Yeni CSV tablosu.csv", false, expectEmpty},
        {6, "Yeni JSON dosyası.json", false, expectJsonObject},
        {7, "Yeni HTML sayfası.html", false, expectHtml},
        {8, "Yeni Python betiği.py", true, firstLine("#!/usr/bin/env python3")},
        {9, "Yeni kabuk betiği.sh", true, firstLine("#!/bin/sh")},
    };
    return all;
}

TEST(NewFile, EachKindHasItsNameModeAndContent) {
    // Fails when the engine gains or loses a kind and the table above is not changed with it.
    ASSERT_EQ(newFileKinds().size(), kinds().size());
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
        const ScopedUmask umask(mask);
        for (const Kind& kind : kinds()) {
            // The umask is printed in decimal: 022 shows as 18 and 077 as 63.
            SCOPED_TRACE(std::string(kind.name) + ", umask " + std::to_string(mask));
            // A new folder for each kind and umask keeps the plain name free, so no number is
            // added to it.
            const TemporaryFolder folder;
            const std::string path = createdPath(createNewFile(folder.path(), kind.fileKind));
            EXPECT_EQ(path, folder.path() + "/" + kind.name);
            EXPECT_EQ(entries(folder.path()), std::set<std::string>{kind.name}) << "one file, no temporary one";
            // The umask applies as for any newly made file: under 022 a script gets 0755 and the
            // others 0644, under 077 they get 0700 and 0600.
            EXPECT_EQ(modeOf(path), (kind.script ? 0777 : 0666) & ~mask);
            kind.content(readBytes(path));
        }
    }
}

// Starts each script directly, so the kernel has to accept both its execute bit and its
// interpreter line. The files hold nothing but that line, so exit status 0 means that the
// interpreter was found and ran an empty program. It needs `python3` and `sh` on the machine.
TEST(NewFile, ScriptsRun) {
    const TemporaryFolder folder;
    for (const std::int64_t fileKind : {8, 9}) {
        const std::string path = createdPath(createNewFile(folder.path(), fileKind));
        const std::string name = path.substr(folder.path().size() + 1);
        // The "./" makes this a path relative to the working directory, so PATH is not searched
        // for the script.
        const ProgramRun run = runProgram({"./" + name}, folder.path());
        EXPECT_EQ(run.exitStatus, 0) << name << ": " << run.output;
    }
}

// How an entry that takes a name is planted.
enum class Entry { file, folder, linkToNothing, linkToFile };

// Makes one entry that occupies `name`. The dangling link matters because a check that follows
// links would take its name for a free one. `linkToFile` also makes the link's target beside it,
// so that a write through the link would show in a later snapshot.
void plant(const std::string& folder, const std::string& name, Entry entry) {
    const std::string path = folder + "/" + name;
    switch (entry) {
    case Entry::file: writeBytes(path, "önceki: " + name); break;
    case Entry::folder: ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); break;
    case Entry::linkToNothing: ASSERT_EQ(::symlink("hiçbir-yer", path.c_str()), 0); break;
    case Entry::linkToFile:
        writeBytes(folder + "/gerçek.txt", "gerçek");
        ASSERT_EQ(::symlink("gerçek.txt", path.c_str()), 0);
        break;
    }
}

// Each case plants its entries, takes a snapshot, adds the one file that should appear, and
// compares that with the folder after the call. This shows in one step that the name is right,
// that no temporary file stays, and that the taken entries keep their type, mode, content or link
// target.
TEST(NewFile, TakesTheFirstFreeNameAndLeavesEveryTakenOneAsItWas) {
    const std::string base = "Yeni metin belgesi";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Entry>> taken;
        std::string expected;
    };
    // Numbering starts at 2 and takes the first gap: with the plain name and 3 taken, the result
    // is 2, not 4.
    const std::vector<Case> cases = {
        {"nothing", {}, base + ".txt"},
        {"the name", {{base + ".txt", Entry::file}}, base + " 2.txt"},
        {"the name, 2 and 3",
         {{base + ".txt", Entry::file}, {base + " 2.txt", Entry::file}, {base + " 3.txt", Entry::file}},
         base + " 4.txt"},
        {"the name and 3", {{base + ".txt", Entry::file}, {base + " 3.txt", Entry::file}}, base + " 2.txt"},
        {"a folder", {{base + ".txt", Entry::folder}}, base + " 2.txt"},
        {"a link to nothing", {{base + ".txt", Entry::linkToNothing}}, base + " 2.txt"},
        {"a link to a file", {{base + ".txt", Entry::linkToFile}}, base + " 2.txt"},
        {"a link to nothing, then a folder",
         {{base + ".txt", Entry::linkToNothing}, {base + " 2.txt", Entry::folder}},
         base + " 3.txt"},
    };
    // Fixes the new file's mode at 0644, which the expected snapshot spells out.
    const ScopedUmask umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TemporaryFolder folder;
        for (const auto& [name, entry] : c.taken) plant(folder.path(), name, entry);
        auto expected = snapshot(folder.path());
        // The text ends in a space because `snapshot` puts the content after it, and a new text
        // document is empty.
        expected[c.expected] = "file 0644 ";

        EXPECT_EQ(createdPath(createNewFile(folder.path(), 0)), folder.path() + "/" + c.expected);
        EXPECT_EQ(snapshot(folder.path()), expected) << "taken entries are as they were; a link points where it did";
    }
}

TEST(NewFile, AKindOutsideTheTenMakesNoFile) {
    const TemporaryFolder folder;
    // Besides the two neighbours of the range 0 to 9, the extremes of the 64-bit type show that
    // the number is not narrowed on its way to the check or the message.
    for (const std::int64_t fileKind : {std::int64_t{-1}, std::int64_t{10}, std::numeric_limits<std::int64_t>::max(),
                                        std::numeric_limits<std::int64_t>::min()}) {
        const NewFileError error = failure(createNewFile(folder.path(), fileKind));
        EXPECT_NE(error.message.find("Bilinmeyen dosya türü (" + std::to_string(fileKind) + ")"), std::string::npos)
            << error.message;
    }
    EXPECT_TRUE(entries(folder.path()).empty());
}

TEST(NewFile, NamesWithLineFeedsAndAnyByteWork) {
    const TemporaryFolder base;
    // The byte 0xff cannot occur in UTF-8, so this path works only if it is handled as plain
    // bytes.
    const std::string folder = base.folder("iki\nsatır \xff klasör");
    EXPECT_EQ(createdPath(createNewFile(folder, 6)), folder + "/Yeni JSON dosyası.json");
    EXPECT_EQ(readBytes(folder + "/Yeni JSON dosyası.json"), "{}\n");

    // The message names the folder in UTF-8, the byte that is not shown as U+FFFD.
    const NewFileError error = failure(createNewFile(base.path() + "/yok\n\xff", 0));
    // This folder was not made, so opening it fails and the error has to quote a path that is not
    // valid UTF-8.
    EXPECT_TRUE(g_utf8_validate(error.message.data(), static_cast<gssize>(error.message.size()), nullptr));
    EXPECT_NE(error.message.find("/yok\n\uFFFD” klasörü açılamadı."), std::string::npos) << error.message;
    EXPECT_NE(error.detail.find("No such file or directory"), std::string::npos) << error.detail;
}

// Runs `body` in a child process, as an unprivileged user when `unprivileged` and the test runs as
// root (whom no permission bit stops), and returns what `body` returned, with the exit status: 77 when
// root could not become that user.
struct ChildRun {
    // It is -1 when the pipe could not be made or the child did not exit normally, for example
    // because a signal ended it.
    int exitStatus;
    std::string said;
};
// A child is used because a dropped user, an ignored signal or a lowered limit would otherwise
// stay in force for the tests that follow. A GoogleTest failure inside `body` would not count in
// the parent, so `body` returns text and the parent checks it. The child leaves through `_exit`,
// which skips the exit handlers and buffered output it inherited from the test program.
ChildRun inChild(bool unprivileged, const std::function<std::string()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {-1, "pipe failed"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        int status = 0;
        std::string said;
        // The groups go first: once `setuid` has given up root, the process may no longer change
        // them.
        if (unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            said = "cannot drop root";
            status = 77;
        } else {
            said = body();
        }
        (void)::write(pipeFds[1], said.data(), said.size());
        ::_exit(status);
    }
    ::close(pipeFds[1]);
    std::string said;
    char buffer[4096];
    // Reads until the end of the pipe before waiting, since a child blocked on a full pipe would
    // never exit. The end arrives because the parent has closed its own writing end.
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

// Flattens a result into text that can cross the pipe from `inChild`: the message, a line feed and
// the detail for an error, or "made " and the path, which matches none of the error texts the
// tests look for.
std::string describe(const NewFileResult& result) {
    if (const auto* error = std::get_if<NewFileError>(&result)) return error->message + "\n" + error->detail;
    return "made " + std::get<CreatedFile>(result).path;
}

TEST(NewFile, AReadOnlyFolderGetsAClearMessageAndNoTemporaryFile) {
    const TemporaryFolder base;
    // The unprivileged child must be able to pass through the base folder; otherwise the failure
    // would come from there and not from the read-only folder.
    ASSERT_EQ(::chmod(base.path().c_str(), 0755), 0);
    const std::string folder = base.folder("salt okunur");
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    const ChildRun run = inChild(true, [&] { return describe(createNewFile(folder, 2)); });
    if (run.exitStatus == 77) GTEST_SKIP() << "root cannot become an unprivileged user here: " << run.said;
    const std::string message = "“" + folder + "” klasöründe “Yeni Word belgesi.docx” oluşturulamadı.\n";
    // The message names the file the person asked for, while the detail names the failed call on
    // the temporary file. The rest of the temporary name is left open, so just the start and end
    // of the detail are compared.
    EXPECT_TRUE(run.said.starts_with(message + "openat(.orv-")) << run.said;
    EXPECT_TRUE(run.said.ends_with("): Permission denied")) << run.said;
    EXPECT_TRUE(entries(folder).empty());
}

// A write that fails halfway (a file size limit stands for a full disk) leaves neither the
// temporary file nor a named one.
TEST(NewFile, AFailedWriteLeavesNoFile) {
    const TemporaryFolder base;
    const std::string templates = base.folder("Templates");
    std::string large(1 << 20, 'x');
    writeBytes(templates + "/Büyük.bin", large);
    const std::string folder = base.folder("hedef");
    struct Case {
        const char* what;
        // In bytes, the largest size to which the child may grow a file.
        rlim_t limit;
        std::function<NewFileResult()> make;
    };
    // Both limits are below what must be written. A zip archive with three parts needs 3 × (30 +
    // 46) + 22 = 250 bytes for its records alone, more than 100, and the template's 1 MiB is well
    // over 64 KiB.
    const std::vector<Case> cases = {
        {"a Word document", 100, [&] { return createNewFile(folder, 2); }},
        {"a copy of a large template", 64 * 1024, [&] { return createFromTemplate(templates, "Büyük.bin", folder); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildRun run = inChild(false, [&] {
            // By default this signal ends the process at the limit. Ignored, it lets the write
            // fail with an error that the engine has to handle.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.limit, c.limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // The limit applies to files and not to pipes, so the text still reaches the parent.
            return describe(c.make());
        });
        EXPECT_NE(run.said.find("oluşturulamadı."), std::string::npos) << run.said;
        EXPECT_NE(run.said.find(": File too large"), std::string::npos) << run.said;
        EXPECT_TRUE(entries(folder).empty());
    }
}

// The templates folder, the folder the copies go to, and a file beside them that no template name
// may reach.
class FromTemplate : public ::testing::Test {
protected:
    // Must stay the first member: the paths below are initialised from it, in order of
    // declaration.
    TemporaryFolder base;
    const std::string templates = base.folder("Templates");
    const std::string folder = base.folder("hedef");
    const std::string outside = base.path() + "/dışarıda.txt";

    void SetUp() override { writeBytes(outside, "dışarıda"); }
};

// Copies one template per mode under a strict umask. The permission bits must arrive unchanged,
// while the set-user-ID, set-group-ID and sticky bits are dropped: 04755 becomes 0755, 02775
// becomes 0775 and 01666 becomes 0666.
TEST_F(FromTemplate, KeepsTheBytesAndThePermissionBits) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(16);
    // 307207 bytes: the odd 7 leaves a partial block at the end for a copy that works in blocks of
    // a power of two.
    std::string bytes(300 * 1024 + 7, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    // Under this umask an ordinary new file loses its group and other bits, so 0644 would come out
    // as 0600 if the mode were not set explicitly.
    const ScopedUmask umask(077);
    const std::vector<std::pair<mode_t, mode_t>> modes = {{0644, 0644},  {0754, 0754},  {0400, 0400},
                                                          {04755, 0755}, {02775, 0775}, {01666, 0666}};
    for (const auto& [mode, kept] : modes) {
        SCOPED_TRACE(std::to_string(mode));
        // The mode in the name, in decimal, keeps the templates apart, so no copy meets a taken
        // name.
        const std::string name = "Rapor " + std::to_string(mode) + ".docx";
        writeBytes(templates + "/" + name, bytes, mode);
        // `chmod` may leave out a special bit without an error, and the case would then prove
        // nothing.
        ASSERT_EQ(modeOf(templates + "/" + name), mode);
        const std::string path = createdPath(createFromTemplate(templates, name, folder));
        EXPECT_EQ(path, folder + "/" + name);
        EXPECT_EQ(modeOf(path), kept);
        // Not `EXPECT_EQ`, which would print some 300 KiB of random bytes on a failure.
        EXPECT_TRUE(readBytes(path) == bytes);
    }
    EXPECT_EQ(entries(folder).size(), modes.size()) << "no temporary file";
}

TEST_F(FromTemplate, TakesTheFirstFreeName) {
    // The number goes before the extension, or at the end when there is none. The leading dot of
    // ".gizli" does not start an extension, so the copy is ".gizli 2" and not " 2.gizli".
    const std::vector<std::tuple<std::string, std::vector<std::string>, std::string>> cases = {
        {"Rapor.docx", {"Rapor.docx", "Rapor 2.docx"}, "Rapor 3.docx"},
        {"Notlar", {"Notlar"}, "Notlar 2"},
        {".gizli", {".gizli"}, ".gizli 2"},
        {"İki\nsatır.txt", {"İki\nsatır.txt"}, "İki\nsatır 2.txt"},
    };
    for (const auto& [name, taken, expected] : cases) {
        SCOPED_TRACE(name);
        writeBytes(templates + "/" + name, "şablon " + name);
        for (const auto& entry : taken) writeBytes(folder + "/" + entry, "önceki");
        EXPECT_EQ(createdPath(createFromTemplate(templates, name, folder)), folder + "/" + expected);
        EXPECT_EQ(readBytes(folder + "/" + expected), "şablon " + name);
        for (const auto& entry : taken) EXPECT_EQ(readBytes(folder + "/" + entry), "önceki");
    }
}

// A template name must be a single entry of the templates folder. The paths with a slash point to
// files that do exist, so their refusal comes from the form of the name and not from a failed
// lookup.
TEST_F(FromTemplate, ANameThatIsNotABareNameOfTheFolderTouchesNothing) {
    writeBytes(templates + "/Rapor.docx", "şablon");
    base.folder("Templates/alt");
    writeBytes(templates + "/alt/içeride.txt", "içeride");
    // Taken over the whole base folder, so it covers the templates, the target folder and the file
    // outside both.
    const auto before = snapshot(base.path());
    // The last name holds a NUL byte, and a C call would stop there and see the existing
    // "Rapor.docx". Its length is passed explicitly because a string built from a plain literal
    // would stop there too.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "Şablon adı eksik"},
        {".", "“.” bir şablon adı değil"},
        {"..", "“..” bir şablon adı değil"},
        {"../dışarıda.txt", "“../dışarıda.txt” bir şablon adı değil"},
        {"alt/içeride.txt", "“alt/içeride.txt” bir şablon adı değil"},
        {outside, "bir şablon adı değil"},
        {std::string("Rapor.docx\0/../dışarıda.txt", 27), "bir şablon adı değil"},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        const NewFileError error = failure(createFromTemplate(templates, name, folder));
        EXPECT_NE(error.message.find(message), std::string::npos) << error.message;
    }
    EXPECT_EQ(snapshot(base.path()), before);
}

TEST_F(FromTemplate, RefusesWhatIsNotAFileAndWhatIsMissing) {
    base.folder("Templates/Proje");
    ASSERT_EQ(::mkfifo((templates + "/Boru").c_str(), 0644), 0);  // opening it would wait for a writer
    ASSERT_EQ(::symlink("hiçbir-yer", (templates + "/Kırık bağlantı").c_str()), 0);
    // The snapshot lists the pipe without reading it, so it does not wait for a writer either.
    const auto before = snapshot(base.path());
    struct Case {
        std::string templatesFolder, name, message;
    };
    // A dangling link gets the same message as a missing name, since following it leads to no
    // file. In the last case the templates folder itself is missing, and the message names that
    // folder and not the template.
    const std::vector<Case> cases = {
        {templates, "Proje", "“Proje” bir klasör; şablonlardan yalnızca dosyalar kopyalanır."},
        {templates, "Boru", "“Boru” sıradan bir dosya değil"},
        {templates, "Kırık bağlantı", "“Kırık bağlantı” şablonu bulunamadı."},
        {templates, "Yok.docx", "“Yok.docx” şablonu bulunamadı."},
        {base.path() + "/Yok", "Rapor.docx", "Şablonlar klasörü “" + base.path() + "/Yok” açılamadı."},
    };
    for (const auto& [from, name, message] : cases) {
        SCOPED_TRACE(name);
        const NewFileError error = failure(createFromTemplate(from, name, folder));
        EXPECT_NE(error.message.find(message), std::string::npos) << error.message;
    }
    EXPECT_EQ(snapshot(base.path()), before);
}

// The person's own link among the templates is followed: only the name from the bus is held to the folder.
TEST_F(FromTemplate, FollowsALinkAmongTheTemplates) {
    // The link is relative to the folder that holds it. From the target folder, a sibling, the
    // same text would lead to the same file, so reading the result cannot tell a copied link from
    // a copied file; the `lstat` below can.
    ASSERT_EQ(::symlink("../dışarıda.txt", (templates + "/Bağlantı.txt").c_str()), 0);
    const std::string path = createdPath(createFromTemplate(templates, "Bağlantı.txt", folder));
    EXPECT_EQ(path, folder + "/Bağlantı.txt");
    struct stat status = {};
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode)) << "a copy, not a link";
    EXPECT_EQ(readBytes(path), "dışarıda");
}

}  // namespace
}  // namespace orv::app
