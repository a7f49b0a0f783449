/*
 * Works on the path's text alone: nothing here reads the disk, resolves ".." or links, or merges
 * doubled slashes inside a path.
 */
#include "platform/FileURL.h"

namespace orv {

FileURL FileURL::fileURLWithPath(std::string_view path, bool isDirectory) {
    // "/a//" becomes "/a" and "///" becomes "/"; an empty path stays empty.
    std::string trimmed(path);
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    return FileURL(std::move(trimmed), isDirectory);
}

std::string FileURL::lastPathComponent() const {
    if (path_ == "/") return path_;
    auto slash = path_.rfind('/');
    return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

std::string FileURL::pathExtension() const {
    std::string name = lastPathComponent();
    auto dot = name.rfind('.');
    // "a.tar.gz" goes on to give "gz", while ".profile", "notes." and "notes" give nothing.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
    return name.substr(dot + 1);
}

FileURL FileURL::appendingPathComponent(std::string_view component, bool isDirectory) const {
    std::string joined = path_;
    // The root already ends in a slash, so "/" and "usr" join to "/usr", not "//usr".
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += component;
    return fileURLWithPath(joined, isDirectory);
}

FileURL FileURL::deletingLastPathComponent() const {
    auto slash = path_.rfind('/');
    if (slash == std::string::npos) return FileURL(".", true);
    return FileURL(slash == 0 ? "/" : path_.substr(0, slash), true);
}

std::string FileURL::locationText() const { return isDirectory_ && path_ != "/" ? path_ + '/' : path_; }

}  // namespace orv
