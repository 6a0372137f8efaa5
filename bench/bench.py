#!/usr/bin/python3
"""Benchmark of the clock against two floors, on private X servers and a private PulseAudio.

Measured side by side in each run, for the clock (Tavrel), the floor Qt Quick program
(bench/floor) and `xclock -digital -update 1`:
  start-up (exec to the main window's first frame on screen; the median of several starts),
  RSS and PSS after 10 s idle,
  CPU time and context switches over 60 s idle (the clock armed, no alert due), and how late the
  displayed second changes after the true one (from the windows' damage events, with the pixels
  read back); for the clock alone also the memory after 10 and after 50 alerts (raised with
  "Display Alert" and dismissed, as the floor's button is clicked), and how late the alert sound
  (on the null sink's monitor) and the alert window (mapped) come after the minute (alerts due
  by the clock, its wall clock moved with libfaketime).
Run through bench/run.sh, which installs what is missing and builds; see the README.
"""
import argparse
import array
import bisect
import datetime
import json
import math
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from Xlib import X, display
from Xlib.ext import xtest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PY = "/usr/bin/python3"
ALERT_TITLE = "Time to ID!"
RATE = 44100
SINK = "bench_null"


def log(*args):
    print("[%s]" % time.strftime("%H:%M:%S"), *args, flush=True)


def sleep_until(t):
    while True:
        left = t - time.time()
        if left <= 0:
            return
        time.sleep(min(left, 0.5) if left > 0.002 else left)


class Processes:
    """Every process the benchmark starts, so that exactly those are ended."""

    def __init__(self):
        self.procs = []

    def start(self, argv, **kwargs):
        proc = subprocess.Popen(argv, **kwargs)
        proc.own_group = bool(kwargs.get("start_new_session"))
        self.procs.append(proc)
        return proc

    @staticmethod
    def stop(proc, timeout=5.0):
        # A process started in a session of its own is ended with the processes it started.
        group = getattr(proc, "own_group", False)
        if proc.poll() is None or group:
            try:
                if group:
                    os.killpg(proc.pid, signal.SIGTERM)
                else:
                    proc.send_signal(signal.SIGTERM)
            except ProcessLookupError:
                return
            try:
                proc.wait(timeout)
            except subprocess.TimeoutExpired:
                if group:
                    os.killpg(proc.pid, signal.SIGKILL)
                else:
                    proc.kill()
                proc.wait()

    def stop_all(self):
        for proc in reversed(self.procs):
            try:
                self.stop(proc, 3.0)
            except Exception:
                pass
        self.procs = []


PROCS = Processes()


class Watch:
    """The events of one display as reported by bench/xwatch.py, collected as they arrive."""

    def __init__(self, display, env, logfile, images=True):
        argv = [PY, os.path.join(HERE, "xwatch.py"), "--display", display, "--calibrate"]
        if not images:
            argv.append("--no-images")
        self.proc = PROCS.start(argv, env=env, stdout=subprocess.PIPE, stderr=logfile, text=True)
        self.events = []
        self.cond = threading.Condition()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        if not self.wait_for(lambda e: e["ev"] == "ready", 10):
            raise RuntimeError("the X watcher on %s did not start" % display)
        self.calibration = next(e for e in self.events if e["ev"] == "calibration")

    def _read(self):
        for line in self.proc.stdout:
            try:
                record = json.loads(line)
            except ValueError:
                continue
            with self.cond:
                self.events.append(record)
                self.cond.notify_all()

    def mark(self):
        with self.cond:
            return len(self.events)

    def since(self, index):
        with self.cond:
            return list(self.events[index:])

    def wait_for(self, predicate, timeout, start=0):
        end = time.time() + timeout
        with self.cond:
            index = start
            while True:
                while index < len(self.events):
                    if predicate(self.events[index]):
                        return self.events[index]
                    index += 1
                left = end - time.time()
                if left <= 0:
                    return None
                self.cond.wait(left)

    def stop(self):
        Processes.stop(self.proc)


class Session:
    """A private Xvfb with the openbox window manager and a watcher of its events."""

    def __init__(self, tag, base_env, workdir, images=True):
        self.dir = os.path.join(workdir, tag)
        os.makedirs(self.dir, exist_ok=True)
        read_fd, write_fd = os.pipe()
        self.xvfb = PROCS.start(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp"], pass_fds=(write_fd,),
                                stdout=open(os.path.join(self.dir, "xvfb.log"), "w"), stderr=subprocess.STDOUT)
        os.close(write_fd)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_fd, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_fd)
        self.display = ":" + number.decode().strip()
        self.env = dict(base_env, DISPLAY=self.display)
        self.input = None
        self.openbox = PROCS.start(["openbox", "--sm-disable"], env=self.env,
                                   stdout=open(os.path.join(self.dir, "openbox.log"), "w"), stderr=subprocess.STDOUT)
        time.sleep(0.5)
        self.watch = Watch(self.display, self.env, open(os.path.join(self.dir, "xwatch.log"), "w"), images)

    def click(self, window, x, y):
        """Moves the pointer to (x, y) in the window and clicks there; gives the real time at which
        the X server had taken the button's release (a button acts on its release). The events go
        through XTest on this process's own connection: xdotool exits some 150 ms after it has
        clicked, so its exit says little about when the click was."""
        if self.input is None:
            self.input = display.Display(self.display)
        root = self.input.screen().root
        at = root.translate_coords(self.input.create_resource_object("window", window), x, y)
        xtest.fake_input(self.input, X.MotionNotify, x=at.x, y=at.y)
        self.input.sync()
        xtest.fake_input(self.input, X.ButtonPress, 1)
        self.input.sync()
        xtest.fake_input(self.input, X.ButtonRelease, 1)
        self.input.sync()
        return time.time()


class Pulse:
    """A private sound server with a null sink kept running by a silent low-latency stream: PulseAudio,
    or PipeWire with its PulseAudio server and session manager (on a D-Bus session bus of its own).
    Clients reach either through PULSE_SERVER."""

    def __init__(self, base_env, workdir, name="pulse", kind="pulseaudio"):
        self.dir = os.path.join(workdir, name)
        os.makedirs(self.dir, mode=0o700, exist_ok=True)
        self.kind = kind
        if kind == "pipewire":
            env = dict(base_env, XDG_RUNTIME_DIR=self.dir)
            env.pop("DBUS_SESSION_BUS_ADDRESS", None)
            self.server = "unix:" + os.path.join(self.dir, "pulse", "native")
            PROCS.start(["dbus-run-session", "--", "sh", "-c",
                         "pipewire & sleep 0.3; wireplumber & pipewire-pulse & wait"], env=env,
                        stdout=open(os.path.join(workdir, name + "-pipewire.log"), "w"), stderr=subprocess.STDOUT,
                        start_new_session=True)
        else:
            self.server = "unix:" + os.path.join(self.dir, "native")
            env = dict(base_env, PULSE_RUNTIME_PATH=self.dir)
            PROCS.start(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
                         "--log-target=file:" + os.path.join(workdir, name + "audio.log"),
                         "--load=module-null-sink sink_name=" + SINK,
                         "--load=module-native-protocol-unix socket=%s auth-anonymous=1" % os.path.join(self.dir, "native"),
                         "--load=module-always-sink"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env = dict(base_env, PULSE_SERVER=self.server)
        for _ in range(100):
            if subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                break
            time.sleep(0.1)
        else:
            raise RuntimeError("the %s server did not start" % kind)
        if kind == "pipewire":
            subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=" + SINK], env=self.env,
                           check=True, stdout=subprocess.DEVNULL)
            for _ in range(50):
                sinks = subprocess.run(["pactl", "list", "short", "sinks"], env=self.env, capture_output=True, text=True).stdout
                if SINK in sinks:
                    break
                time.sleep(0.1)
        # PipeWire's session manager may not yet take a default sink just after the sink appears.
        for _ in range(50):
            if subprocess.run(["pactl", "set-default-sink", SINK], env=self.env,
                              stderr=subprocess.DEVNULL).returncode == 0:
                break
            time.sleep(0.1)
        else:
            raise RuntimeError("the %s server did not take %s as its default sink" % (kind, SINK))
        PROCS.start(["pacat", "--playback", "--latency-msec=20", "--device=" + SINK, "--format=s16le",
                     "--rate=44100", "--channels=2"], env=self.env, stdin=open("/dev/zero", "rb"))


# ---------------------------------------------------------------- process figures

def memory(pid):
    """RSS and PSS in MiB."""
    values = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            parts = line.split()
            if parts and parts[0] in ("Rss:", "Pss:"):
                values[parts[0][:-1].lower()] = int(parts[1]) / 1024.0
    return values


class BenchError(Exception):
    """A figure the benchmark cannot have measured right: the run is void, and says why."""


def cpu_switches(pid):
    """CPU time of the whole process (user + system, in the kernel's clock ticks, from
    /proc/PID/stat: that count includes the threads that have ended, where a sum over the live
    threads loses them), and voluntary + involuntary context switches summed over the live
    threads (an ended thread's are lost: a rough figure, judged against nothing)."""
    switches = 0
    threads = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
            threads += 1
        except (FileNotFoundError, ProcessLookupError):
            continue
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    return {"ticks": ticks, "switches": switches, "threads": threads, "t": time.time()}


def idle_cpu_ms(before, after, label):
    """The CPU time (ms) the process took between two readings of cpu_switches, scaled to 60 s.
    CPU time cannot go down, nor exceed the wall time on every core: either is an error of the
    measurement, never a figure."""
    wall = after["t"] - before["t"]
    spent = (after["ticks"] - before["ticks"]) / os.sysconf("SC_CLK_TCK")
    if wall <= 0:
        raise BenchError("%s: the idle measurement took no time (%.3f s)" % (label, wall))
    if spent < 0:
        raise BenchError("%s: CPU time went down by %.0f ms over %.1f s: the counter read is not the "
                         "whole process's" % (label, -spent * 1000.0, wall))
    if spent > wall * os.cpu_count():
        raise BenchError("%s: %.0f ms of CPU time in %.1f s is more than %d cores can give"
                         % (label, spent * 1000.0, wall, os.cpu_count()))
    return spent * 1000.0 * 60.0 / wall


# ---------------------------------------------------------------- subjects

class Subject:
    def __init__(self, key, label, title, argv, env, workdir):
        self.key, self.label, self.title, self.argv, self.env = key, label, title, argv, env
        self.dir = workdir
        self.proc = None

    def start(self, session, log_name, extra_env=None):
        env = dict(self.env, DISPLAY=session.display, **(extra_env or {}))
        out = open(os.path.join(self.dir, log_name), "w")
        self.proc = PROCS.start(self.argv, env=env, cwd=self.dir, stdout=out, stderr=subprocess.STDOUT)
        return self.proc

    def stop(self):
        if self.proc:
            Processes.stop(self.proc)
            self.proc = None


def first_frame(watch, title, start_mark, timeout=30):
    """The first rendered (not flat) frame of the titled window after start_mark."""
    event = watch.wait_for(lambda e: e["ev"] == "frame" and e.get("name") == title and not e.get("uniform"),
                           timeout, start_mark)
    return event


def window_of(watch, title, start_mark, timeout=10):
    event = watch.wait_for(lambda e: e["ev"] == "map" and e.get("name") == title, timeout, start_mark)
    return event["w"] if event else None


def display_lags(events, title, t0, t1, offset=0.0):
    """How late (ms) each change of the titled window's pixels came after the true second, and
    how many whole seconds in [t0, t1) saw no change or more than one."""
    lags = []
    per_second = {}
    for e in events:
        if e["ev"] == "frame" and e.get("name") == title and e.get("changed") and t0 <= e["t"] < t1:
            fake = e["t"] + offset
            lags.append((fake - math.floor(fake)) * 1000.0)
            per_second[math.floor(fake)] = per_second.get(math.floor(fake), 0) + 1
    seconds = range(math.ceil(t0 + offset), math.floor(t1 + offset))
    skipped = sum(1 for s in seconds if per_second.get(s, 0) == 0)
    doubled = sum(1 for s in seconds if per_second.get(s, 0) > 1)
    return lags, skipped, doubled


def clear_of_alerts(duration, interval=30):
    """Waits, if need be, so that the next `duration` seconds hold no qualifying minute's first
    seconds for an unfaked clock armed with `interval`."""
    now = time.time()
    step = interval * 60
    boundary = (math.floor((now - 6) / step) + 1) * step
    if boundary < now + duration:
        log("waiting %.0f s so that no alert falls into the idle measurement" % (boundary + 6 - now))
        sleep_until(boundary + 6)


def write_ini(path, text):
    with open(path, "w") as f:
        f.write(text)


IDLE_INI = """[MainWindow]
timerActive=true
timerMinutes=30
visualActive=true
audioActive=true
"""

def air_ini(port):
    """The idle clock in On the Air mode, polling the rig at 127.0.0.1:port."""
    return IDLE_INI + "alertMode=OnTheAir\nrigAddress=127.0.0.1:%d\n" % port


ALERT_INI = """[Sound]
Type=0
Volume=100
[MainWindow]
timerActive=true
timerMinutes=1
visualActive=true
audioActive=true
autoCloseEnabled=true
"""


# ---------------------------------------------------------------- one run

def idle_part(run, subjects, sessions, pulse, args):
    """Start-up, memory after 10 s, idle cost and display punctuality of every subject."""
    result = {s.key: {} for s in subjects}
    # Start-ups, 10 s, the idle minute and the floor's clicks, all with the clock armed.
    needed = len(subjects) * (4 + 2 * args.starts) + 10 + args.idle + 0.1 * args.alerts + 1.5 * args.alerts + 20
    clear_of_alerts(needed)
    order = subjects[run % len(subjects):] + subjects[:run % len(subjects)]
    frames = {}
    marks = {}
    startups = {s.key: [] for s in subjects}

    def start(s, name):
        watch = sessions[s.key].watch
        mark = watch.mark()
        time.sleep(0.2)
        started = time.time()
        s.start(sessions[s.key], name)
        event = first_frame(watch, s.title, mark)
        if not event:
            raise RuntimeError("%s showed no frame" % s.label)
        startups[s.key].append((event["t"] - started) * 1000.0)
        return mark, event["t"]

    # A start-up is one sample of a noisy figure: each subject starts several times, in turn, and
    # the run's figure is their median. The last start of each stays up for the rest of the run.
    for k in range(args.starts - 1):
        for s in order:
            start(s, "run%d-start%d-%s.log" % (run, k, s.key))
            time.sleep(0.3)
            s.stop()
    for s in order:
        marks[s.key], frames[s.key] = start(s, "run%d-%s.log" % (run, s.key))
        time.sleep(1.0)
    for s in subjects:
        result[s.key]["startup_ms"] = statistics.median(startups[s.key])
        result[s.key]["startups_ms"] = startups[s.key]
    sleep_until(max(frames.values()) + 10.0)
    for s in subjects:
        m = memory(s.proc.pid)
        result[s.key]["rss_idle_mib"] = m["rss"]
        result[s.key]["pss_idle_mib"] = m["pss"]
    # The idle minute, for all at once, each on its own display.
    idle_marks = {s.key: sessions[s.key].watch.mark() for s in subjects}
    before = {s.key: cpu_switches(s.proc.pid) for s in subjects}
    t0 = time.time()
    time.sleep(args.idle)
    after = {s.key: cpu_switches(s.proc.pid) for s in subjects}
    t1 = time.time()
    for s in subjects:
        b, a = before[s.key], after[s.key]
        scale = 60.0 / (t1 - t0)
        r = result[s.key]
        r["idle_cpu_ms"] = idle_cpu_ms(b, a, s.label)
        r["idle_switches"] = (a["switches"] - b["switches"]) * scale
        r["threads"] = a["threads"]
        lags, skipped, doubled = display_lags(sessions[s.key].watch.since(idle_marks[s.key]), s.title, t0, t1)
        r["display_lags_ms"] = lags
        r["display_lag_median_ms"] = statistics.median(lags) if lags else None
        r["display_lag_max_ms"] = max(lags) if lags else None
        r["display_seconds_skipped"] = skipped
        r["display_seconds_doubled"] = doubled
    # The floor's button clicked as often as the clock raises alerts later, then its memory.
    floor = next((s for s in subjects if s.key == "floor"), None)
    if floor:
        watch = sessions["floor"].watch
        win = window_of(watch, floor.title, marks["floor"])
        for _ in range(args.alerts):
            sessions["floor"].click(win, 200, 180)
            time.sleep(0.05)
        time.sleep(2.0)
        m = memory(floor.proc.pid)
        result["floor"]["rss_after_mib"] = m["rss"]
        result["floor"]["pss_after_mib"] = m["pss"]
    for s in subjects:
        if s.key in ("tavrel", "tavrel_old"):
            clicked_alerts(result[s.key], s, sessions[s.key], marks[s.key], args.alerts, pulse)
    for s in subjects:
        s.stop()
    return result


def clicked_alerts(result, clock, session, start_mark, count, pulse):
    """The clock's "Display Alert" clicked `count` times, each alert window dismissed by a click
    once drawn, and the memory after the 10th and the last. These are the memory figures after
    alerts: the alert part's libfaketime keeps memory of every thread that ends (each alert
    window's render thread, where there is one), so its own figures partly measure the tool.
    The sink is recorded meanwhile: how soon after each click its sound starts (the click's time
    is when the X server took the button's release)."""
    watch = session.watch
    win = window_of(watch, clock.title, start_mark)
    missed = 0
    recorder = Recorder(pulse.env)
    clicks = []
    for k in range(1, count + 1):
        mark = watch.mark()
        clicks.append(session.click(win, 200, 300))
        mapped = watch.wait_for(lambda e: e["ev"] == "map" and e.get("name") == ALERT_TITLE, 3.0, mark)
        if mapped:
            watch.wait_for(lambda e: e["ev"] == "frame" and e["w"] == mapped["w"], 1.0, mark)
            # Dismissing the window stops the sound: not before it has been heard.
            sleep_until(clicks[-1] + 0.6)
            gone = watch.mark()
            session.click(mapped["w"], 200, 150)
            watch.wait_for(lambda e: e["ev"] in ("unmap", "destroy") and e["w"] == mapped["w"], 3.0, gone)
        else:
            missed += 1
        time.sleep(0.1)
        if k == min(10, count) or k == count:
            time.sleep(1.5)
            m = memory(clock.proc.pid)
            result["rss_click%d_mib" % k], result["pss_click%d_mib" % k] = m["rss"], m["pss"]
    result["clicked_alerts"] = count
    result["clicked_alerts_unopened"] = missed
    recording = recorder.stop()
    onsets = []
    for i, at in enumerate(clicks):
        end = clicks[i + 1] - 0.05 if i + 1 < len(clicks) else at + 1.0
        found = recording.onsets(at - 0.05, min(end, at + 1.0))
        onsets.append((found[0] - at) * 1000.0 if found else None)
    result["click_onsets_ms"] = onsets


def start_rig(workdir):
    """Hamlib's dummy rig (rigctld -m 1) on a free port of 127.0.0.1, once it answers; its port."""
    import socket
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    log_file = open(os.path.join(workdir, "rigctld.log"), "w")
    PROCS.start(["rigctld", "-m", "1", "-T", "127.0.0.1", "-t", str(port)], stdout=log_file, stderr=subprocess.STDOUT)
    deadline = time.time() + 10
    while time.time() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1) as rig:
                rig.sendall(b"t\n")
                if rig.recv(64).strip():
                    return port
        except OSError:
            time.sleep(0.1)
    raise BenchError("rigctld did not answer on 127.0.0.1:%d" % port)


def write_offset(path, seconds):
    with open(path + ".new", "w") as f:
        f.write("%+d\n" % seconds)
    os.replace(path + ".new", path)


class Recorder:
    """Records the null sink's monitor (mono, 16 bit) through parec, stamping every chunk with the
    real time it arrived. A sample is taken to be on the monitor when the chunk holding it arrived
    (late by at most one chunk, about 10 ms); the samples' count only places the search windows."""

    def __init__(self, env):
        self.proc = PROCS.start(["parec", "--raw", "--latency-msec=10", "--device=%s.monitor" % SINK,
                                 "--format=s16le", "--rate=%d" % RATE, "--channels=1"], env=env, stdout=subprocess.PIPE)
        self.raw = bytearray()
        self.stamps = []
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        time.sleep(0.5)

    def _read(self):
        fd = self.proc.stdout.fileno()
        while True:
            chunk = os.read(fd, 65536)
            now = time.time()
            if not chunk:
                return
            self.raw += chunk
            self.stamps.append((len(self.raw) // 2, now))

    def stop(self):
        Processes.stop(self.proc)
        self.thread.join(5)
        self.data = array.array("h")
        self.data.frombytes(bytes(self.raw[:len(self.raw) // 2 * 2]))
        self.counts = [n for n, _ in self.stamps]
        # Real instant of sample 0 according to each chunk; the least delayed chunk's is the
        # closest, and it only places windows.
        starts = [t - n / RATE for n, t in self.stamps]
        self.start = min(starts)
        self.chunk_ms = statistics.median((b[0] - a[0]) * 1000.0 / RATE for a, b in zip(self.stamps, self.stamps[1:]))
        return self

    def index(self, t):
        return min(len(self.data), max(0, int((t - self.start) * RATE)))

    def observed(self, i):
        """When sample i was on the monitor: the arrival of its chunk."""
        return self.stamps[bisect.bisect_right(self.counts, i)][1]

    def onsets(self, t0, t1, threshold=300.0, quiet=0.1, block=0.005):
        """When sound started between two real instants, after at least `quiet` seconds below the
        threshold: the arrival of the first loud sample of the first 5 ms block above it."""
        n = int(RATE * block)
        found = []
        quiet_blocks = int(quiet / block)
        silent = quiet_blocks
        first, last = self.index(t0), self.index(t1)
        for i in range(first, last - n + 1, n):
            chunk = self.data[i:i + n]
            if math.sqrt(sum(x * x for x in chunk) / n) > threshold:
                if silent >= quiet_blocks:
                    j = next((k for k, x in enumerate(chunk) if abs(x) > threshold), 0)
                    found.append(self.observed(i + j))
                silent = 0
            else:
                silent += 1
        return found


def shown_at(events, mapped, since):
    """When a mapped window became visible: once both it and the window manager's frame around it
    (the reparenting top-level, mapped at or after `since`) are mapped."""
    top = next((e["top"] for e in events if e["ev"] == "reparent" and e["w"] == mapped["w"]), None)
    frame_maps = [e["t"] for e in events if e["ev"] == "map" and e["w"] == top and e["t"] >= since]
    return max([mapped["t"]] + frame_maps[:1])


def alert_part(run, program, session, pulse, args):
    """The clock under libfaketime: its wall clock is set just before successive minutes."""
    result = {}
    fake_file = os.path.join(program.dir, "faketime")
    start_fake = datetime.datetime(2027, 3, 8, 9, 0, 20, tzinfo=datetime.timezone.utc).timestamp()
    offset = int(start_fake - math.floor(time.time()))
    write_offset(fake_file, offset)
    write_ini(os.path.join(program.dir, "Selvane.ini"), ALERT_INI)
    recorder = Recorder(pulse.env)
    watch = session.watch
    mark = watch.mark()
    program.start(session, "run%d-alerts.log" % run, {
        "LD_PRELOAD": args.faketime_lib, "FAKETIME_TIMESTAMP_FILE": fake_file, "FAKETIME_NO_CACHE": "1",
        "FAKETIME_DONT_FAKE_MONOTONIC": "1"})
    if not first_frame(watch, program.title, mark):
        raise RuntimeError("the clock under faketime showed no frame")
    time.sleep(3.0)
    m = memory(program.proc.pid)
    result["rss_alert0_mib"], result["pss_alert0_mib"] = m["rss"], m["pss"]

    # The system's own player as the floor of a sound start: paplay started on a whole second.
    shots = []
    for _ in range(args.paplay):
        at = math.floor(time.time()) + 1
        sleep_until(at)
        player = PROCS.start(["paplay", "--device=" + SINK, os.path.join(ROOT, "sounds", "bell.wav")], env=pulse.env)
        time.sleep(1.0)
        Processes.stop(player)
        shots.append(at)
        time.sleep(0.4)

    alerts = []
    minute = math.floor((time.time() + offset) / 60) * 60
    for k in range(1, args.alerts + 1):
        minute += 60
        now = time.time()
        # An offset of whole seconds keeps the clock's ticks where they were within the second;
        # the minute then begins at the second whole real second from now, so that the clock's
        # last tick before it already reads the new time, as it does at a real minute.
        offset = int(minute - 2 - math.floor(now))
        boundary = math.floor(now) + 2
        mark = watch.mark()
        write_offset(fake_file, offset)
        entry = {"k": k, "boundary": boundary, "minute": minute, "long": k <= args.long_alerts}
        mapped = watch.wait_for(lambda e: e["ev"] == "map" and e.get("name") == ALERT_TITLE, boundary + 2.5 - time.time(), mark)
        if mapped:
            entry["map_ms"] = (shown_at(watch.since(mark), mapped, 0.0) - boundary) * 1000.0
            first = watch.wait_for(lambda e: e["ev"] == "frame" and e["w"] == mapped["w"], 1.0, mark)
            if first:
                entry["first_frame_ms"] = (first["t"] - boundary) * 1000.0
            sleep_until(boundary + 1.0)
            gone_mark = watch.mark()
            session.click(mapped["w"], 200, 150)
            gone = watch.wait_for(lambda e: e["ev"] in ("unmap", "destroy") and e["w"] == mapped["w"], 3.0, gone_mark)
            entry["dismissed"] = bool(gone)
        else:
            entry["map_ms"] = None
        if entry["long"]:
            sleep_until(boundary + 5.6)
        else:
            time.sleep(0.1)
        entry["maps"] = sum(1 for e in watch.since(mark) if e["ev"] == "map" and e.get("name") == ALERT_TITLE)
        entry["end"] = time.time()
        alerts.append(entry)
        if k == min(10, args.alerts) or k == args.alerts:
            time.sleep(1.5)
            m = memory(program.proc.pid)
            result["rss_alert%d_mib" % k], result["pss_alert%d_mib" % k] = m["rss"], m["pss"]
    time.sleep(0.5)
    program.stop()
    recording = recorder.stop()
    result["recording_chunk_ms"] = recording.chunk_ms
    if args.keep:
        with open(os.path.join(session.dir, "run%d-alerts.raw" % run), "wb") as f:
            f.write(recording.data.tobytes())

    for at in shots:
        found = recording.onsets(at - 0.3, at + 1.0)
        result.setdefault("paplay_onset_ms", []).append((found[0] - at) * 1000.0 if found else None)
    for i, entry in enumerate(alerts):
        b = entry["boundary"]
        end = alerts[i + 1]["boundary"] - 0.3 if i + 1 < len(alerts) else entry["end"]
        found = recording.onsets(b - 0.3, end)
        heard = [t for t in found if t < b + 1.0]
        entry["onset_ms"] = (heard[0] - b) * 1000.0 if heard else None
        if entry["onset_ms"] is not None and entry.get("map_ms") is not None:
            entry["onset_vs_map_ms"] = entry["onset_ms"] - entry["map_ms"]
        entry["sounds"] = len(found)
    result["alerts"] = alerts
    return result


class RealMinutes:
    """A second clock, not under libfaketime, armed with interval 1 on an X display and a sound
    server of its own, kept running through the whole benchmark: at every real minute boundary,
    when its sound starts on that server's null sink and when its alert window is mapped."""

    def __init__(self, exe, base_env, workdir, kind):
        self.pulse = Pulse(base_env, workdir, "pulse-real", kind)
        self.session = Session("real", self.pulse.env, workdir, images=False)
        self.dir = os.path.join(workdir, "real")
        shutil.copy(exe, os.path.join(self.dir, "Tavrel"))
        write_ini(os.path.join(self.dir, "Selvane.ini"), ALERT_INI)
        self.recorder = Recorder(self.pulse.env)
        self.clock = Subject("real", "Tavrel", "Tavrel", [os.path.join(self.dir, "Tavrel")], self.pulse.env, self.dir)
        mark = self.session.watch.mark()
        self.clock.start(self.session, "real.log")
        if not first_frame(self.session.watch, "Tavrel", mark):
            raise RuntimeError("the clock at real minutes showed no frame")
        # The clock measures its output once its first frame is up.
        self.start = time.time() + 5.0

    def finish(self):
        """Every minute boundary seen whole: onset and map (ms after the boundary), the onset
        against the map, and how many sounds and windows it brought."""
        end = time.time()
        self.clock.stop()
        recording = self.recorder.stop()
        events = self.session.watch.since(0)
        minutes = []
        boundary = math.ceil(self.start / 60) * 60
        while boundary + 6 < end:
            found = recording.onsets(boundary - 0.5, boundary + 6.0)
            maps = [e for e in events if e["ev"] == "map" and e.get("name") == ALERT_TITLE and boundary - 0.5 <= e["t"] < boundary + 6.0]
            entry = {"boundary": boundary, "sounds": len(found), "maps": len(maps)}
            heard = [t for t in found if t < boundary + 1.0]
            entry["onset_ms"] = (heard[0] - boundary) * 1000.0 if heard else None
            if maps:
                entry["map_ms"] = (shown_at(events, maps[0], boundary - 0.5) - boundary) * 1000.0
            else:
                entry["map_ms"] = None
            if entry["onset_ms"] is not None and entry["map_ms"] is not None:
                entry["onset_vs_map_ms"] = entry["onset_ms"] - entry["map_ms"]
            minutes.append(entry)
            boundary += 60
        return minutes


# ---------------------------------------------------------------- summary

def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    return {"median": statistics.median(values), "min": min(values), "max": max(values), "n": len(values)}


FIGURES = [
    # key, label, unit, target (ratio against the Qt floor, or absolute limit), kind
    ("startup_ms", "start-up to first frame", "ms", 1.1, "ratio"),
    ("rss_idle_mib", "RSS after 10 s idle", "MiB", 1.2, "ratio"),
    ("pss_idle_mib", "PSS after 10 s idle", "MiB", 1.3, "ratio"),
    ("rss_after_mib", "RSS after {n} alerts (Display Alert; floor: clicks)", "MiB", 1.2, "ratio"),
    ("pss_after_mib", "PSS after {n} alerts (Display Alert; floor: clicks)", "MiB", 1.3, "ratio"),
    ("rss_growth_mib", "RSS growth alert 10 -> {n}", "MiB", 2.0, "max"),
    ("pss_growth_mib", "PSS growth alert 10 -> {n}", "MiB", 2.0, "max"),
    ("rss_growth_faketime_mib", "RSS growth alert 10 -> {n} of the timed alerts (libfaketime loaded)", "MiB", None, "max"),
    ("idle_cpu_ms", "CPU time per 60 s idle (whole process)", "ms", 1.0, "ratio"),
    ("air_vs_hour", "On the Air polling rigctld: CPU time per 60 s idle against On the Hour", "x", 1.1, "max"),
    ("idle_switches", "context switches per 60 s idle", "", None, "ratio"),
    ("display_lag_median_ms", "displayed second late by, median", "ms", None, "ratio"),
    ("display_lag_max_ms", "displayed second late by, worst", "ms", 50.0, "max"),
    ("display_seconds_skipped", "seconds never displayed", "", None, "ratio"),
    ("real_onset_median_ms", "real minutes: alert sound onset, median", "ms", 30.0, "max"),
    ("real_onset_max_ms", "real minutes: alert sound onset, worst", "ms", 50.0, "max"),
    ("real_onset_min_ms", "real minutes: alert sound onset, earliest", "ms", 0.0, "atleast"),
    ("real_map_median_ms", "real minutes: alert window mapped, median", "ms", None, "max"),
    ("real_map_max_ms", "real minutes: alert window mapped, worst", "ms", 200.0, "max"),
    ("real_onset_vs_map_median_ms", "real minutes: sound onset minus window mapped, median", "ms", None, "max"),
    ("real_minutes", "real minutes seen", "", None, "max"),
    ("real_missed", "real minutes missed (sound or window)", "", 0, "max"),
    ("real_doubled", "real minutes doubled (sound or window)", "", 0, "max"),
    ("onset_median_ms", "faked minutes: alert sound onset, median", "ms", 30.0, "max"),
    ("onset_max_ms", "faked minutes: alert sound onset, worst", "ms", 50.0, "max"),
    ("onset_min_ms", "faked minutes: alert sound onset, earliest", "ms", 0.0, "atleast"),
    ("map_median_ms", "faked minutes: alert window mapped, median", "ms", None, "max"),
    ("map_max_ms", "faked minutes: alert window mapped, worst", "ms", 200.0, "max"),
    ("onset_vs_map_median_ms", "faked minutes: sound onset minus window mapped, median", "ms", None, "max"),
    ("onset_vs_paplay_ms", "faked minutes: onset median minus paplay's of the same run", "ms", 10.0, "max"),
    ("rss_alerts_mib", "RSS after the faked minutes (libfaketime loaded)", "MiB", None, "max"),
    ("pss_alerts_mib", "PSS after the faked minutes (libfaketime loaded)", "MiB", None, "max"),
    ("alerts_missed", "faked minutes missed (sound or window)", "", 0, "max"),
    ("alerts_doubled", "faked minutes doubled (sound or window)", "", 0, "max"),
    ("click_onset_median_ms", "Display Alert click to sound, median", "ms", 30.0, "max"),
    ("click_onset_max_ms", "Display Alert click to sound, worst", "ms", 50.0, "max"),
]


def minute_figures(minutes, prefix, count_prefix):
    """The figures of alerts at minute boundaries (faked or real): sound onset and window mapped
    after the boundary, the one against the other, and the minutes missed or doubled."""
    def values(key):
        return [m[key] for m in minutes if m.get(key) is not None]
    onset, maps, versus = values("onset_ms"), values("map_ms"), values("onset_vs_map_ms")
    return {
        prefix + "onset_median_ms": statistics.median(onset) if onset else None,
        prefix + "onset_max_ms": max(onset) if onset else None,
        prefix + "onset_min_ms": min(onset) if onset else None,
        prefix + "map_median_ms": statistics.median(maps) if maps else None,
        prefix + "map_max_ms": max(maps) if maps else None,
        prefix + "onset_vs_map_median_ms": statistics.median(versus) if versus else None,
        count_prefix + "missed": sum(1 for m in minutes if m.get("onset_ms") is None or m.get("map_ms") is None),
        count_prefix + "doubled": sum(1 for m in minutes if m.get("maps", 0) > 1 or m.get("sounds", 0) > 1),
    }


def per_run_figures(run_result):
    """The figures of one run, per subject."""
    figures = {}
    for key, values in run_result["idle"].items():
        figures[key] = {k: v for k, v in values.items() if not isinstance(v, list)}
    for key in ("tavrel", "tavrel_old"):
        clicked_figures(figures.setdefault(key, {}), run_result["idle"].get(key, {}))
    air = figures.get("tavrel_air", {}).get("idle_cpu_ms")
    if air is not None:
        figures["tavrel"]["air_idle_cpu_ms"] = air
        hour = figures["tavrel"].get("idle_cpu_ms")
        if hour:
            figures["tavrel"]["air_vs_hour"] = air / hour
    alert = run_result.get("alert")
    if alert:
        alert_figures(figures, alert, "tavrel")
    if run_result.get("alert_old"):
        alert_figures(figures, run_result["alert_old"], "tavrel_old")
    real = run_result.get("real")
    if real:
        f = figures.setdefault("tavrel", {})
        f["real_minutes"] = len(real)
        f.update(minute_figures(real, "real_", "real_"))
    return figures


def clicked_figures(f, clock):
    """The figures of the clicked alerts of one build in one run."""
    if clock.get("clicked_alerts"):
        last = clock["clicked_alerts"]
        tenth = min(10, last)
        f["rss_after_mib"] = clock["rss_click%d_mib" % last]
        f["pss_after_mib"] = clock["pss_click%d_mib" % last]
        f["rss_growth_mib"] = clock["rss_click%d_mib" % last] - clock["rss_click%d_mib" % tenth]
        f["pss_growth_mib"] = clock["pss_click%d_mib" % last] - clock["pss_click%d_mib" % tenth]
        clicks = [v for v in clock.get("click_onsets_ms", []) if v is not None]
        if clicks:
            f["click_onset_median_ms"] = statistics.median(clicks)
            f["click_onset_max_ms"] = max(clicks)


def alert_figures(figures, alert, key):
    """The figures of the faked minutes of one build in one run, with paplay's beside them."""
    f = figures.setdefault(key, {})
    last = max(a["k"] for a in alert["alerts"])
    tenth = min(10, last)
    f["rss_growth_faketime_mib"] = alert["rss_alert%d_mib" % last] - alert["rss_alert%d_mib" % tenth]
    f["rss_alerts_mib"] = alert["rss_alert%d_mib" % last]
    f["pss_alerts_mib"] = alert["pss_alert%d_mib" % last]
    f.update(minute_figures(alert["alerts"], "", "alerts_"))
    shots = [v for v in alert.get("paplay_onset_ms", []) if v is not None]
    if shots:
        paplay = statistics.median(shots)
        figures.setdefault("paplay_" + key, {})["onset_median_ms"] = paplay
        if key == "tavrel":
            figures.setdefault("paplay", {})["onset_median_ms"] = paplay
            figures["paplay"]["onset_max_ms"] = max(shots)
        if f.get("onset_median_ms") is not None:
            f["onset_vs_paplay_ms"] = f["onset_median_ms"] - paplay


def fmt(value, unit=""):
    if value is None:
        return "-"
    if isinstance(value, dict):
        return "%s [%s-%s]" % (fmt(value["median"]), fmt(value["min"]), fmt(value["max"]))
    if abs(value) >= 100 or value == int(value):
        return "%.0f" % value
    if abs(value) >= 10:
        return "%.1f" % value
    return "%.2f" % value


def summarise(runs, subjects, alerts):
    per_run = [per_run_figures(r) for r in runs]
    table = {}
    for key, label, unit, target, kind in FIGURES:
        row = {"label": label.format(n=alerts), "unit": unit, "target": target, "kind": kind}
        for s in subjects + ["paplay"]:
            row[s] = summary([f.get(s, {}).get(key) for f in per_run])
        for floor in ("floor", "floor_default", "xclock", "paplay"):
            ratios = []
            for f in per_run:
                a, b = f.get("tavrel", {}).get(key), f.get(floor, {}).get(key)
                if a is not None and b:
                    ratios.append(a / b)
            row["ratio_" + floor] = summary(ratios)
        ratios = []
        for f in per_run:
            a, b = f.get("tavrel", {}).get(key), f.get("tavrel_old", {}).get(key)
            if a is not None and b:
                ratios.append(a / b)
        row["ratio_old"] = summary(ratios)
        if key == "onset_median_ms":
            row["paplay_old"] = summary([f.get("paplay_tavrel_old", {}).get("onset_median_ms") for f in per_run])
        if target is None:
            row["met"] = None
        elif kind == "ratio":
            row["met"] = row["ratio_floor"] is not None and row["ratio_floor"]["median"] <= target
        elif kind == "atleast":
            row["met"] = row["tavrel"] is not None and row["tavrel"]["min"] >= target
        else:
            row["met"] = row["tavrel"] is not None and row["tavrel"]["max"] <= target
        table[key] = row
    return per_run, table


def print_table(table, out):
    headers = ["figure", "unit", "Tavrel", "Tavrel (old build)", "new vs old", "Qt floor", "Qt floor (default renderer)", "xclock",
               "vs Qt floor", "vs default floor", "vs xclock", "target", "met"]
    rows = []
    for key, row in table.items():
        if all(row.get(s) is None for s in ("tavrel", "tavrel_old", "floor", "floor_default", "xclock")):
            continue
        if row["target"] is None:
            target = "-"
        elif row["kind"] == "ratio":
            target = "<= %gx" % row["target"]
        elif row["kind"] == "atleast":
            target = ">= %g" % row["target"]
        else:
            target = "<= %g" % row["target"]
        tav = fmt(row["tavrel"])
        old = fmt(row.get("tavrel_old"))
        if key.startswith("onset") and row.get("paplay"):
            tav += "  (paplay %s)" % fmt(row["paplay"])
        if key.startswith("onset") and row.get("paplay_old"):
            old += "  (paplay %s)" % fmt(row["paplay_old"])
        rows.append([row["label"], row["unit"], tav, old, fmt(row.get("ratio_old")), fmt(row["floor"]), fmt(row.get("floor_default")), fmt(row["xclock"]),
                     fmt(row["ratio_floor"]), fmt(row.get("ratio_floor_default")), fmt(row["ratio_xclock"]), target,
                     "-" if row["met"] is None else ("yes" if row["met"] else "NO")])
    widths = [max(len(str(r[i])) for r in rows + [headers]) for i in range(len(headers))]
    lines = ["  ".join(str(c).ljust(w) for c, w in zip(headers, widths))]
    lines.append("  ".join("-" * w for w in widths))
    for r in rows:
        lines.append("  ".join(str(c).ljust(w) for c, w in zip(r, widths)))
    text = "\n".join(lines)
    print(text)
    out.write(text + "\n")


# ---------------------------------------------------------------- plot

def plot(runs, path):
    """An SVG of punctuality over the runs: the displayed second per subject (every change of the
    idle minute) and the alert's sound onset and window map (every alert)."""
    width, height, margin = 960, 700, 70
    panel_h = (height - 3 * margin) / 2
    colors = {"tavrel": "#d62728", "floor": "#1f77b4", "xclock": "#2ca02c", "onset": "#d62728", "map": "#9467bd"}
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif" font-size="12">' % (width, height),
             '<rect width="100%" height="100%" fill="white"/>']

    def panel(top, title, series, ymax, n_runs, labels, targets):
        left, right = margin, width - margin / 2
        bottom = top + panel_h
        parts.append('<text x="%d" y="%d" font-size="14">%s</text>' % (left, top - 10, title))
        parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="none" stroke="#888"/>' % (left, top, right - left, panel_h))
        for tick in range(0, int(ymax) + 1, max(1, int(ymax) // 5)):
            y = bottom - tick / ymax * panel_h
            parts.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#eee"/>' % (left, right, y, y))
            parts.append('<text x="%d" y="%.1f" text-anchor="end">%d</text>' % (left - 4, y + 4, tick))
        parts.append('<text x="14" y="%d" transform="rotate(-90 14 %d)">ms after the true instant</text>' % (top + panel_h / 2 + 60, top + panel_h / 2 + 60))
        span = (right - left) / max(n_runs, 1)
        for r in range(n_runs):
            x = left + r * span
            if r:
                parts.append('<line x1="%.1f" x2="%.1f" y1="%d" y2="%d" stroke="#ccc" stroke-dasharray="4 3"/>' % (x, x, top, bottom))
            parts.append('<text x="%.1f" y="%d" text-anchor="middle">run %d</text>' % (x + span / 2, bottom + 16, r + 1))
        for name, per_run in series:
            for r, values in enumerate(per_run):
                n = max(len(values), 1)
                for i, v in enumerate(values):
                    if v is None:
                        continue
                    x = left + r * span + (i + 0.5) / n * span
                    y = bottom - min(v, ymax) / ymax * panel_h
                    parts.append('<circle cx="%.1f" cy="%.1f" r="1.8" fill="%s"/>' % (x, y, colors[name]))
        for value, text in targets:
            y = bottom - value / ymax * panel_h
            parts.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#444" stroke-dasharray="6 4"/>' % (left, right, y, y))
            parts.append('<text x="%d" y="%.1f" text-anchor="end" fill="#444">%s</text>' % (right - 4, y - 4, text))
        lx = left
        for name, _ in series:
            parts.append('<circle cx="%d" cy="%d" r="4" fill="%s"/><text x="%d" y="%d">%s</text>' % (lx + 4, bottom + 32, colors[name], lx + 12, bottom + 36, labels[name]))
            lx += 30 + 7 * len(labels[name])

    display = [(s, [r["idle"].get(s, {}).get("display_lags_ms", []) for r in runs]) for s in ("tavrel", "floor", "xclock")]
    panel(margin, "Displayed second: how late each change came (every second of the idle minute)", display, 1000,
          len(runs), {"tavrel": "Tavrel", "floor": "Qt floor (unaligned 1000 ms timer)", "xclock": "xclock -digital -update 1"},
          [(50, "target 50 ms")])
    alerts = [("onset", [[a.get("onset_ms") for a in r["alert"]["alerts"]] if r.get("alert") else [] for r in runs]),
              ("map", [[a.get("map_ms") for a in r["alert"]["alerts"]] if r.get("alert") else [] for r in runs])]
    ymax = max([v for _, rs in alerts for vs in rs for v in vs if v is not None] + [250])
    ymax = math.ceil(ymax / 50) * 50
    panel(2 * margin + panel_h, "Alerts: sound onset on the sink and window mapped, after the minute (every alert)", alerts, ymax,
          len(runs), {"onset": "sound onset", "map": "alert window mapped"},
          [(100, "sound target 100 ms"), (200, "window target 200 ms")])
    parts.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(parts))


# ---------------------------------------------------------------- main

def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build-bench"), help="the Release build directory")
    parser.add_argument("--runs", type=int, default=5, help="repetitions (default 5)")
    parser.add_argument("--idle", type=float, default=60.0, help="seconds of the idle measurement (default 60)")
    parser.add_argument("--starts", type=int, default=5, help="start-ups of each subject per run, their median is the run's (default 5)")
    parser.add_argument("--alerts", type=int, default=50, help="alerts per run (default 50)")
    parser.add_argument("--long-alerts", type=int, default=5,
                        help="of these, how many are watched through the minute's first 6 s for a double (default 5)")
    parser.add_argument("--paplay", type=int, default=3, help="paplay starts per run, the sound floor (default 3)")
    parser.add_argument("--out", default=None, help="directory for bench.json, bench.txt, bench.svg (default BUILD/bench)")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="an environment variable for the clock only (repeatable), to try a setting, e.g. QSG_RENDER_LOOP=basic")
    parser.add_argument("--floor-env", action="append", default=[], metavar="NAME=VALUE",
                        help="an environment variable for the Qt floor only (repeatable), e.g. to compare like with like")
    parser.add_argument("--keep", action="store_true", help="keep the work directory and recordings")
    parser.add_argument("--server", choices=("pulseaudio", "pipewire"), default="pulseaudio",
                        help="the sound server: PulseAudio (default) or PipeWire with its PulseAudio server")
    parser.add_argument("--old-build", default=None,
                        help="a Release build directory of an earlier version, measured beside the clock in the same run")
    parser.add_argument("--no-real-minutes", action="store_true",
                        help="leave out the second clock that alerts at every real minute throughout the run")
    args = parser.parse_args()

    exe = os.path.join(args.build, "Tavrel")
    floor_exe = os.path.join(args.build, "floor", "tavrel-floor")
    old_exe = os.path.join(args.old_build, "Tavrel") if args.old_build else None
    if not shutil.which("rigctld"):
        sys.exit("rigctld is missing (Debian's libhamlib-utils): scripts/install-deps.sh --bench")
    for path in [exe, floor_exe] + ([old_exe] if old_exe else []):
        if not os.access(path, os.X_OK):
            sys.exit("missing %s: build with bench/run.sh" % path)
    args.faketime_lib = next((p for p in subprocess.run(["dpkg", "-L", "libfaketime"], capture_output=True, text=True).stdout.split()
                              if p.endswith("/libfaketime.so.1")), None)
    if not args.faketime_lib:
        sys.exit("libfaketime is not installed")
    out_dir = args.out or os.path.join(args.build, "bench")
    os.makedirs(out_dir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="tavrel-bench.")
    for sub in ("xdg", "home", "tavrel", "tavrel_air", "tavrel_old", "floor", "floor_default", "xclock", "real"):
        os.makedirs(os.path.join(work, sub), mode=0o700, exist_ok=True)
    shutil.copy(exe, os.path.join(work, "tavrel", "Tavrel"))
    shutil.copy(exe, os.path.join(work, "tavrel_air", "Tavrel"))
    if old_exe:
        shutil.copy(old_exe, os.path.join(work, "tavrel_old", "Tavrel"))
    base_env = {k: v for k, v in os.environ.items() if k in ("PATH", "LANG", "USER", "LOGNAME", "SHELL", "TERM")}
    base_env.update(HOME=os.path.join(work, "home"), XDG_RUNTIME_DIR=os.path.join(work, "xdg"),
                    XDG_CONFIG_HOME=os.path.join(work, "home", ".config"), TZ="UTC", LANG="C.UTF-8", LC_ALL="C.UTF-8")

    def on_signal(signum, frame):
        raise KeyboardInterrupt()
    signal.signal(signal.SIGTERM, on_signal)

    started = time.time()
    runs = []
    real = None
    failure = None
    try:
        pulse = Pulse(base_env, work, "pulse", args.server)
        env = pulse.env
        rig_port = start_rig(work)
        keys = ["tavrel", "tavrel_air"] + (["tavrel_old"] if old_exe else []) + ["floor", "floor_default", "xclock"]
        sessions = {key: Session(key, env, work) for key in keys}
        alert_session = Session("alerts", env, work, images=False)
        clock_env = dict(env, **dict(kv.split("=", 1) for kv in args.env))
        # The floor like for like: drawn by Qt Quick's software renderer, as the clock is unless told
        # otherwise; and the floor as Qt Quick draws by default.
        floor_env = dict(env, QT_QUICK_BACKEND="software", **dict(kv.split("=", 1) for kv in args.floor_env))
        subjects = [
            Subject("tavrel", "Tavrel", "Tavrel", [os.path.join(work, "tavrel", "Tavrel")], clock_env, os.path.join(work, "tavrel")),
            Subject("tavrel_air", "Tavrel On the Air", "Tavrel", [os.path.join(work, "tavrel_air", "Tavrel")], clock_env,
                    os.path.join(work, "tavrel_air")),
        ]
        if old_exe:
            subjects.append(Subject("tavrel_old", "Tavrel (old build)", "Tavrel", [os.path.join(work, "tavrel_old", "Tavrel")], clock_env,
                                    os.path.join(work, "tavrel_old")))
        subjects += [
            Subject("floor", "Qt floor", "Floor", [floor_exe], floor_env, os.path.join(work, "floor")),
            Subject("floor_default", "Qt floor (default renderer)", "Floor", [floor_exe], env, os.path.join(work, "floor_default")),
        ]
        if shutil.which("xclock"):
            subjects.append(Subject("xclock", "xclock", "xclock", ["xclock", "-digital", "-update", "1"], env, os.path.join(work, "xclock")))
        program = subjects[0]
        calibration = {k: s.watch.calibration for k, s in sessions.items()}
        log("displays:", ", ".join("%s %s" % (k, s.display) for k, s in sessions.items()),
            "| damage-to-watcher latency %.2f ms median, %.2f ms worst; reading a 400x360 window back %.1f ms"
            % (statistics.median(c["damage_latency_ms_median"] for c in calibration.values()),
               max(c["damage_latency_ms_max"] for c in calibration.values()),
               statistics.median(c["getimage_400x360_ms_median"] for c in calibration.values())))
        old_program = next((s for s in subjects if s.key == "tavrel_old"), None)

        def write_idle_inis():
            for s in subjects:
                if s.key.startswith("tavrel"):
                    write_ini(os.path.join(s.dir, "Selvane.ini"), air_ini(rig_port) if s.key == "tavrel_air" else IDLE_INI)
        # Warm-up, not counted: every program once, so that all runs find their files cached.
        write_idle_inis()
        for s in subjects:
            mark = sessions[s.key].watch.mark()
            s.start(sessions[s.key], "warmup-%s.log" % s.key)
            first_frame(sessions[s.key].watch, s.title, mark)
            time.sleep(0.5)
            s.stop()
        real = None if args.no_real_minutes else RealMinutes(exe, base_env, work, args.server)
        for run in range(args.runs):
            log("run %d/%d: start-up, memory and %g s idle" % (run + 1, args.runs, args.idle))
            began = time.time()
            write_idle_inis()
            idle = idle_part(run, subjects, sessions, pulse, args)
            log("run %d/%d: %d alerts" % (run + 1, args.runs, args.alerts))
            alert = alert_part(run, program, alert_session, pulse, args) if args.alerts > 0 else None
            alert_old = None
            if old_program and args.alerts > 0:
                log("run %d/%d: %d alerts of the old build" % (run + 1, args.runs, args.alerts))
                alert_old = alert_part(run, old_program, alert_session, pulse, args)
            runs.append({"idle": idle, "alert": alert, "alert_old": alert_old, "began": began, "ended": time.time()})
            f = per_run_figures(runs[-1])
            log("  start-up %s ms (floor %s), display worst %s ms, faked-minute onset worst %s ms, map worst %s ms, missed %s, doubled %s" % (
                fmt(f["tavrel"].get("startup_ms")), fmt(f.get("floor", {}).get("startup_ms")),
                fmt(f["tavrel"].get("display_lag_max_ms")), fmt(f["tavrel"].get("onset_max_ms")),
                fmt(f["tavrel"].get("map_max_ms")), f["tavrel"].get("alerts_missed"), f["tavrel"].get("alerts_doubled")))
    except KeyboardInterrupt:
        log("interrupted")
    except BenchError as error:
        failure = str(error)
        log("benchmark error:", failure)
    finally:
        if real is not None and runs:
            # Each run takes the real minutes that began while it ran (the first also those before).
            minutes = real.finish()
            for i, r in enumerate(runs):
                last = i + 1 == len(runs)
                r["real"] = [m for m in minutes if (i == 0 or m["boundary"] >= r["began"])
                             and (last or m["boundary"] < runs[i + 1]["began"])]
            log("real minutes: %d seen, onsets %s ms" % (len(minutes), ", ".join(fmt(m["onset_ms"]) for m in minutes)))
        PROCS.stop_all()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
        else:
            log("kept", work)
    if failure:
        sys.exit("the benchmark failed, its figures are void: " + failure)
    if not runs:
        sys.exit(1)

    keys = [s.key for s in subjects]
    per_run, table = summarise(runs, keys, args.alerts)
    with open(os.path.join(out_dir, "bench.txt"), "w") as out:
        header = "Tavrel benchmark, %d run(s), %s, %s, %d CPUs; median [min-max] over the runs; ratios are per run against the floor of the same run" % (
            len(runs), time.strftime("%Y-%m-%d %H:%M"), os.uname().nodename, os.cpu_count())
        if args.env:
            header += "\nclock run with " + " ".join(args.env)
        if args.floor_env:
            header += "\nQt floor run with " + " ".join(args.floor_env)
        print(header)
        out.write(header + "\n")
        print_table(table, out)
    result = {
        "when": time.strftime("%Y-%m-%dT%H:%M:%S%z"), "seconds": time.time() - started,
        "settings": {k: v for k, v in vars(args).items() if k != "faketime_lib"},
        "measurement": {"x_watcher_calibration": calibration,
                        "sound": "null sink monitor recorded with parec --latency-msec=10; a sample counts as on the monitor when its chunk arrived (late by at most one chunk); onset = first sample above 300 of the first 5 ms block with RMS > 300 after >= 100 ms below it"},
        "table": table, "per_run": per_run, "runs": runs,
    }
    with open(os.path.join(out_dir, "bench.json"), "w") as f:
        json.dump(result, f, indent=1)
    plot(runs, os.path.join(out_dir, "bench.svg"))
    print("figures: %s\nplot:    %s\ntable:   %s" % (os.path.join(out_dir, "bench.json"), os.path.join(out_dir, "bench.svg"),
                                                   os.path.join(out_dir, "bench.txt")))
    print("took %.0f s" % (time.time() - started))


if __name__ == "__main__":
    main()
