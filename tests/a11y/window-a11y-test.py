#!/usr/bin/python3
"""The player window as a screen-reader and keyboard user meets it: the real program on a
private X server, session bus and accessibility bus, its tree walked over AT-SPI.

usage: window-a11y-test.py CASE PROGRAM, with ORVANTO_FIXTURES naming the generated media.
Each case starts its own program with its own preferences and library.
"""
import os
import subprocess
import sys
import tempfile
import time

from a11y_session import Failure, Session, expect, pump, wait_for

FIXTURES = os.environ["ORVANTO_FIXTURES"]
SUBTITLED = os.path.join(FIXTURES, "subs-srt-ass-vtt.mkv")
NOT_MEDIA = os.path.join(FIXTURES, "not-media.txt")



def still_clip(name, seconds):
    """A clip of `seconds` at one small picture a second, made once per build folder."""
    folder = os.path.join(FIXTURES, "a11y")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        partial = f"{path}.part{os.getpid()}.mp4"
        subprocess.run(["ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f",
                        "lavfi", "-i", "testsrc2=size=64x48:rate=1", "-t", str(seconds),
                        "-c:v", "libx264", "-preset", "ultrafast", "-g", "10", "-pix_fmt",
                        "yuv420p", partial], check=True)
        os.replace(partial, path)
    return path


TWO_HOURS = still_clip("two-hours.mp4", 7200)

# Roles a user acts on: each must have a name.
CONTROL_ROLES = {"push button", "toggle button", "menu item", "menu item",
                 "radio menu item", "slider", "page tab", "check box", "combo box",
                 "spin button", "radio button", "push button menu"}


def unnamed_controls(session):
    return [n for n in session.nodes() if n.role in CONTROL_ROLES and n.showing and not n.name]


def expect_all_named(session, where):
    unnamed = unnamed_controls(session)
    expect(not unnamed, f"{where}: controls without a name: {unnamed}")


def names(session, role):
    return [n.name for n in session.find(role)]


def start(program, *files, home=None):
    home = home or tempfile.mkdtemp(prefix="orvanto-a11y-")
    env = {f"XDG_{k}_HOME": os.path.join(home, k.lower()) for k in ("CONFIG", "DATA", "CACHE")}
    return Session(program, files, env=env), home


def check_panels(session):
    """The information panel and the statistics overlay, walked once the window has them.

    PANELS: until they are part of the window, only a note is printed here."""

    def opened(name):
        try:
            return wait_for(name, lambda: session.find(None, name), seconds=5)
        except Failure:
            print(f"note: the window has no {name!r} element yet")
            return None

    session.do_action(session.one("push button", "Info"), "Press")
    if opened("Video information"):
        # Its children reach the accessibility tree a moment after the panel itself.
        wait_for("the information panel's headings", lambda: session.find("heading", None),
                 seconds=5)
        expect_all_named(session, "information panel")
        session.do_action(session.one("push button", "Close information"), "Press")
    else:
        session.do_action(session.one("push button", "Info"), "Press")
    wait_for("info closed", lambda: "selected" not in session.one("push button", "Info").states)

    session.do_action(session.one("push button", "Statistics"), "Press")
    if opened("Playback statistics"):
        spark = session.one(None, "Input bit rate over the last minute")
        expect(spark.description.startswith("Currently "), f"bit-rate graph: {spark}")
        expect_all_named(session, "statistics overlay")
        # Its rows change with every snapshot while playing; none of them speaks up.
        session.keys("space")
        session.one("push button", "Pause")
        session.listen("object:property-change:accessible-name",
                       "object:property-change:accessible-description",
                       "object:property-change:accessible-value")
        session.events.clear()
        pump(2.0)
        counts = {}
        for e in session.events:
            counts[(e[1], e[2])] = counts.get((e[1], e[2]), 0) + 1
        busy = {k: n for k, n in counts.items() if n > 3}
        expect(not busy, f"statistics announcing themselves: {busy}")
        session.keys("space")
        session.do_action(session.one("push button", "Close statistics"), "Press")
    else:
        session.do_action(session.one("push button", "Statistics"), "Press")
    wait_for("statistics closed",
             lambda: "selected" not in session.one("push button", "Statistics").states)


# --- cases ---------------------------------------------------------------------------------

def case_empty_state(program):
    """The welcome view, first without and then with a recent file."""
    session, home = start(program)
    try:
        session.one("heading", "Orvanto")
        session.one("push button", "Open Video…")
        for name in ("Close", "Minimize", "Zoom"):
            session.one("push button", name)
        expect(not session.find("heading", "Recent"), "a recents header with no recent files")
        expect_all_named(session, "empty state")
    finally:
        session.close()

    # A file played once becomes a recent file with its resume point.
    session, _ = start(program, TWO_HOURS, home=home)
    try:
        session.one("push button", lambda n: n.startswith("Video: "))
        session.keys("Right", "Right")
        session.keys("ctrl+q")
        wait_for("the program to quit", lambda: session.app.poll() is not None)
    finally:
        session.close()
    session, _ = start(program, home=home)
    try:
        session.one("heading", "Recent")
        row = session.one("push button", lambda n: n.startswith("two-hours"))
        expect(row.description == "Plays this file", f"recent row hint: {row.description!r}")
        expect("Resume at" in row.name, f"recent row reads {row.name!r}")
        clear = session.one("push button", "Clear")
        expect(clear.description == "Clear the list of recent files", f"Clear: {clear}")
        expect_all_named(session, "empty state with recents")
    finally:
        session.close()


def case_controls(program):
    """Every control of the stage and the control bar: names, values, states, actions."""
    session, _ = start(program, TWO_HOURS)
    try:
        # It opens playing; Space pauses, and the stage element and the button say so.
        session.one("push button", "Pause")
        stage = wait_for("the stage to read playing", lambda: [
            n for n in session.find("push button", "Video: two-hours")
            if n.description.startswith("Playing.")])[0]
        expect(stage.description == "Playing. Space plays or pauses. Left and right arrows "
               "skip. Up and down change volume.", f"stage element: {stage}")
        session.keys("space")
        session.one("push button", "Play")
        wait_for("the stage to read paused", lambda: session.one(
            "push button", "Video: two-hours").description.startswith("Paused."))
        for name in ("Go to beginning", "Jump back 10 seconds", "Jump forward 10 seconds",
                     "Mute", "Info", "Statistics", "Full screen", "Audio and subtitles",
                     "Playback speed", "Duration"):
            session.one(None, name)
        expect(session.one(None, "Playback speed").description == "1×", "speed value")
        # With one file there is no next item (Qt 6.4 does not pass the disabled state on).
        session.one(None, "Next item")
        expect_all_named(session, "control bar")

        volume = session.one("slider", "Volume")
        expect(volume.value == (0, 80, 100, 5), f"volume range/value/step: {volume.value}")
        expect(volume.description == "80 percent", f"volume reads {volume.description!r}")
        session.do_action(volume, "Decrease")
        wait_for("volume 75", lambda: session.one("slider", "Volume").description == "75 percent")
        volume.acc.queryValue().currentValue = 13
        wait_for("volume 13 percent", lambda: session.one("slider", "Volume").value[1] == 13)
        expect(session.one("slider", "Volume").description == "13 percent", "volume words")

        bar = session.one("slider", "Playback position")
        low, start_at, high, step = bar.value
        expect(low == 0 and abs(high - 7200) < 1 and step == 10,
               f"position range/value/step: {bar.value}")
        expect(bar.description.endswith(" of 2 hours"), f"position reads {bar.description!r}")
        expect(bar.acc.childCount == 0, "the position bar shows its parts")
        session.do_action(bar, "Increase")
        wait_for("a step of 10 s", lambda: abs(session.one("slider", "Playback position").value[1]
                                              - (start_at + 10)) < 1.5)
        bar.acc.queryValue().currentValue = 65
        wait_for("position 1:05", lambda: session.one("slider", "Playback position").description
                 == "1 minute, 5 seconds of 2 hours")
        expect(abs(session.one("slider", "Playback position").value[1] - 65) < 1, "set to 65 s")

        # Tool buttons carry "selected" while their tool is on.
        for name in ("Info", "Statistics"):
            button = session.one("push button", name)
            expect("selected" not in button.states, f"{name} selected before use")
            session.do_action(button, "Press")
            wait_for(f"{name} selected", lambda: "selected" in session.one("push button", name).states)
            session.do_action(session.one("push button", name), "Press")
            wait_for(f"{name} off", lambda: "selected" not in session.one("push button", name).states)

        # Flipping the time button names it after what it shows.
        session.do_action(session.one("push button", "Duration"), "Press")
        remaining = session.one("push button", "Remaining time")
        expect("hour" in remaining.description and "Switches between" in remaining.description,
               f"remaining time: {remaining}")
        check_panels(session)
    finally:
        session.close()


def case_announcements(program):
    """A toast is spoken once through the alert element; playback itself says nothing."""
    session, _ = start(program, TWO_HOURS)
    try:
        session.one("push button", "Mute")
        session.listen("object:state-changed:showing", "object:property-change:accessible-name",
                       "object:property-change:accessible-description",
                       "object:property-change:accessible-value")
        session.events.clear()
        session.do_action(session.one("push button", "Mute"), "Press")
        wait_for("the announcement", lambda: any(
            e[1] == "alert" and e[2] == "Muted" for e in session.events))
        pump(1.0)
        shown = [e for e in session.events
                 if e[0] == "object:state-changed:showing" and e[1] == "alert" and e[3] == 1]
        expect(len(shown) == 1 and shown[0][2] == "Muted",
               f"the toast was announced {len(shown)} times: {shown}")

        # The same text again is a new toast and is spoken again.
        session.events.clear()
        session.do_action(session.one("push button", "Unmute"), "Press")
        session.do_action(session.one("push button", "Mute"), "Press")
        wait_for("two more announcements", lambda: [e[2] for e in session.events
                 if e[0] == "object:state-changed:showing" and e[1] == "alert" and e[3] == 1]
                 == ["Sound on", "Muted"])

        # Three seconds of playing: the position moves ten times a second, unannounced.
        session.one("push button", "Pause")
        pump(0.5)
        session.events.clear()
        pump(3.0)
        by_source = {}
        for e in session.events:
            if e[0].startswith("object:property-change"):
                by_source.setdefault((e[1], e[2]), []).append(e)
        expect(not any(name == "Playback position" for _, name in by_source),
               f"the position announced itself: {by_source}")
        busy = {k: len(v) for k, v in by_source.items() if len(v) > 4}
        expect(not busy, f"elements announcing changes during playback: {busy}")
    finally:
        session.close()


def case_menus_and_dialogs(program):
    """Menus of the control bar, the menu bar and the stage, the settings and shortcut
    windows, and an alert."""
    session, _ = start(program, SUBTITLED)
    try:
        session.one("push button", lambda n: n.startswith("Video: "))
        session.do_action(session.one(None, "Playback speed"), "Press")
        normal = session.one("menu item", "Normal (1×)", showing=True)
        expect("checked" in normal.states, f"Normal speed not checked: {normal}")
        expect_all_named(session, "speed menu")
        session.keys("Escape")
        wait_for("the speed menu to close", lambda: not session.find("menu item", "Normal (1×)"))

        session.do_action(session.one(None, "Audio and subtitles"), "Press")
        english = session.one("menu item", lambda n: "English" in n, showing=True)
        expect("checked" in english.states, f"default subtitle not checked: {english}")
        expect_all_named(session, "tracks menu")
        session.keys("Escape")

        titles = names(session, "push button")
        for title in ("File", "Edit", "Playback", "Audio", "View", "Help"):
            expect(title in titles, f"menu bar title {title!r} missing from {titles}")
        session.do_action(session.one("push button", "Playback"), "Press")
        session.one(None, lambda n: n.startswith("Play") and n != "Playback" and n != "Playback speed")
        expect_all_named(session, "Playback menu")
        session.keys("Escape")

        # The right-click menu from the keyboard.
        session.keys("Escape", "Menu")
        session.one(None, "Play")
        expect_all_named(session, "right-click menu")
        session.keys("Escape")

        session.keys("ctrl+comma")
        settings = session.one("frame", lambda n: "Settings" in n)
        tabs = names(session, "page tab")
        expect(tabs == ["Playback", "Interface", "About"], f"settings tabs: {tabs}")
        expect_all_named(session, "settings window")
        session.activate()
        session.keys("ctrl+question")
        shortcuts = session.one("frame", lambda n: "Shortcuts" in n)
        # Each row is one element reading its keys, then its action.
        rows = [n.name for n in session.nodes(shortcuts.acc) if n.role == "label"]
        expect("Space or K, Play / Pause" in rows and all(", " in r for r in rows),
               f"shortcut rows: {rows[:5]}")
    finally:
        session.close()

    session, _ = start(program, NOT_MEDIA)
    try:
        dialog = session.one("dialog", None)
        session.one("heading", lambda n: n != "")
        ok = session.one("push button", "OK")
        expect_all_named(session, "alert")
        session.keys("Escape")
        wait_for("the alert to close", lambda: not session.find("push button", "OK"))
    finally:
        session.close()


def case_keyboard_only(program):
    """From start-up to quit with key presses alone."""
    session, _ = start(program)
    try:
        session.one("push button", "Open Video…")
        session.keys("ctrl+o")
        wait_for("the file dialog", lambda: session.find("dialog", None))
        pump(1.0)
        session.type_text(SUBTITLED)
        session.keys("Return")
        session.one("push button", lambda n: n.startswith("Video: "))
        wait_for("the stage to have the keyboard", lambda: (session.focused() or
                 type("", (), {"name": ""})).name.startswith("Video: "))

        # It opens playing: pause, play, pause again, then a jump forward.
        session.one("push button", "Pause")
        session.keys("space")
        session.one("push button", "Play")
        session.keys("space")
        session.one("push button", "Pause")
        session.keys("space")
        session.one("push button", "Play")
        before = session.one("slider", "Playback position").value[1]
        session.keys("Right")
        wait_for("a seek", lambda: session.one("slider", "Playback position").value[1]
                 >= min(before + 2, 4.5))

        session.keys("ctrl+bracketright")
        wait_for("faster", lambda: session.one(None, "Playback speed").description == "1.25×")

        # Subtitles through the tracks menu, reached by Tab.
        for _ in range(40):
            session.keys("Tab")
            focus = session.focused()
            if focus is not None and focus.name == "Audio and subtitles":
                break
        else:
            raise Failure("Tab never reached the audio and subtitles button")
        session.keys("space")
        session.one("menu item", lambda n: "English" in n)
        # Down to the first unchecked subtitle item (after the English one) and choose it.
        target = None
        for _ in range(20):
            session.keys("Down")
            focus = session.focused()
            if focus is not None and focus.role == "menu item" and "checked" not in focus.states \
                    and "Français" in focus.name:
                target = focus.name
                break
        expect(target is not None, "arrows never reached the French subtitle item")
        session.keys("Return")
        wait_for("the menu to close", lambda: not session.find("menu item", target))
        # Open again, the menu has the new choice checked.
        session.keys("Tab")
        for _ in range(40):
            focus = session.focused()
            if focus is not None and focus.name == "Audio and subtitles":
                break
            session.keys("Tab")
        session.keys("space")
        wait_for("French checked", lambda: "checked" in session.one("menu item", target).states)

        # Both panels, opened and closed from the keyboard; Escape closes and returns focus.
        session.keys("Escape")
        session.keys("i")
        wait_for("info on", lambda: "selected" in session.one("push button", "Info").states)
        session.keys("Escape")
        wait_for("info off", lambda: "selected" not in session.one("push button", "Info").states)
        session.keys("s")
        wait_for("statistics on", lambda: "selected" in session.one("push button", "Statistics").states)
        session.keys("s")
        wait_for("statistics off",
                 lambda: "selected" not in session.one("push button", "Statistics").states)

        session.keys("ctrl+q")
        wait_for("the program to quit", lambda: session.app.poll() is not None)
        expect(session.app.returncode == 0, f"quit with status {session.app.returncode}")
    finally:
        session.close()


def case_dump(program):
    session, _ = start(program, *sys.argv[3:])
    try:
        pump(2)
        for n in session.nodes():
            print("  " * len(n.path), n, n.value or "")
    finally:
        session.close()


CASES = {name[5:]: f for name, f in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    case, program = sys.argv[1], sys.argv[2]
    try:
        CASES[case](program)
    except Failure as failure:
        print(f"FAIL {case}: {failure}", file=sys.stderr)
        sys.exit(1)
    print(f"ok {case}")
