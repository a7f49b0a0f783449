#!/usr/bin/python3
"""A desktop's notification server on the benchmarks' private bus: answers every Notify at once.

Orv tells each failure to the desktop, and the delivery benchmark's terminal action fails in every
iteration (its folder is on no machine). Without a server, each notification makes the bus daemon
look for one to start, work that lands on the bus while both of the benchmark's paths are timed; a
desktop session has a server, and so do the benchmarks.
"""
import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACE = Gio.DBusNodeInfo.new_for_xml("""
<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
</interface></node>""").interfaces[0]
shown = 0


def call(connection, sender, path, interface, method, parameters, invocation):
    global shown
    if method == "Notify":
        shown += 1
        invocation.return_value(GLib.Variant("(u)", (shown,)))
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    else:
        invocation.return_value(None)


def connected(connection, name):
    connection.register_object("/org/freedesktop/Notifications", INTERFACE, call, None, None)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE, connected,
                 None, None)
GLib.MainLoop().run()
