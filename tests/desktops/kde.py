#!/usr/bin/python3
"""The KWin a desktop test runs, driven through its own interfaces: KWin scripts loaded over D-Bus
for the window list, its ScreenShot2 service for pictures, and its fake-input Wayland protocol
(the fakeinput program) for input. Needs DBUS_SESSION_BUS_ADDRESS, WAYLAND_DISPLAY, DISPLAY (KWin's
XWayland), TAVREL_KWIN_LOG (KWin's output, where scripts print) and TAVREL_FAKEINPUT (the built
fakeinput program).

  kde.py ready                    exits 0 once KWin answers on the bus
  kde.py windows                  JSON list of the windows, bottom to top in stacking order, each with
                                  title, wm_class, x11 (XWayland client), focus, above, notification
                                  (a notification popup), KWin's frame, and the client area x, y,
                                  width, height
  kde.py click X Y                a left click at that point of the screen
  kde.py type TEXT                the text typed (lower-case letters, digits, spaces), then Return
  kde.py screenshot FILE          a PNG of the screen
"""
import json
import os
import subprocess
import tempfile
import time
import uuid

from gi.repository import Gio, GLib

from desktop import bus, run

WINDOWS = """
var windows = (workspace.windowList ? workspace.windowList() : workspace.clientList()).slice();
windows.sort(function (a, b) { return a.stackingOrder - b.stackingOrder; });
print("%s " + JSON.stringify(windows.map(function (w) {
    var f = w.frameGeometry;
    return { title: w.caption, wm_class: String(w.resourceClass), window_id: w.windowId || 0,
             focus: w.active, above: w.keepAbove, notification: w.notification || w.criticalNotification,
             frame: { x: f.x, y: f.y, width: f.width, height: f.height } };
})));
"""


def call(path, interface, method, args, reply_type):
    return bus().call_sync("org.kde.KWin", path, interface, method, args,
                           GLib.VariantType(reply_type) if reply_type else None,
                           Gio.DBusCallFlags.NONE, 10000, None)


def windows():
    marker = "TAVREL-WINDOWS-" + uuid.uuid4().hex
    log = os.environ["TAVREL_KWIN_LOG"]
    with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as script:
        script.write(WINDOWS % marker)
    try:
        call("/Scripting", "org.kde.kwin.Scripting", "loadScript",
             GLib.Variant("(ss)", (script.name, marker)), "(i)")
        call("/Scripting", "org.kde.kwin.Scripting", "start", None, None)
        end = time.monotonic() + 10
        while time.monotonic() < end:
            with open(log, errors="replace") as output:
                for line in output:
                    if marker + " " in line:
                        return json.loads(line.split(marker + " ", 1)[1])
            time.sleep(0.05)
        raise SystemExit("KWin did not run the window-list script")
    finally:
        call("/Scripting", "org.kde.kwin.Scripting", "unloadScript",
             GLib.Variant("(s)", (marker,)), "(b)")
        os.unlink(script.name)


def client_area(window):
    """The window's client area: an X11 window's as XWayland has it (KWin's scripts give only the
    frame, decoration included), checked to lie within the frame KWin gives; a Wayland window's
    frame otherwise."""
    frame = window["frame"]
    if not window["x11"]:
        return dict(frame)
    info = subprocess.run(["xwininfo", "-id", str(window["window_id"])], capture_output=True,
                          text=True, check=True).stdout
    def value(label):
        return int(next(line.split(":")[1] for line in info.splitlines()
                        if line.strip().startswith(label)))
    area = {"x": value("Absolute upper-left X"), "y": value("Absolute upper-left Y"),
            "width": value("Width"), "height": value("Height")}
    inside = (frame["x"] <= area["x"] and frame["y"] <= area["y"]
              and area["x"] + area["width"] <= frame["x"] + frame["width"]
              and area["y"] + area["height"] <= frame["y"] + frame["height"])
    if not inside:
        raise SystemExit("the client area %s is not within KWin's frame %s" % (area, frame))
    return area


def screenshot(path):
    read_end, write_end = os.pipe()
    fds = Gio.UnixFDList.new()
    index = fds.append(write_end)
    os.close(write_end)
    reply, _ = bus().call_with_unix_fd_list_sync(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
        "CaptureActiveScreen", GLib.Variant("(a{sv}h)", ({}, index)), GLib.VariantType("(a{sv})"),
        Gio.DBusCallFlags.NONE, 20000, fds, None)
    fds = None
    meta = reply.unpack()[0]
    data = b""
    with os.fdopen(read_end, "rb") as pipe:
        while True:
            chunk = pipe.read(1 << 20)
            if not chunk:
                break
            data += chunk
    width, height, stride = meta["width"], meta["height"], meta["stride"]
    rows = b"".join(data[y * stride:y * stride + width * 4] for y in range(height))
    # QImage's 32-bit formats keep each pixel as B, G, R, A bytes on little-endian machines.
    subprocess.run(["convert", "-size", "%dx%d" % (width, height), "-depth", "8", "bgra:-",
                    "-alpha", "off", path], input=rows, check=True)
    return path


def ready():
    try:
        call("/Scripting", "org.freedesktop.DBus.Peer", "Ping", None, None)
    except GLib.Error:
        return False
    return True


def listed_windows():
    listed = windows()
    for window in listed:
        window["x11"] = window["window_id"] != 0
        window.update(client_area(window))
    return listed


def fake_input(*arguments):
    subprocess.run([os.environ["TAVREL_FAKEINPUT"]] + list(arguments), check=True)


if __name__ == "__main__":
    run(__doc__, {
        "ready": ready,
        "windows": listed_windows,
        "click": lambda x, y: fake_input("click", x, y),
        "type": lambda text: fake_input("type", text),
        "screenshot": screenshot,
    })
