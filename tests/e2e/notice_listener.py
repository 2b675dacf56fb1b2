"""A desktop's notification service, for tests: owns org.freedesktop.Notifications on the
session bus at ADDRESS, answers each Notify call, and writes each call's application, icon,
summary, body and hints as one JSON line to standard output. "ready" is its first line, once
the name is its own.

Runs under Debian's python3 with GLib's introspection bindings (python3-gi).
Usage: notice_listener.py ADDRESS"""
import json
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
  </interface>
</node>"""


def main():
    bus = Gio.DBusConnection.new_for_address_sync(
        sys.argv[1], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    loop = GLib.MainLoop()
    calls = []

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        application, _, icon, summary, body, _, hints, _ = parameters.unpack()
        calls.append(1)
        print(json.dumps({"application": application, "icon": icon, "summary": summary, "body": body,
                          "hints": {k: str(v) for k, v in hints.items()}}), flush=True)
        invocation.return_value(GLib.Variant("(u)", (len(calls),)))

    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    bus.register_object("/org/freedesktop/Notifications", node.interfaces[0], on_call, None, None)
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                          GLib.Variant("(su)", ("org.freedesktop.Notifications", 4)), GLib.VariantType("(u)"),
                          Gio.DBusCallFlags.NONE, -1, None)
    if reply.unpack()[0] != 1:
        sys.exit("the notification service's name is taken")
    print("ready", flush=True)
    loop.run()


if __name__ == "__main__":
    main()
