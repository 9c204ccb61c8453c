#!/usr/bin/python3
"""The editor's page in a real browser: `page_test.py BUILD_WEB SCRIPTED_FRAME [--figures FILE]`.

Serves the page built in BUILD_WEB on 127.0.0.1, drives a headless chromium through its DevTools
protocol and reads the canvas back. Every screen is compared pixel for pixel with what the
scripted host shows after the same input (SCRIPTED_FRAME runs it), files byte for byte with the
scripted host's and with the page's downloads. The figures (load to first frame, press to frame,
idle CPU) go to stdout and, with --figures, to FILE as JSON."""

import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devtools import Browser, Server  # noqa: E402

WIDTH, HEIGHT = 640, 480
# Screen places, as the program's layout has them.
MENU_BAR = (520, 133)
SAVE_FILE_AS = (520, 181)
OPEN_FILE = (520, 229)


def colour_bar(k):
    return (401 + 15 * k + 7, 7)


class Session:
    """The page in one browser, and the same input written down for the scripted host."""

    def __init__(self, build, scripted_frame):
        self.build = build
        self.scripted_frame = scripted_frame
        self.server = Server(build)
        self.browser = Browser()
        self.script = []  # the input since the page was loaded, in the scripted host's terms
        self.folder = tempfile.mkdtemp(prefix="cellpaint-scripted-")
        self.figures = {}
        self.pointer = (0, 0)  # where the pointer was last

    def close(self):
        self.browser.close()
        self.server.stop()

    # ---- The page ----

    def load(self, reload=False):
        """Loads the page, or reloads it."""
        b = self.browser
        # Marks the page there is now, so that only the next one counts as loaded.
        b.evaluate("window.cellpaintPageBefore = true")
        if reload:
            b.call("Page.reload", ignoreCache=True)
        else:
            b.navigate(self.server.url())
        b.wait_for("!window.cellpaintPageBefore && window.Module && Module.cellpaint &&"
                   " Module.cellpaint.firstFrame > 0")
        self.settle()
        self.script = []
        return b.evaluate("Module.cellpaint.firstFrame")

    def settle(self, timeout=20):
        self.browser.wait_for("window.Module && Module.cellpaint.settled()", timeout)

    def canvas_point(self, x, y):
        r = self.browser.evaluate(
            "(() => { const r = document.getElementById('screen').getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height]; })()")
        return (r[0] + (x + 0.5) * r[2] / WIDTH, r[1] + (y + 0.5) * r[3] / HEIGHT)

    def press(self, x, y, buttons=1):
        """A press of the left button, or of both where buttons is 3 (a chord)."""
        cx, cy = self.canvas_point(x, y)
        self.browser.mouse("mousePressed", cx, cy, "left", 1)
        if buttons & 2:
            self.browser.mouse("mousePressed", cx, cy, "right", 3)
        self.script.append(f"R {buttons} {x} {y}")
        self.pointer = (x, y)

    def move(self, x, y, buttons=1):
        cx, cy = self.canvas_point(x, y)
        self.browser.mouse("mouseMoved", cx, cy, "none", buttons)
        self.script.append(f"R {buttons} {x} {y}")
        self.pointer = (x, y)

    def release(self, x, y, buttons=1):
        cx, cy = self.canvas_point(x, y)
        if buttons & 2:
            self.browser.mouse("mouseReleased", cx, cy, "right", 1)
        self.browser.mouse("mouseReleased", cx, cy, "left", 0)
        self.script.append(f"R 0 {x} {y}")
        self.pointer = (x, y)

    def click(self, x, y):
        self.press(x, y)
        time.sleep(0.05)
        self.release(x, y)
        self.settle()

    def type(self, text):
        for c in text:
            if c == "\r":
                self.browser.key("Enter", "Enter", "\r", key_code=13)
            else:
                code = f"Key{c.upper()}" if c.isalpha() else f"Digit{c}" if c.isdigit() else ""
                self.browser.key(c, code, c, key_code=ord(c.upper()))
        self.script.append("T " + text.replace("\r", "\\r"))
        # The page's program reads the pointer again once it is idle after the answer; the
        # scripted host's readings would otherwise come while the answer is still being read.
        self.script.append(f"R 0 {self.pointer[0]} {self.pointer[1]}")
        self.settle()

    def ctrl(self, letter, shift=False):
        """Ctrl (and Shift) with a letter key, as the program gets it."""
        modifiers = 2 | (8 if shift else 0)
        self.browser.key(letter.upper() if shift else letter, f"Key{letter.upper()}",
                         modifiers=modifiers, key_code=ord(letter.upper()))
        self.script.append(f"K {ord(letter.upper()) & 31} 0 {1 if shift else 0}")
        # The editing loop takes a key a pass, each pass after a reading of the pointer.
        self.script.append(f"R 0 {self.pointer[0]} {self.pointer[1]}")
        self.settle()

    def canvas(self):
        data = self.browser.evaluate(
            "(() => { const c = document.getElementById('screen');"
            " const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
            " let s = ''; for (let i = 0; i < d.length; i += 32768)"
            " s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));"
            " return btoa(s); })()")
        return base64.b64decode(data)

    def text_row(self, row):
        """The characters a text row (1 to 30) of the canvas shows, by the font's glyphs."""
        if not hasattr(self, "glyphs"):
            out = os.path.join(self.folder, "glyphs")
            subprocess.run([self.scripted_frame, "--glyphs", out], check=True)
            data = open(out, "rb").read()
            self.glyphs = {bytes(data[16 * k:16 * k + 16]): chr(32 + k) for k in range(95)}
        canvas = self.canvas()
        text = ""
        for column in range(WIDTH // 8):
            background = canvas[4 * (16 * (row - 1) * WIDTH + 8 * column):][:4]
            glyph = bytes(
                sum(0x80 >> x for x in range(8)
                    if canvas[4 * ((16 * (row - 1) + y) * WIDTH + 8 * column + x):][:4]
                    != background)
                for y in range(16))
            text += self.glyphs.get(glyph, "?")
        return text.rstrip()

    def download(self, button):
        self.browser.evaluate(f"document.getElementById('{button}').click()")
        got = self.browser.evaluate(
            "(() => { const d = Module.cellpaint.lastDownload;"
            " return d ? [d.name, Array.from(d.bytes)] : null; })()")
        self.browser.evaluate("Module.cellpaint.lastDownload = null")
        return (got[0], bytes(got[1])) if got else (None, None)

    def page_file(self, name):
        got = self.browser.evaluate(
            f"(() => {{ const p = '/persist/pictures/{name}';"
            " return Module.FS.analyzePath(p).exists ? Array.from(Module.FS.readFile(p)) : null;"
            " })()")
        return bytes(got) if got is not None else None

    def give(self, path):
        """A file from the disk through "Open a file", as the scripted host's drop."""
        b = self.browser
        root = b.call("DOM.getDocument")["root"]["nodeId"]
        node = b.call("DOM.querySelector", nodeId=root, selector="#file")["nodeId"]
        b.call("DOM.setFileInputFiles", nodeId=node, files=[path])
        name = os.path.basename(path)
        b.wait_for(f"document.getElementById('note').textContent.includes('{name} is in')")
        self.settle()
        shutil.copy(path, self.folder)
        self.script += [f"D {name}", f"R 0 {self.pointer[0]} {self.pointer[1]}"]

    # ---- The scripted host ----

    def scripted(self, script=None):
        """The scripted host's last frame after the input since the load, in the folder."""
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write("\n".join(self.script if script is None else script) + "\n")
        out = f.name + ".rgba"
        subprocess.run([self.scripted_frame, f.name, self.folder, out], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        frame = open(out, "rb").read()
        os.unlink(f.name)
        os.unlink(out)
        return frame

    def assert_canvas_is_scripted(self, what):
        canvas = self.canvas()
        expected = self.scripted()
        row, column = self.browser.evaluate("Module.cellpaint.editCursor")
        differing = []
        for y in range(HEIGHT):
            for x in range(WIDTH):
                # The edit cursor is the host's, over the screen; its text cell is not compared.
                if row > 0 and (y // 16 + 1, x // 8 + 1) == (row, column):
                    continue
                at = 4 * (y * WIDTH + x)
                if canvas[at:at + 4] != expected[at:at + 4]:
                    differing.append((x, y))
        if differing:
            self.browser.screenshot(f"/tmp/cellpaint-web-{what}.png")
            raise AssertionError(f"{what}: {len(differing)} pixels differ from the scripted "
                                 f"host's, the first at {differing[0]}")


# ---- The checks, in order: each goes on from the page the one before left ----

def start_screen(s):
    s.figures["load_to_first_frame_ms"] = round(s.load(), 1)
    s.assert_canvas_is_scripted("start screen")


def stroke_and_fill(s):
    # A line across the grid's corner, then a fill of the corner it closes off.
    s.click(*colour_bar(4))
    s.press(10, 200)
    for x in range(30, 211, 20):
        s.move(x, 210 - x)
    s.release(210, 0)
    s.settle()
    s.figures["press_to_frame_ms"] = round(s.browser.evaluate("Module.cellpaint.pressToFrame"), 1)
    s.assert_canvas_is_scripted("stroke")
    s.press(30, 30, buttons=3)
    time.sleep(0.05)
    s.release(30, 30, buttons=3)
    s.settle()
    s.assert_canvas_is_scripted("fill")
    # Ctrl with a letter reaches the program, not the browser.
    s.ctrl("z")
    s.assert_canvas_is_scripted("fill undone")
    s.ctrl("y")
    s.assert_canvas_is_scripted("fill redone")


def save_file_as(s):
    s.click(*MENU_BAR)
    s.click(*SAVE_FILE_AS)
    s.type("y\r")
    s.type("webpic\r")
    if os.environ.get("SHOTS"):
        s.browser.screenshot(f"{os.environ['SHOTS']}/typed.png")
    s.assert_canvas_is_scripted("save file as")
    saved = s.page_file("webpic.qpx")
    expected = open(os.path.join(s.folder, "webpic.qpx"), "rb").read()
    assert saved == expected, "the page saved other bytes than the scripted host"
    name, downloaded = s.download("download-qpx")
    assert (name, downloaded) == ("webpic.qpx", expected), f"Download .qpx gave {name}"
    s.saved = expected


def reload_and_open(s):
    s.load(reload=True)
    assert s.page_file("webpic.qpx") == s.saved, "the saved file is not there after a reload"
    s.click(*MENU_BAR)
    s.click(*OPEN_FILE)
    s.type("qpx\r")
    s.type("webpic\r")
    s.assert_canvas_is_scripted("open after reload")
    name, downloaded = s.download("download-qpx")
    assert downloaded == s.saved, "the picture opened is not the one saved, byte for byte"


def uploads(s):
    s.click(*MENU_BAR)  # the menu closes: the editing loop opens what is given to the page
    before = s.download("download-qpx")[1]
    folder = tempfile.mkdtemp(prefix="cellpaint-upload-")
    # A size no picture has, then cells: refused with its message, and nothing changes.
    damaged = os.path.join(folder, "broken.qpx")
    with open(damaged, "wb") as f:
        f.write(bytes([0x2C, 0x01]) + bytes(200))
    s.give(damaged)
    s.assert_canvas_is_scripted("damaged upload")
    assert s.download("download-qpx")[1] == before, "the refused file changed the picture"
    # A picture opens as a dropped file does.
    picture = os.path.join(folder, "stripes.qpx")
    with open(picture, "wb") as f:
        f.write(bytes([4, 0]) + b"".join(bytes([k % 16, 0]) for k in range(16)) +
                s.saved[-64:])
    s.give(picture)
    s.assert_canvas_is_scripted("picture upload")
    assert s.download("download-qpx") == ("stripes.qpx", open(picture, "rb").read())
    s.saved = open(picture, "rb").read()
    # The page's own PNG of it (64 pixels a cell) comes back as the same cells, read by the
    # page's PNG reader here and by libpng in the scripted host.
    name, png = s.download("download-png")
    png_path = os.path.join(folder, "stripes-big.png")
    with open(png_path, "wb") as f:
        f.write(png)
    assert (name, png[:8], len(png) > 256 * 128) == ("stripes.png", b"\x89PNG\r\n\x1a\n", True)
    s.give(png_path)
    s.assert_canvas_is_scripted("PNG upload")
    cells = s.download("download-qpx")[1][2:2 + 2 * 16]
    assert cells == s.saved[2:2 + 2 * 16], "the PNG did not bring the same cells back"


def storage_refused(s):
    # The browser refuses to store anything more, as when the page's quota is reached.
    s.browser.evaluate("Module.cellpaint.realSyncfs = Module.IDBFS.syncfs;"
                       " Module.IDBFS.syncfs = (mount, populate, done) =>"
                       " done(new DOMException('full', 'QuotaExceededError'))")
    s.click(*colour_bar(6))
    s.click(1, 1)
    s.click(*MENU_BAR)
    s.click(*SAVE_FILE_AS)
    s.type("y\r")
    s.type("full\r")
    s.browser.evaluate("Module.IDBFS.syncfs = Module.cellpaint.realSyncfs")
    assert s.page_file("full.qpx") is None, "a save the storage refused left its file"
    assert s.page_file("stripes.qpx") == s.saved, "a refused save changed another file"
    assert s.browser.evaluate("Module._cellpaint_unsaved()") == 1, "the refused save counts as done"
    rows = [s.text_row(row) for row in range(26, 31)]
    assert any(r.startswith("Cannot save full.qpx: no space left") for r in rows), rows


def recovery(s):
    s.click(*MENU_BAR)  # the menu closes
    s.click(*colour_bar(9))
    s.click(300, 300)  # a cell painted: the picture has changes no file holds
    # The page hidden, as the browser does when the tab or window goes away.
    s.browser.evaluate("Object.defineProperty(document, 'visibilityState', {value: 'hidden',"
                       " configurable: true}); document.dispatchEvent(new Event('visibilitychange'))")
    kept = s.browser.wait_for("(() => { const f = Module.FS.readdir('/persist/recovery')"
                              ".filter(n => n.startsWith('recovered-')); return f.length ? f : null; })()")
    assert len(kept) == 1, f"kept {kept}"
    picture = s.download("download-qpx")[1]
    kept_bytes = bytes(s.browser.evaluate(f"Array.from(Module.FS.readFile('/persist/recovery/{kept[0]}'))"))
    assert kept_bytes == picture, "the kept picture is not the one on the screen"
    s.browser.evaluate("delete document.visibilityState")
    # The next visit: closing asked first, then the offer brings the picture back.
    s.load(reload=True)
    assert "beforeunload" in s.browser.dialogs, "the page closed with unsaved changes unasked"
    assert s.browser.evaluate("document.getElementById('offer').style.display") == "block"
    s.browser.evaluate("window.cellpaintPageBefore = true;"
                       " document.getElementById('offer-take').click()")
    s.browser.wait_for("!window.cellpaintPageBefore && window.Module && Module.cellpaint &&"
                       " Module.cellpaint.firstFrame > 0")
    s.settle()
    assert s.download("download-qpx")[1] == picture, "the picture brought back differs"
    assert s.browser.evaluate("document.getElementById('offer').style.display") != "block"
    assert "*" in s.browser.evaluate("document.title"), "the picture brought back counts as saved"


def second_tab(s):
    # A second page would store over the first one's files: it does not start.
    note, first_frame = s.browser.other_tab(
        s.server.url(), "[document.getElementById('note').textContent,"
        " window.Module ? Module.cellpaint.firstFrame : -1]")
    assert first_frame == 0 and "open in another tab" in note, (note, first_frame)


def idle_cpu(s):
    s.settle()
    # The tests' readings of the canvas leave megabytes for the page's collector, and the
    # browser does a quarter second of work of its own some 10 s after the last load and
    # download (the page sleeps through it: it is not woken and draws nothing); the idle page is
    # measured after that.
    s.browser.call("HeapProfiler.collectGarbage")
    time.sleep(15)
    counts = "[Module.cellpaint.sleeps, Module.cellpaint.frames]"
    start_counts = s.browser.evaluate(counts)
    start_cpu, start = s.browser.cpu_seconds(), time.monotonic()
    time.sleep(10)
    used = (s.browser.cpu_seconds() - start_cpu) / (time.monotonic() - start)
    s.figures["idle_cpu_percent"] = round(100 * used, 2)
    assert s.browser.evaluate(counts) == start_counts, "the idle program woke or drew"
    assert used < 0.01, f"the idle page used {100 * used:.2f}% of a core"


CHECKS = [start_screen, stroke_and_fill, save_file_as, reload_and_open, uploads,
          storage_refused, recovery, second_tab, idle_cpu]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("scripted_frame")
    parser.add_argument("--figures")
    args = parser.parse_args()
    session = Session(args.build, args.scripted_frame)
    passed = failed = 0
    try:
        for check in CHECKS:
            try:
                check(session)
                passed += 1
                print(f"ok   {check.__name__}", flush=True)
                if os.environ.get("SHOTS"):
                    session.browser.screenshot(f"{os.environ['SHOTS']}/{check.__name__}.png")
            except Exception:
                failed += 1
                print(f"FAIL {check.__name__}", flush=True)
                traceback.print_exc(file=sys.stdout)
                # The checks after it stand on its page.
                break
    finally:
        for message in session.browser.console_messages():
            if message["type"] in ("error", "warning"):
                print("page:", " ".join(str(a.get("value", a.get("description")))
                                        for a in message["args"]))
        session.close()
    skipped = len(CHECKS) - passed - failed
    for name, value in session.figures.items():
        print(f"figure {name} {value}")
    if args.figures:
        with open(args.figures, "w") as f:
            json.dump(session.figures, f, indent=1)
    print(f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
