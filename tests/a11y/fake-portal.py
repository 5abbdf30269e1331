#!/usr/bin/python3
"""Serves the desktop settings portal (org.freedesktop.portal.Settings) on the session bus, with
values the caller sets while it runs, so the window's appearance settings can be changed
without a restart.

Reads lines "NAMESPACE KEY SIGNATURE VALUE" from stdin (VALUE in GVariant text form, e.g.
"org.freedesktop.appearance contrast u 1"); each sets the value and emits SettingChanged.
Prints "ready" once the name is owned; ends when stdin closes.
"""
import sys
import threading

from gi.repository import Gio, GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INTERFACE = "org.freedesktop.portal.Settings"
XML = f"""<node><interface name="{INTERFACE}">
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="v" direction="out"/></method>
  <method name="ReadAll"><arg type="as" direction="in"/>
    <arg type="a{{sa{{sv}}}}" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  <property name="version" type="u" access="read"/>
</interface></node>"""

values = {
    ("org.freedesktop.appearance", "color-scheme"): GLib.Variant("u", 1),
    ("org.freedesktop.appearance", "contrast"): GLib.Variant("u", 0),
    ("org.gnome.desktop.interface", "enable-animations"): GLib.Variant("b", True),
}
loop = GLib.MainLoop()
connection = None


def on_call(conn, sender, path, interface, method, params, invocation):
    if method == "Read":
        namespace, key = params.unpack()
        value = values.get((namespace, key))
        if value is None:
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound",
                                         "Requested setting not found")
        else:
            invocation.return_value(GLib.Variant("(v)", (value,)))
    elif method == "ReadAll":
        (namespaces,) = params.unpack()
        result = {}
        for (namespace, key), value in values.items():
            if not namespaces or namespace in namespaces:
                result.setdefault(namespace, {})[key] = value
        invocation.return_value(GLib.Variant("(a{sa{sv}})", (result,)))


def on_get(conn, sender, path, interface, prop):
    return GLib.Variant("u", 2)


def change(line):
    namespace, key, signature, text = line.split(" ", 3)
    value = GLib.Variant.parse(GLib.VariantType.new(signature), text, None, None)
    values[(namespace, key)] = value
    connection.emit_signal(None, PATH, INTERFACE, "SettingChanged",
                           GLib.Variant("(ssv)", (namespace, key, value)))
    return False


def read_commands():
    for line in sys.stdin:
        if line.strip():
            GLib.idle_add(change, line.strip())
    GLib.idle_add(loop.quit)


def on_bus(conn, name):
    global connection
    connection = conn
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    conn.register_object(PATH, info, on_call, on_get, None)


def on_name(conn, name):
    print("ready", flush=True)
    threading.Thread(target=read_commands, daemon=True).start()


Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, on_bus, on_name,
                 lambda *a: loop.quit())
loop.run()
