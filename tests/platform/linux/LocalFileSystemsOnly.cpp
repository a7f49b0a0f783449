// Every test process of the Linux platform plays the host that the extension runs in, and makes its
// choice as orv-host does: GIO's local file system only. Without it a test that kills its private bus
// would be ended by GVfs's shared connection to that bus, and a test without a private bus would let
// GVfs reach the machine's own session bus.
#include <gtest/gtest.h>

#include "platform/linux/LocalFileSystems.h"

namespace {

class LocalFileSystemsOnly final : public testing::Environment {
public:
    void SetUp() override { orv::linux_platform::useOnlyLocalFileSystems(); }
};

[[maybe_unused]] testing::Environment* const localFileSystemsOnly =
    testing::AddGlobalTestEnvironment(new LocalFileSystemsOnly);

}  // namespace
