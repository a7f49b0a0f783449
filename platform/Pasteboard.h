// The general pasteboard, plain text only.
#pragma once

#include <string>

namespace orv {

class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    virtual void clearContents() = 0;
    // Stores `text` as the pasteboard's plain-text contents.
    virtual void setString(const std::string& text) = 0;
};

}  // namespace orv
