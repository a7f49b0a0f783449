// The bundle of the running extension.
#pragma once

#include "platform/FileURL.h"

namespace orv {

class Bundle {
public:
    virtual ~Bundle() = default;

    virtual FileURL mainBundleURL() const = 0;
};

}  // namespace orv
