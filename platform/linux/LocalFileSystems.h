// The choice of a process of our own that opens no remote location (orv-host, and the tests that play
// it): GIO's local file system only, never GVfs's. Loaded, GVfs connects to the session bus on the
// first file that GIO makes (GIO's mount monitor makes some), through the process's shared
// connection, which ends the process with SIGTERM when the bus goes away; and it starts GVfs's daemon
// on that bus. A process that another program owns, such as a file manager with the extension loaded
// in it, keeps that program's choice: the extension's platform never makes it.
#pragma once

namespace orv::linux_platform {

// Makes GIO's local file system the default of this process for its whole life. Call it on the main
// thread before any other thread starts and before any other GIO call. The environment is left as it was,
// so the processes this one starts choose for themselves.
void useOnlyLocalFileSystems();

}  // namespace orv::linux_platform
