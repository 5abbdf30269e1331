"""One run of the player as a screen-reader user meets it: the accessibility bus, a settings
portal whose values can change while the program runs, the program itself with Qt's AT-SPI
bridge on, and helpers that walk its tree, act on its elements, press keys and collect events.

Runs inside a private session bus (dbus-run-session) and a private X server with a window
manager (tests/window/run-under-xvfb.sh); use Debian's /usr/bin/python3 for pyatspi.
"""
import atexit
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

HERE = os.path.dirname(os.path.abspath(__file__))
# Bounds a hang on a loaded machine, not a speed.
WAIT_SECONDS = 30
_bus_launcher = None
BUS_LAUNCHERS = ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def pump(seconds=0.0):
    """Delivers pending accessibility events for at least `seconds`."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait_for(what, condition, seconds=WAIT_SECONDS):
    end = time.monotonic() + seconds
    while True:
        pump()
        try:
            result = condition()
        except Failure:
            raise
        except Exception:  # an element went away under us: ask again
            result = None
        if result:
            return result
        if time.monotonic() > end:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.1)


def states_of(acc):
    try:
        s = acc.getState()
        return {pyatspi.stateToString(x) for x in s.getStates()}
    except Exception:
        return set()


class Node:
    """A snapshot of one element: role, name, description, states, value and its path."""

    def __init__(self, acc, path):
        self.acc = acc
        self.role = acc.getRoleName()
        self.name = acc.name or ""
        self.description = acc.description or ""
        self.states = states_of(acc)
        self.path = path
        self.value = None
        try:
            v = acc.queryValue()
            self.value = (v.minimumValue, v.currentValue, v.maximumValue, v.minimumIncrement)
        except Exception:
            pass

    @property
    def showing(self):
        return "showing" in self.states

    def __repr__(self):
        return f"[{self.role}] {self.name!r} ({self.description!r}) {sorted(self.states)}"


class Session:
    def __init__(self, program, args=(), env=None, screen_reader=True):
        self.program = program
        self.processes = []
        self.events = []
        self._launch_bus()
        # As with a screen reader running: the window keeps its controls up for it.
        if screen_reader:
            subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus",
                            "--object-path", "/org/a11y/bus", "--method",
                            "org.freedesktop.DBus.Properties.Set", "org.a11y.Status",
                            "ScreenReaderEnabled", "<true>"], check=True, capture_output=True)
        self.portal = self._start([sys.executable, os.path.join(HERE, "fake-portal.py")],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        expect(self.portal.stdout.readline().strip() == "ready", "the settings portal did not start")
        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        # Under the sanitizers the program unloads its plugins before the leak check runs, so
        # their allocations would be reported against no module and change its exit status;
        # the in-process window tests check leaks with every module kept loaded.
        environment["ASAN_OPTIONS"] = ":".join(
            filter(None, [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
        environment.update(env or {})
        self.app = self._start([program, *args], env=environment)
        self.root = wait_for("the program on the accessibility bus", self._find_app)
        self.window_id = wait_for("the program's window", self._find_window)
        self.activate()

    # --- processes -------------------------------------------------------------------------
    def _start(self, argv, **kw):
        p = subprocess.Popen(argv, **kw)
        self.processes.append(p)
        return p

    def _launch_bus(self):
        # One accessibility bus per test process: pyatspi stays connected to the first one.
        global _bus_launcher
        if _bus_launcher is not None:
            return
        launcher = next((p for p in BUS_LAUNCHERS if os.path.exists(p)), None)
        expect(launcher is not None, "at-spi-bus-launcher is not installed")
        _bus_launcher = subprocess.Popen([launcher, "--launch-immediately"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        atexit.register(_bus_launcher.terminate)
        wait_for("the accessibility bus", lambda: subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
             "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
            capture_output=True).returncode == 0)

    def _find_app(self):
        expect(self.app.poll() is None, f"the program ended with status {self.app.returncode}")
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and (a.name or "").lower() == "orvanto" and a.childCount > 0:
                return a
        return None

    def _find_window(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid)],
                             capture_output=True, text=True).stdout.split()
        return out[0] if out else None

    def close(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()

    # --- settings --------------------------------------------------------------------------
    def set_setting(self, namespace, key, signature, text):
        self.portal.stdin.write(f"{namespace} {key} {signature} {text}\n")
        self.portal.stdin.flush()

    # --- the tree --------------------------------------------------------------------------
    def nodes(self, root=None):
        out = []

        def walk(acc, path, depth):
            if acc is None or depth > 60 or len(out) > 5000:
                return
            try:
                node = Node(acc, path)
            except Exception:
                return
            out.append(node)
            try:
                count = acc.childCount
            except Exception:
                return
            for i in range(count):
                try:
                    child = acc.getChildAtIndex(i)
                except Exception:
                    continue
                walk(child, path + [node.name or node.role], depth + 1)

        walk(root or self.root, [], 0)
        return out

    def find(self, role=None, name=None, showing=True, root=None):
        """Elements with this role and name (a string, or a function of the name)."""
        found = []
        for n in self.nodes(root):
            if role is not None and n.role != role:
                continue
            if name is not None and not (name(n.name) if callable(name) else n.name == name):
                continue
            if showing and not n.showing:
                continue
            found.append(n)
        return found

    def one(self, role, name, showing=False):
        return wait_for(f"{role} {name!r}", lambda: (self.find(role, name, showing) or [None])[0])

    # --- acting ----------------------------------------------------------------------------
    def do_action(self, node, action):
        act = node.acc.queryAction()
        names = [act.getName(i) for i in range(act.nActions)]
        expect(action in names, f"{node} offers no action {action!r}, only {names}")
        act.doAction(names.index(action))

    def activate(self):
        """Gives the player window the keyboard (after another window had it)."""
        # A window manager still starting may refuse at first.
        wait_for("the window to be activated", lambda: subprocess.run(
            ["xdotool", "windowactivate", "--sync", self.window_id],
            capture_output=True).returncode == 0)

    def keys(self, *keys):
        """Presses keys in whichever window has the keyboard, as a user would."""
        for k in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", k], check=True)
            time.sleep(0.15)

    def type_text(self, text):
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)

    def focused(self):
        """The element with the keyboard: the innermost one in the focused state (an open
        menu is focused too, around its focused item)."""
        found = [n for n in self.nodes() if "focused" in n.states]
        return found[-1] if found else None

    # --- events ----------------------------------------------------------------------------
    def listen(self, *event_types):
        def record(event):
            try:
                source = event.source
                self.events.append((event.type, source.getRoleName(), source.name or "",
                                    event.detail1, event.any_data))
            except Exception:
                pass

        self._listener = record
        pyatspi.Registry.registerEventListener(record, *event_types)
        pump(0.5)
