// GNOME's default terminal read from schema sources that have the schema, lack it, or lack its key:
// the missing ones give nothing, where GSettings itself would end the process.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>

#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "apps/orv-app/terminal/GnomeTerminalSetting.h"
#include "platform/linux/GObjectPtr.h"
#include "tests/platform/TestSupport.h"

namespace {

using orv::linux_platform::GObjectPtr;
using SourcePtr = std::unique_ptr<GSettingsSchemaSource, decltype(&g_settings_schema_source_unref)>;

// The cases that expect nothing because the schema is absent plant another id, so a lookup by this
// one fails.
constexpr const char* terminalSchema = "org.gnome.desktop.default-applications.terminal";

// GSettings wants a schema path to begin and end with a slash, so the id is set between two. Both
// arguments go in unescaped and must already be valid XML text.
std::string schemaFile(const std::string& id, const std::string& keys) {
    return "<schemalist><schema id=\"" + id + "\" path=\"/" + id + "/\">" + keys + "</schema></schemalist>\n";
}

// A schema source made from `xml` compiled into `folder`, above `parent`; null when it cannot be.
SourcePtr compile(const std::filesystem::path& folder, const std::string& xml, GSettingsSchemaSource* parent) {
    // An output stream creates the file but not its folders, so they have to exist first.
    std::filesystem::create_directories(folder);
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before the compiler reads it.
    std::ofstream(folder / "test.gschema.xml") << xml;
    const std::string folderName = folder.string();
    const char* argv[] = {"glib-compile-schemas", folderName.c_str(), nullptr};
    gint status = -1;
    // The two checks differ: the first fails when the program cannot be started, the second when
    // it ran and ended with an error. Either one gives a null source.
    if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                      nullptr, &status, nullptr) ||
        !g_spawn_check_wait_status(status, nullptr))
        return {nullptr, &g_settings_schema_source_unref};
    return {g_settings_schema_source_new_from_directory(folderName.c_str(), parent, TRUE, nullptr),
            &g_settings_schema_source_unref};
}

struct SchemaCase {
    const char* name;
    // Compiled first, so that the source under test can be placed above it.
    std::string parentXml;  // empty: no parent source
    std::string xml;
    std::optional<std::string> expected;
};
// Named by its case in the test's name, instead of its bytes.
void PrintTo(const SchemaCase& test, std::ostream* out) { *out << test.name; }

// The default is GVariant text: the inner single quotes mark a string and are no part of the
// value, which reads as kitty --single-instance.
const std::string execKey = "<key name=\"exec\" type=\"s\"><default>'kitty --single-instance'</default></key>";
const std::string execArgKey = "<key name=\"exec-arg\" type=\"s\"><default>'-x'</default></key>";

// In schema_in_the_parent_source the source itself holds only another schema, so exec is found
// only when the lookup goes on to the parent. An empty exec expects the same nothing as a missing
// one, and an exec of type "as" must not be read as a string.
const SchemaCase schemaCases[] = {
    {"schema_with_exec", "", schemaFile(terminalSchema, execKey + execArgKey), "kitty --single-instance"},
    {"schema_in_the_parent_source", schemaFile(terminalSchema, execKey), schemaFile("org.orv.test.other", execArgKey),
     "kitty --single-instance"},
    {"empty_exec", "", schemaFile(terminalSchema, "<key name=\"exec\" type=\"s\"><default>''</default></key>"),
     std::nullopt},
    {"schema_not_installed", "", schemaFile("org.orv.test.other", execKey), std::nullopt},
    {"schema_without_exec", "", schemaFile(terminalSchema, execArgKey), std::nullopt},
    {"exec_that_is_no_string", "",
     schemaFile(terminalSchema, "<key name=\"exec\" type=\"as\"><default>['kitty']</default></key>"), std::nullopt},
};

class GnomeTerminalSetting : public testing::TestWithParam<SchemaCase> {};

TEST_P(GnomeTerminalSetting, ReadsExecOnlyWhereTheSchemaHasIt) {
    const auto& test = GetParam();
    const orv::test::TemporaryFolder root;
    // Declared before the source built on it, and so released after it. A null pointer is valid
    // here: the deleter is not called for it.
    SourcePtr parent{nullptr, &g_settings_schema_source_unref};
    // A machine without the schema compiler skips the case instead of failing it, since that says
    // nothing about the code under test.
    if (!test.parentXml.empty()) {
        parent = compile(root.path() / "parent", test.parentXml, nullptr);
        if (!parent) GTEST_SKIP() << "glib-compile-schemas (libglib2.0-bin) did not compile a schema";
    }
    const auto source = compile(root.path() / "schemas", test.xml, parent.get());
    if (!source) GTEST_SKIP() << "glib-compile-schemas (libglib2.0-bin) did not compile a schema";
    // The memory backend starts empty, so a read falls back to the schema's default and the
    // settings of whoever runs the test play no part.
    const GObjectPtr<GSettingsBackend> memory(g_memory_settings_backend_new());

    EXPECT_EQ(orv::app::gnomeTerminalSetting(source.get(), memory.get()), test.expected);
}

// The case name becomes part of the test's name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sources, GnomeTerminalSetting, testing::ValuesIn(schemaCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
