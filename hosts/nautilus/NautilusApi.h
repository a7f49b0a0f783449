// libnautilus-extension's header. It declares the module's entry points without C linkage, so every
// file of the module includes it through this one.
#pragma once

#include <gio/gio.h>

extern "C" {
#include <nautilus-extension.h>
}
