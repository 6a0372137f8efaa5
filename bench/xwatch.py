#!/usr/bin/python3
# Watches one X display for the benchmark and prints what happens on it as JSON lines on stdout,
# each stamped with the real time at which it reached this process:
#   {"ev": "map"|"unmap"|"destroy", "w": id, "name": title or null, "t": ...}
#   {"ev": "reparent", "w": client, "top": the top-level (frame) window now holding it, "t": ...}
#   {"ev": "frame", "w": id, "name": ..., "t": ..., "changed": bool, "uniform": bool}
#       a window's contents were drawn to (XDamage); "changed" tells whether the pixels differ
#       from the previous frame of that window (read back with GetImage), "uniform" whether the
#       window is one flat colour (a background, not a rendered frame).
#   {"ev": "calibration", ...} the latency of this path itself, measured at start.
# Only windows with a title get frames read back; with --no-images none do (the frame events
# then carry no "changed"/"uniform").
import argparse
import hashlib
import json
import os
import select
import statistics
import sys
import time

from Xlib import X, display, error
from Xlib.ext import damage


def emit(record):
    sys.stdout.write(json.dumps(record) + "\n")
    sys.stdout.flush()


class Watcher:
    def __init__(self, name, images):
        self.d = display.Display(name)
        self.d.set_error_handler(lambda *args: None)
        if not self.d.has_extension("DAMAGE"):
            raise SystemExit("the X server has no DAMAGE extension")
        self.d.damage_query_version()
        self.damage_event = self.d.extension_event.DamageNotify
        self.images = images
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.names = {}
        self.hashes = {}
        self.damages = {}
        self.net_wm_name = self.d.intern_atom("_NET_WM_NAME")
        self.utf8 = self.d.intern_atom("UTF8_STRING")
        for child in self.root.query_tree().children:
            self.track(child)
        self.d.sync()

    def track(self, window):
        try:
            window.change_attributes(event_mask=X.StructureNotifyMask)
            self.damages[window.id] = window.damage_create(damage.DamageReportNonEmpty)
        except error.XError:
            pass

    def name(self, wid):
        known = self.names.get(wid)
        if known:
            return known
        window = self.d.create_resource_object("window", wid)
        title = None
        try:
            prop = window.get_full_property(self.net_wm_name, self.utf8)
            if prop and prop.value:
                title = prop.value.decode("utf-8", "replace") if isinstance(prop.value, bytes) else str(prop.value)
            else:
                title = window.get_wm_name() or None
                if isinstance(title, bytes):
                    title = title.decode("latin-1")
        except (error.XError, error.BadWindow):
            title = None
        if title:
            self.names[wid] = title
        return title

    def top_level(self, wid):
        window = self.d.create_resource_object("window", wid)
        try:
            while True:
                tree = window.query_tree()
                if tree.parent.id == self.root.id or tree.parent.id == 0:
                    return window.id
                window = tree.parent
        except (error.XError, error.BadWindow):
            return None

    def frame(self, ev, now):
        wid = ev.drawable.id if hasattr(ev.drawable, "id") else int(ev.drawable)
        self.d.damage_subtract(ev.damage)
        title = self.name(wid)
        if title is None:
            return
        record = {"ev": "frame", "w": wid, "name": title, "t": now}
        if self.images:
            geometry = ev.drawable_geometry
            try:
                window = self.d.create_resource_object("window", wid)
                data = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF).data
            except (error.XError, error.BadWindow, error.BadMatch):
                return
            digest = hashlib.md5(data).digest()
            record["changed"] = digest != self.hashes.get(wid)
            record["uniform"] = len(data) >= 4 and data.count(data[:4]) * 4 == len(data)
            self.hashes[wid] = digest
        emit(record)

    def handle(self, ev, now):
        if ev.type == self.damage_event:
            self.frame(ev, now)
        elif ev.type == X.CreateNotify:
            if ev.parent.id == self.root.id:
                self.track(ev.window)
        elif ev.type == X.MapNotify:
            # Delivered both to the root (for top-level windows) and to the window itself.
            if ev.window.id == ev.event.id or ev.event.id == self.root.id:
                emit({"ev": "map", "w": ev.window.id, "name": self.name(ev.window.id), "t": now})
        elif ev.type == X.UnmapNotify:
            if ev.window.id == ev.event.id or ev.event.id == self.root.id:
                emit({"ev": "unmap", "w": ev.window.id, "name": self.names.get(ev.window.id), "t": now})
        elif ev.type == X.ReparentNotify:
            if ev.window.id == ev.event.id:
                emit({"ev": "reparent", "w": ev.window.id, "top": self.top_level(ev.window.id), "t": now})
        elif ev.type == X.DestroyNotify:
            if ev.window.id == ev.event.id:
                emit({"ev": "destroy", "w": ev.window.id, "name": self.names.pop(ev.window.id, None), "t": now})
                self.hashes.pop(ev.window.id, None)
                self.damages.pop(ev.window.id, None)

    def run(self):
        fd = self.d.fileno()
        while True:
            # Events already read off the socket were stamped when the batch was read.
            if not self.d.pending_events():
                select.select([fd], [], [])
            now = time.time()
            count = self.d.pending_events()
            for _ in range(max(count, 1)):
                self.handle(self.d.next_event(), now)
                if not self.d.pending_events():
                    break


def calibrate(name, rounds=40):
    # Another client draws into a window of its own; how long until its damage reaches a watcher
    # is the resolution of every frame and map time this tool reports.
    watcher = display.Display(name)
    watcher.damage_query_version()
    painter = display.Display(name)
    screen = painter.screen()
    window = screen.root.create_window(0, 0, 64, 64, 0, screen.root_depth, override_redirect=True,
                                       background_pixel=screen.black_pixel)
    window.map()
    painter.sync()
    gc = window.create_gc(foreground=screen.white_pixel)
    ours = watcher.create_resource_object("window", window.id)
    dmg = ours.damage_create(damage.DamageReportNonEmpty)
    watcher.sync()
    time.sleep(0.1)
    while watcher.pending_events():
        watcher.next_event()
    watcher.damage_subtract(dmg)
    watcher.sync()
    latencies = []
    for i in range(rounds):
        gc.change(foreground=screen.white_pixel if i % 2 else screen.black_pixel)
        start = time.time()
        window.fill_rectangle(gc, 0, 0, 64, 64)
        painter.flush()
        select.select([watcher.fileno()], [], [], 1.0)
        while watcher.pending_events():
            watcher.next_event()
        latencies.append((time.time() - start) * 1000)
        watcher.damage_subtract(dmg)
        watcher.sync()
        time.sleep(0.01)
    # Reading back a window of the clock's size, as every frame of a titled window is.
    big = screen.root.create_window(0, 0, 400, 360, 0, screen.root_depth, override_redirect=True,
                                    background_pixel=screen.black_pixel)
    big.map()
    painter.sync()
    big_ours = watcher.create_resource_object("window", big.id)
    big_ms = []
    for _ in range(10):
        before = time.time()
        big_ours.get_image(0, 0, 400, 360, X.ZPixmap, 0xFFFFFFFF)
        big_ms.append((time.time() - before) * 1000)
    big.destroy()
    window.destroy()
    painter.close()
    watcher.close()
    emit({"ev": "calibration", "t": time.time(), "damage_latency_ms_median": statistics.median(latencies),
          "damage_latency_ms_max": max(latencies), "getimage_400x360_ms_median": statistics.median(big_ms)})


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--display", default=os.environ.get("DISPLAY"))
    parser.add_argument("--no-images", action="store_true")
    parser.add_argument("--calibrate", action="store_true")
    args = parser.parse_args()
    if args.calibrate:
        calibrate(args.display)
    watcher = Watcher(args.display, not args.no_images)
    emit({"ev": "ready", "t": time.time()})
    try:
        watcher.run()
    except (KeyboardInterrupt, BrokenPipeError):
        pass


if __name__ == "__main__":
    main()
