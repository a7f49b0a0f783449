// What a new file of each built-in kind holds, as bytes (the kinds' names are in NewFiles.h).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace orv::app {

// Why an Office package could not be put together (zlib's words).
class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The content of a new file of kind `kind`, an index of newFileKinds(). Throws PackageError.
std::string newFileContent(std::size_t kind);

}  // namespace orv::app
