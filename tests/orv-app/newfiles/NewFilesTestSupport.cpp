/*
 * Helpers that let the tests plant files, look at what is on disk afterwards, run programs and
 * unpack the engine's results. Modes are read without following links, so a link is seen as
 * itself. `snapshot` builds on `modeOf` and `readBytes` to turn a folder tree into a map that two
 * `EXPECT_EQ` sides can compare.
 */
#include "tests/orv-app/newfiles/NewFilesTestSupport.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <glib.h>

namespace orv::app::test {

namespace fs = std::filesystem;

// Names starting with a dot are included, so a leftover temporary file shows up.
std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A file that cannot be opened reads as empty, so an empty result does not prove that the file
// exists.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> seen;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        const std::string relative = entry.path().lexically_relative(folder).string();
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(modeOf(path)));
        // Links are tested first because the checks below follow them and would report the
        // target's type.
        if (entry.is_symlink()) seen[relative] = "link " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory()) seen[relative] = std::string("folder ") + mode;
        else if (entry.is_regular_file()) seen[relative] = std::string("file ") + mode + " " + readBytes(path);
        else seen[relative] = "other";
    }
    return seen;
}

void writeBytes(const std::string& path, const std::string& bytes, mode_t mode) {
    // The unnamed stream is closed at the end of this statement, before the mode is set. Setting
    // it separately keeps the umask out and allows a read-only mode.
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
}

// Returns 0 when there is no such entry. The mask keeps the special bits and drops the file type.
mode_t modeOf(const std::string& path) {
    struct stat status = {};
    if (::lstat(path.c_str(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& folder) {
    std::vector<gchar*> args;
    // The pointers borrow from `argv`, which outlives the call.
    for (const auto& arg : argv) args.push_back(const_cast<gchar*>(arg.c_str()));
    args.push_back(nullptr);
    gchar* output = nullptr;
    gchar* errors = nullptr;
    gint status = 0;
    GError* error = nullptr;
    if (!g_spawn_sync(folder.c_str(), args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &output, &errors,
                      &status, &error)) {
        ProgramRun failed{-1, error->message};
        g_error_free(error);
        return failed;
    }
    // Standard error follows standard output as a block, not in the order written. A program ended
    // by a signal gives -1.
    ProgramRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(output) + errors};
    g_free(output);
    g_free(errors);
    return run;
}

// Records a failure and returns an empty path, so the calling test goes on to its own checks.
std::string createdPath(const NewFileResult& result) {
    if (const auto* error = std::get_if<NewFileError>(&result)) {
        ADD_FAILURE() << "no file: " << error->message << " (" << error->detail << ")";
        return {};
    }
    return std::get<CreatedFile>(result).path;
}

NewFileError failure(const NewFileResult& result) {
    if (const auto* created = std::get_if<CreatedFile>(&result)) {
        ADD_FAILURE() << "a file was made: " << created->path;
        return {};
    }
    return std::get<NewFileError>(result);
}

}  // namespace orv::app::test
