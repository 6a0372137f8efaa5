#!/usr/bin/python3
"""The GNOME Shell a desktop test runs, driven through its own D-Bus interface (org.gnome.Shell.Eval,
which the test's shell extension opens) on the session bus of DBUS_SESSION_BUS_ADDRESS.

  gnome.py ready                  exits 0 once the shell answers Eval
  gnome.py env NAME               the shell's value of an environment variable (DISPLAY: its XWayland)
  gnome.py prepare                leaves the overview, so the desktop shows the windows, and makes
                                  the virtual devices (a new device's first events can get lost)
  gnome.py windows                JSON list of the windows, bottom to top in stacking order, each with
                                  title, wm_class, x11 (XWayland client), focus, above, layer, and the
                                  client area x, y, width, height
  gnome.py notifications          JSON list of the notifications the shell holds: source, title,
                                  urgency (3 is critical)
  gnome.py banner                 JSON of the message tray's banner: title and urgency of the
                                  notification it is for (null for none), shown (true while it is
                                  fully out and on screen), and the titles still queued behind it
  gnome.py click X Y              a left click at that point of the screen (a virtual pointer)
  gnome.py type TEXT              the text typed on a virtual keyboard, then Return
  gnome.py screenshot FILE        a PNG of the whole screen
"""
import json

from gi.repository import Gio, GLib

from desktop import bus, run

WINDOWS = """
JSON.stringify(global.display.sort_windows_by_stacking(global.display.list_all_windows())
    .filter(w => w.get_window_type() !== imports.gi.Meta.WindowType.DESKTOP && !w.is_override_redirect())
    .map(w => {
        const c = w.frame_rect_to_client_rect(w.get_frame_rect());
        return { title: w.get_title(), wm_class: w.get_wm_class(), x11: w.get_client_type() === 1,
                 focus: w.has_focus(), above: w.is_above(), layer: w.get_layer(), shown: w.showing_on_its_workspace(),
                 x: c.x, y: c.y, width: c.width, height: c.height };
    }))
"""

NOTIFICATIONS = """
JSON.stringify([].concat(...imports.ui.main.messageTray.getSources().map(source =>
    source.notifications.map(n => ({ source: source.title, title: n.title, urgency: n.urgency })))))
"""

# The tray shows one banner at a time; State.SHOWN (2) once it is fully out.
BANNER = """
(() => {
    const tray = imports.ui.main.messageTray;
    const n = tray._notification;
    return JSON.stringify({ title: n ? n.title : null, urgency: n ? n.urgency : null,
        shown: tray._notificationState === 2 && tray.visible && !!tray._banner && tray._banner.mapped,
        queued: tray._notificationQueue.map(q => q.title) });
})()
"""

POINTER = """
const Clutter = imports.gi.Clutter;
if (!global._tavrelTestPointer)
    global._tavrelTestPointer = Clutter.get_default_backend().get_default_seat()
        .create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
const pointer = global._tavrelTestPointer;
const t = global.get_current_time() * 1000;
pointer.notify_absolute_motion(t, %d, %d);
pointer.notify_button(t + 1000, Clutter.BUTTON_PRIMARY, Clutter.ButtonState.PRESSED);
pointer.notify_button(t + 2000, Clutter.BUTTON_PRIMARY, Clutter.ButtonState.RELEASED);
"""

KEYBOARD = """
const Clutter = imports.gi.Clutter;
if (!global._tavrelTestKeyboard)
    global._tavrelTestKeyboard = Clutter.get_default_backend().get_default_seat()
        .create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
const keyboard = global._tavrelTestKeyboard;
let t = global.get_current_time() * 1000;
for (const keyval of %s) {
    keyboard.notify_keyval(t += 1000, keyval, Clutter.KeyState.PRESSED);
    keyboard.notify_keyval(t += 1000, keyval, Clutter.KeyState.RELEASED);
}
"""


def evaluate(code):
    reply = bus().call_sync("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                            GLib.Variant("(s)", (code,)), GLib.VariantType("(bs)"),
                            Gio.DBusCallFlags.NONE, 10000, None)
    ok, result = reply.unpack()
    if not ok:
        raise SystemExit("the shell refused or failed: " + result)
    return json.loads(result) if result else None


def ready():
    try:
        evaluate("1")
    except (GLib.Error, SystemExit):
        return False
    return True


def prepare():
    evaluate("imports.ui.main.overview.hide()")
    evaluate(POINTER.split("const pointer")[0] + KEYBOARD.split("const keyboard")[0]
             .replace("const Clutter = imports.gi.Clutter;", ""))


def click(x, y):
    evaluate(POINTER % (int(x), int(y)))


def type_text(text):
    keyvals = [ord(c) for c in text] + [0xff0d]  # Latin-1 keyvals are the characters; Return
    evaluate(KEYBOARD % json.dumps(keyvals))


def screenshot(path):
    # The shell's own screenshot service, which answers callers in unsafe mode.
    reply = bus().call_sync("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                            "org.gnome.Shell.Screenshot", "Screenshot",
                            GLib.Variant("(bbs)", (False, False, path)), GLib.VariantType("(bs)"),
                            Gio.DBusCallFlags.NONE, 20000, None)
    ok, written = reply.unpack()
    if not ok:
        raise SystemExit("no screenshot")
    return written


if __name__ == "__main__":
    run(__doc__, {
        "ready": ready,
        "env": lambda name: evaluate("imports.gi.GLib.getenv(%s)" % json.dumps(name)) or "",
        "prepare": prepare,
        "windows": lambda: evaluate(WINDOWS),
        "notifications": lambda: evaluate(NOTIFICATIONS),
        "banner": lambda: evaluate(BANNER),
        "click": click,
        "type": type_text,
        "screenshot": screenshot,
    })
