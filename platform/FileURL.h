// A file URL: a location given by an absolute POSIX path, the value that crosses every boundary of
// the extension. Whatever leaves the extension is a URL's `path()`, never the URL itself.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace orv {

class FileURL {
public:
    // The URL of `path`. Trailing slashes are dropped (but "/" stays "/"); `isDirectory` marks the
    // URL as a folder's, as the host's own directory URLs are.
    static FileURL fileURLWithPath(std::string_view path, bool isDirectory = false);

    // The plain POSIX path, without a trailing slash.
    const std::string& path() const { return path_; }
    bool hasDirectoryPath() const { return isDirectory_; }

    // The last path component's extension: the text after its last ".", or empty when the name has
    // no ".", begins with its only "." (".profile") or ends with one.
    std::string pathExtension() const;
    std::string lastPathComponent() const;

    // `component` may hold several components ("Library/Application Support").
    FileURL appendingPathComponent(std::string_view component, bool isDirectory) const;
    // The enclosing folder's URL, marked as a directory; "/" stays "/".
    FileURL deletingLastPathComponent() const;

    // The location text: the path, with a trailing "/" for a directory URL. Two URLs are equal when
    // their location texts are, so "/" made from a path equals the root volume's directory URL.
    std::string locationText() const;

    friend bool operator==(const FileURL& a, const FileURL& b) { return a.locationText() == b.locationText(); }

private:
    FileURL(std::string path, bool isDirectory) : path_(std::move(path)), isDirectory_(isDirectory) {}

    std::string path_;
    bool isDirectory_;
};

}  // namespace orv

template <>
struct std::hash<orv::FileURL> {
    std::size_t operator()(const orv::FileURL& url) const noexcept {
        return std::hash<std::string>{}(url.locationText());
    }
};
