#!/usr/bin/env python3
"""Drives the headless player through real media-player clients, playerctl and gdbus, on the
private session bus this script runs in (started under dbus-run-session).

Usage: mpris-client-test.py CASE PLAYER, with ORVANTO_FIXTURES naming the generated media.
Each case starts its own player on a playlist of two files (a 10 s clip without tags, then
a tagged 3 s clip), paused at the start, with fresh preferences and library.
"""

import os
import queue
import re
import subprocess
import sys
import tempfile
import threading
import time

BUS_NAME = "org.mpris.MediaPlayer2.orvanto"
OBJECT_PATH = "/org/mpris/MediaPlayer2"
ROOT = "org.mpris.MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"
TRACK_PREFIX = "/io/github/orvanto/Orvanto/track/"

FIXTURES = os.environ["ORVANTO_FIXTURES"]
TAGGED = os.path.join(FIXTURES, "h264-aac.mp4")
UNTAGGED = os.path.join(FIXTURES, "gop2s-10s.mp4")
# Bounds a hang, not a speed: generous for a loaded machine.
WAIT_SECONDS = 30


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def run(*args, check=True):
    result = subprocess.run(args, capture_output=True, text=True, timeout=WAIT_SECONDS)
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout.strip()


def playerctl(*args, check=True):
    """playerctl now and then fails to read a player that is busy opening a file: a command
    that found no player is sent again; reads (check=False) give "" and are retried by waits."""
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        result = subprocess.run(["playerctl", "--player=orvanto", *args], capture_output=True,
                                text=True, timeout=WAIT_SECONDS)
        if result.returncode == 0 or not check:
            return result.stdout.strip() if result.returncode == 0 else ""
        if "No player could handle" not in result.stderr or time.monotonic() > deadline:
            raise Failure(f"playerctl {' '.join(args)} failed: {result.stderr.strip()}")
        time.sleep(0.1)


def gdbus_call(method, *args, dest=BUS_NAME):
    return run("gdbus", "call", "--session", "--dest", dest, "--object-path", OBJECT_PATH,
               "--method", method, "--", *args)


def get(interface, name, dest=BUS_NAME):
    """A property as gdbus prints its value: "'Paused'", "true", "2.0", "['file']"."""
    printed = gdbus_call("org.freedesktop.DBus.Properties.Get", interface, name, dest=dest)
    match = re.fullmatch(r"\(<(.*)>,\)", printed, re.S)
    expect(match, f"unexpected reply to Get {name}: {printed}")
    return match.group(1)


def set_property(interface, name, value):
    gdbus_call("org.freedesktop.DBus.Properties.Set", interface, name, value)


def wait_for(read, accept, what):
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        value = read()
        if accept(value):
            return value
        if time.monotonic() > deadline:
            raise Failure(f"{what}: still {value!r}")
        time.sleep(0.05)


def wait_equal(read, wanted, what):
    return wait_for(read, lambda value: value == wanted, what)


def near(wanted, tolerance=0.1):
    return lambda printed: printed != "" and abs(float(printed) - wanted) <= tolerance


def status():
    return playerctl("status", check=False)


def metadata(key):
    return playerctl("metadata", key, check=False)


def position():
    return playerctl("position", check=False)


def url():
    return metadata("xesam:url")


def track_id():
    return wait_for(lambda: metadata("mpris:trackid"), bool, "track id").strip("'")


class Lines:
    """Collects a process's output lines on a thread, so waits never block on a read."""

    def __init__(self, stream):
        self.lines = []
        self._queue = queue.Queue()
        threading.Thread(target=self._pump, args=(stream,), daemon=True).start()

    def _pump(self, stream):
        for line in stream:
            self._queue.put(line.rstrip("\n"))

    def drain(self):
        while not self._queue.empty():
            self.lines.append(self._queue.get())
        return self.lines

    def wait(self, accept, what):
        return wait_for(lambda: [l for l in self.drain() if accept(l)], bool, what)


class Player:
    """The test player on this bus, with its own preferences and library folder."""

    def __init__(self, *args, env=None):
        self.home = tempfile.TemporaryDirectory()
        environment = dict(os.environ,
                           XDG_CONFIG_HOME=os.path.join(self.home.name, "config"),
                           XDG_DATA_HOME=os.path.join(self.home.name, "data"))
        environment.update(env or {})
        self.process = subprocess.Popen([PLAYER_PROGRAM, *args], stdout=subprocess.PIPE,
                                        text=True, env=environment)
        self.output = Lines(self.process.stdout)

    def bus_name(self):
        line = self.output.wait(lambda l: l.startswith("mpris "), "player start")[0]
        return line.split(" ", 1)[1]

    def close(self):
        # Killed: the audio library turns SIGTERM into a quit request nobody reads here.
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=WAIT_SECONDS)
        self.home.cleanup()


class Monitor:
    """gdbus monitor on the player's bus name: the signals it sends, in order."""

    def __init__(self):
        self.process = subprocess.Popen(
            ["gdbus", "monitor", "--session", "--dest", BUS_NAME],
            stdout=subprocess.PIPE, text=True)
        self.output = Lines(self.process.stdout)
        # Printed once the bus has answered, so the subscription is in place.
        self.output.wait(lambda l: " is owned by " in l, "gdbus monitor start")

    def seeks(self):
        """Microsecond positions of the Seeked signals so far."""
        self.output.drain()
        return [int(m.group(1)) for l in self.output.lines
                for m in [re.search(r"\.Seeked \(int64 (-?\d+),\)", l)] if m]

    def wait(self, pattern, what):
        return self.output.wait(lambda l: re.search(pattern, l), what)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=WAIT_SECONDS)


def started_player():
    player = Player("--paused", UNTAGGED, TAGGED)
    expect(player.bus_name() == BUS_NAME, "the player holds the plain bus name")
    wait_equal(status, "Paused", "status after start")
    return player


# --- Cases ---------------------------------------------------------------------------------


def case_identity(player):
    for name, wanted in [("Identity", "'Orvanto'"),
                         ("DesktopEntry", "'io.github.orvanto.Orvanto'"),
                         ("HasTrackList", "false"), ("CanQuit", "true"), ("CanRaise", "true"),
                         ("SupportedUriSchemes", "['file']")]:
        expect(get(ROOT, name) == wanted, f"{name} is {wanted}")
    mime_types = get(ROOT, "SupportedMimeTypes")
    for wanted in ["'video/mp4'", "'video/x-matroska'", "'audio/flac'", "'audio/mpeg'"]:
        expect(wanted in mime_types, f"SupportedMimeTypes lists {wanted}: {mime_types}")
    for name, wanted in [("CanControl", "true"), ("CanPlay", "true"), ("CanPause", "true"),
                         ("CanSeek", "true"), ("CanGoNext", "true"), ("CanGoPrevious", "true"),
                         ("MinimumRate", "0.25"), ("MaximumRate", "4.0"), ("Rate", "1.0")]:
        expect(get(PLAYER, name) == wanted, f"{name} is {wanted}, not {get(PLAYER, name)}")


def case_second_instance(player):
    second = Player("--paused", TAGGED)
    try:
        name = second.bus_name()
        expect(name == f"{BUS_NAME}.instance{second.process.pid}",
               f"the second player takes an instance name, not {name}")
        wait_equal(lambda: get(PLAYER, "PlaybackStatus", dest=name), "'Paused'",
                   "the second player's status")
        listed = playerctl("--list-all")
        expect(f"orvanto.instance{second.process.pid}" in listed.split(), f"listed: {listed}")
    finally:
        second.close()


def case_metadata(player):
    # A file without tags: the title falls back to the file name, no artist or album.
    wait_equal(lambda: metadata("title"), "gop2s-10s", "untagged title")
    keys = wait_for(lambda: playerctl("metadata", check=False), bool, "all metadata")
    expect("xesam:artist" not in keys and "xesam:album" not in keys, f"no tags: {keys}")
    length = int(wait_for(lambda: metadata("mpris:length"), bool, "length"))
    expect(9_900_000 <= length <= 10_100_000, f"length of the 10 s clip in µs: {length}")
    expect(track_id().startswith(TRACK_PREFIX), f"track id: {track_id()}")

    playerctl("next")
    opened = wait_for(url, lambda u: u.endswith("/h264-aac.mp4"), "url after next")
    expect(opened.startswith("file:///"), f"url: {opened}")
    for key, wanted in [("title", "Orvanto Test Clip"), ("artist", "Orvanto Fixtures"),
                        ("album", "Generated Media")]:
        wait_equal(lambda: metadata(key), wanted, key)


def case_play_pause(player):
    monitor = Monitor()
    try:
        for command, wanted in [("play-pause", "Playing"), ("play-pause", "Paused"),
                                ("play", "Playing"), ("play", "Playing"), ("pause", "Paused"),
                                ("pause", "Paused")]:
            playerctl(command)
            wait_equal(status, wanted, f"status after {command}")
        monitor.wait(r"PropertiesChanged \('org\.mpris\.MediaPlayer2\.Player', "
                     r"\{.*'PlaybackStatus': <'Playing'>", "PlaybackStatus published")

        # Stop pauses and returns to the start; the file stays open.
        playerctl("position", "2")
        wait_for(position, near(2), "position before stop")
        playerctl("play")
        wait_equal(status, "Playing", "status before stop")
        playerctl("stop")
        wait_equal(status, "Paused", "status after stop")
        wait_for(position, near(0), "position after stop")
        wait_equal(lambda: metadata("title"), "gop2s-10s", "still open after stop")
    finally:
        monitor.close()


def case_position_and_seek(player):
    monitor = Monitor()
    try:
        for command, wanted in [("1.5", 1.5), ("0.5+", 2.0), ("1-", 1.0), ("5-", 0.0)]:
            playerctl("position", command)
            wait_for(position, near(wanted), f"position after {command}")
        expect(monitor.seeks()[:4] == [1_500_000, 2_000_000, 1_000_000, 0],
               f"Seeked after each seek: {monitor.seeks()}")

        # Ignored: a stale track id, a position before the start or past the end. A valid
        # call follows; its Seeked must be the only one sent after the bad calls.
        current = track_id()
        stale = TRACK_PREFIX + "999999"
        before = len(monitor.seeks())
        for track, micros in [(stale, 1_000_000), (current, -1), (current, 10_500_000),
                              ("/org/mpris/MediaPlayer2/TrackList/NoTrack", 1_000_000)]:
            gdbus_call(PLAYER + ".SetPosition", track, str(micros))
        gdbus_call(PLAYER + ".SetPosition", current, "500000")
        wait_for(lambda: monitor.seeks()[before:], lambda s: s, "Seeked after SetPosition")
        expect(monitor.seeks()[before:] == [500_000], f"bad calls ignored: {monitor.seeks()}")
        wait_for(position, near(0.5), "position after SetPosition")
    finally:
        monitor.close()


def stays(read, wanted, what, seconds=1.0):
    """Waits for `read` to give `wanted` (a new file reports its state once its first picture
    is up), then fails when it leaves it within `seconds`: long enough for a file that wrongly
    starts to show it."""
    wait_equal(read, wanted, what)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = read()
        expect(value == wanted, f"{what}: {value!r}")
        time.sleep(0.05)


def played():
    """True once the position has moved on from the start: the file plays (or played to its
    end)."""
    return wait_for(position, lambda p: p != "" and float(p) > 0.3, "position moving on")


def case_next_previous(player):
    first = track_id()
    monitor = Monitor()
    try:
        playerctl("next")
        monitor.wait(r"'Metadata': <\{.*'xesam:url': <'file://[^']*/h264-aac\.mp4'>",
                     "the new track's metadata published")
        monitor.wait(r"'CanGoNext': <false>", "CanGoNext published")
    finally:
        monitor.close()
    wait_for(url, lambda u: u.endswith("/h264-aac.mp4"), "url after next")
    second = track_id()
    expect(second != first and second.startswith(TRACK_PREFIX), f"new track id {second}")
    expect(get(PLAYER, "CanGoNext") == "false", "no next on the last entry")
    # Paused stays paused across Next.
    stays(status, "Paused", "status after next while paused")
    expect(near(0)(position()), "the new entry waits at its start")
    gdbus_call(PLAYER + ".Next")  # nothing to go to: ignored (playerctl would not send it)

    # Near the start, Previous goes back one entry; paused stays paused.
    playerctl("previous")
    wait_for(url, lambda u: u.endswith("/gop2s-10s.mp4"), "url after previous")
    expect(track_id() not in (first, second), "every open gets a fresh track id")
    stays(status, "Paused", "status after previous while paused")

    # Playing goes on playing across Next and Previous.
    playerctl("play")
    wait_equal(status, "Playing", "playing before next")
    playerctl("next")
    wait_for(url, lambda u: u.endswith("/h264-aac.mp4"), "url after next while playing")
    played()
    playerctl("previous")
    wait_for(url, lambda u: u.endswith("/gop2s-10s.mp4"), "url after previous while playing")
    wait_equal(status, "Playing", "status after previous while playing")

    # A relative seek past the end acts as Next when there is a next entry, paused as well.
    playerctl("pause")
    wait_equal(status, "Paused", "paused before seeking past the end")
    playerctl("position", "100+")
    wait_for(url, lambda u: u.endswith("/h264-aac.mp4"), "url after seeking past the end")
    stays(status, "Paused", "status after seeking past the end while paused")


def case_volume(player):
    monitor = Monitor()
    try:
        playerctl("volume", "0.5")
        wait_for(lambda: playerctl("volume"), near(0.5, 0.001), "volume")
        monitor.wait(r"'Volume': <0\.5>", "Volume published")
        for value, wanted in [("1.5", 1.0), ("-0.5", 0.0), ("0.25", 0.25)]:
            set_property(PLAYER, "Volume", f"<{value}>")
            wait_for(lambda: playerctl("volume"), near(wanted, 0.001), f"volume after {value}")
    finally:
        monitor.close()


def case_rate(player):
    for value, wanted in [("2.0", "2.0"), ("10.0", "4.0"), ("0.1", "0.25"), ("-1.0", "0.25"),
                          ("1.0", "1.0")]:
        set_property(PLAYER, "Rate", f"<{value}>")
        wait_equal(lambda: get(PLAYER, "Rate"), wanted, f"rate after {value}")
    # A rate of 0 pauses and leaves the rate as it was.
    playerctl("play")
    wait_equal(status, "Playing", "status before rate 0")
    set_property(PLAYER, "Rate", "<0.0>")
    wait_equal(status, "Paused", "status after rate 0")
    expect(get(PLAYER, "Rate") == "1.0", "rate unchanged by 0")


def case_raise_quit(player):
    gdbus_call(ROOT + ".Raise")
    player.output.wait(lambda l: l == "raise", "raise handler called")
    gdbus_call(ROOT + ".Quit")
    player.output.wait(lambda l: l == "quit", "quit handler called")
    expect(player.process.wait(timeout=WAIT_SECONDS) == 0, "the player exits cleanly")
    names = run("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames")
    expect(BUS_NAME + "'" not in names, f"the name is released: {names}")


def case_open_uri(player):
    # Not file URIs, or not this computer's files: ignored.
    for uri in ["http://example.com/clip.mp4", "not a uri", "file://elsewhere/clip.mp4",
                "file:clip.mp4", ""]:
        gdbus_call(PLAYER + ".OpenUri", uri)
    expect(get(PLAYER, "CanGoNext") == "true", "the playlist is untouched")
    expect(status() == "Paused", "still paused")

    # A local file opens and plays, though the player was paused.
    gdbus_call(PLAYER + ".OpenUri", "file://" + TAGGED)
    wait_for(url, lambda u: u.endswith("/h264-aac.mp4"), "url after OpenUri")
    expect(get(PLAYER, "CanGoNext") == "false", "the file is the whole playlist")
    played()


def case_no_bus():
    """No session bus at all: the player plays without the service, silently."""
    missing = os.path.join(tempfile.gettempdir(), f"no-bus-{os.getpid()}")
    player = Player("--exit-when-open", TAGGED,
                    env={"DBUS_SESSION_BUS_ADDRESS": f"unix:path={missing}"})
    try:
        expect(player.bus_name() == "off", "no bus name without a bus")
        player.output.wait(lambda l: l == "open", "the file opens")
        expect(player.process.wait(timeout=WAIT_SECONDS) == 0, "the player exits cleanly")
    finally:
        player.close()


def case_nothing_open():
    """Before any file: stopped, no track, and every action is refused without harm."""
    player = Player()
    try:
        expect(player.bus_name() == BUS_NAME, "the player holds the plain bus name")
        for name, wanted in [("PlaybackStatus", "'Stopped'"), ("CanPlay", "false"),
                             ("CanPause", "false"), ("CanSeek", "false"),
                             ("CanGoNext", "false"), ("CanGoPrevious", "false"),
                             ("CanControl", "true"), ("Position", "int64 0"),
                             ("Metadata", "{'mpris:trackid': "
                                          "<objectpath '/org/mpris/MediaPlayer2/TrackList/NoTrack'>}")]:
            expect(get(PLAYER, name) == wanted, f"{name} is {wanted}, not {get(PLAYER, name)}")
        for method, args in [("Play", []), ("PlayPause", []), ("Stop", []), ("Next", []),
                             ("Previous", []), ("Seek", ["5000000"]),
                             ("SetPosition", ["/org/mpris/MediaPlayer2/TrackList/NoTrack", "0"])]:
            gdbus_call(PLAYER + "." + method, *args)
        set_property(PLAYER, "Rate", "<2.0>")
        expect(get(PLAYER, "PlaybackStatus") == "'Stopped'", "still stopped")
        expect(player.process.poll() is None, "still running")
    finally:
        player.close()


# Cases that start their own player; every other case gets started_player().
SELF_STARTED = {"no_bus": case_no_bus, "nothing_open": case_nothing_open}


def run_case(name):
    if name in SELF_STARTED:
        SELF_STARTED[name]()
        return
    player = started_player()
    try:
        globals()["case_" + name](player)
    except Failure:
        print("player said:", *player.output.drain(), sep="\n  ", file=sys.stderr)
        raise
    finally:
        player.close()


if __name__ == "__main__":
    case, PLAYER_PROGRAM = sys.argv[1], sys.argv[2]
    try:
        run_case(case)
    except Failure as failure:
        print(f"FAILED {case}: {failure}", file=sys.stderr)
        sys.exit(1)
    print(f"passed {case}")
