// Real temporary folders and environment variables for tests, each put back as it was, and a gate that
// holds a worker up until the test opens it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace orv::test {

// A fresh folder below the system's temporary folder, removed with everything in it, read-only
// folders that a test made inside included.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orv-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TemporaryFolder() {
        namespace fs = std::filesystem;
        std::error_code ignored;
        // A folder left without write or search permission would keep its contents.
        for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // An empty file at `relative`, with the folders above it.
    std::filesystem::path addFile(const std::filesystem::path& relative) const {
        const auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream{file};
        return file;
    }
    std::filesystem::path addFolder(const std::filesystem::path& relative) const {
        const auto folder = path_ / relative;
        std::filesystem::create_directories(folder);
        return folder;
    }

private:
    std::filesystem::path path_;
};

// Sets or unsets environment variables for one test; the old values come back at its end.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) apply(name, value);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        apply(name, value);
    }

private:
    static void apply(const std::string& name, const std::optional<std::string>& value) {
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

// Shut until opened, from any thread; shared (through a shared_ptr) with a worker that may outlive the
// test's frame, as a worker stuck on a mount that hangs would.
struct Gate {
    void open() {
        {
            const std::lock_guard lock(mutex);
            opened = true;
        }
        changed.notify_all();
    }
    // Whether it opened within `limit`.
    bool waitOpen(std::chrono::seconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [this] { return opened; });
    }
    bool isOpen() {
        const std::lock_guard lock(mutex);
        return opened;
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
};

}  // namespace orv::test
