"""A small client of the browser's DevTools protocol: Debian's chromium, headless, driven over a
websocket (python3-websocket), with the page's folder served from this process on 127.0.0.1."""

import base64
import functools
import http.server
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket

CHROMIUM = os.environ.get("CHROMIUM", "/usr/bin/chromium")


class Server:
    """The page's folder over HTTP on 127.0.0.1, on a free port, until stopped."""

    def __init__(self, directory):
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def end_headers(self):
                # Every load reads the build as it is now.
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

        Quiet.extensions_map = {**Quiet.extensions_map, ".wasm": "application/wasm"}
        handler = functools.partial(Quiet, directory=directory)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path="index.html"):
        return f"http://127.0.0.1:{self.port}/{path}"

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Browser:
    """One headless chromium with a fresh profile and one page, ended by close()."""

    def __init__(self, width=1400, height=1100):
        self.profile = tempfile.mkdtemp(prefix="cellpaint-chromium-")
        arguments = [
            CHROMIUM, "--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--no-default-browser-check", "--disable-extensions", "--mute-audio",
            "--autoplay-policy=no-user-gesture-required",
            f"--user-data-dir={self.profile}", f"--window-size={width},{height}",
            "--remote-debugging-port=0", "about:blank",
        ]
        # The sandbox needs a user namespace that root does not get here.
        if os.geteuid() == 0:
            arguments.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 30
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.close()
                raise RuntimeError("chromium did not start")
            time.sleep(0.05)
        port = int(open(port_file).read().split()[0])
        self.port = port
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
        page = next(t for t in targets if t["type"] == "page")
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=60,
                                                  suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.dialogs = []  # the kinds of the dialogs the page opened, each accepted
        self.call("Page.enable")
        self.call("Runtime.enable")
        # Downloads go into the profile, which goes when the browser does.
        self.downloads = os.path.join(self.profile, "downloads")
        self.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=self.downloads)

    def call(self, method, **params):
        self.next_id += 1
        wanted = self.next_id
        self.socket.send(json.dumps({"id": wanted, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("method") == "Page.javascriptDialogOpening":
                # Answered at once (a page closed with unsaved changes asks first); the
                # answer's own reply is read and dropped like any other message.
                self.dialogs.append(message["params"]["type"])
                self.next_id += 1
                self.socket.send(json.dumps({"id": self.next_id,
                                             "method": "Page.handleJavaScriptDialog",
                                             "params": {"accept": True}}))
            if message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page; a promise is awaited."""
        result = self.call("Runtime.evaluate", expression=expression, awaitPromise=True,
                           returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.02)
        raise TimeoutError(expression)

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def console_messages(self):
        return [e["params"] for e in self.events if e.get("method") == "Runtime.consoleAPICalled"]

    def mouse(self, kind, x, y, button="none", buttons=0, modifiers=0):
        self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button,
                  buttons=buttons, clickCount=1 if kind != "mouseMoved" else 0,
                  modifiers=modifiers)

    def key(self, key, code, text="", modifiers=0, key_code=0):
        params = dict(key=key, code=code, modifiers=modifiers, windowsVirtualKeyCode=key_code)
        self.call("Input.dispatchKeyEvent", type="keyDown" if text else "rawKeyDown",
                  text=text, **params)
        self.call("Input.dispatchKeyEvent", type="keyUp", **params)

    def other_tab(self, url, expression, wait=2):
        """The value of an expression in a second tab opened on `url`, `wait` seconds later."""
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}/json/new?{url}",
                                         method="PUT")
        tab = json.load(urllib.request.urlopen(request))
        time.sleep(wait)
        socket = websocket.create_connection(tab["webSocketDebuggerUrl"], timeout=60,
                                             suppress_origin=True)
        try:
            socket.send(json.dumps({"id": 1, "method": "Runtime.evaluate", "params": {
                "expression": expression, "returnByValue": True}}))
            while True:
                message = json.loads(socket.recv())
                if message.get("id") == 1:
                    return message["result"]["result"].get("value")
        finally:
            socket.close()
            urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/close/{tab['id']}")

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def processes(self):
        """The browser's process and every process below it."""
        children = {}
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    fields = open(f"/proc/{entry}/stat").read().rsplit(")", 1)[1].split()
                except OSError:
                    continue
                children.setdefault(int(fields[1]), []).append(int(entry))
        found, todo = [], [self.process.pid]
        while todo:
            pid = todo.pop()
            found.append(pid)
            todo.extend(children.get(pid, []))
        return found

    def cpu_seconds(self):
        """User and system time of the browser's processes so far."""
        ticks = os.sysconf("SC_CLK_TCK")
        total = 0
        for pid in self.processes():
            try:
                fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            total += int(fields[11]) + int(fields[12])
        return total / ticks

    def close(self):
        try:
            self.socket.close()
        except Exception:
            pass
        # The browser's helpers share its process group; they go with it, before its profile.
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(self.process.pid, sig)
            except ProcessLookupError:
                break
            try:
                self.process.wait(5)
                deadline = time.monotonic() + 5
                while time.monotonic() < deadline:
                    os.killpg(self.process.pid, 0)
                    time.sleep(0.05)
            except (subprocess.TimeoutExpired, ProcessLookupError):
                pass
        shutil.rmtree(self.profile, ignore_errors=True)
