"""Starts what the desktop tests need: a private X display, the real host, and the WebDriver."""

import ctypes
import ctypes.util
import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
HOST_BIN = Path(os.environ.get("QUORIX_HOST_BIN", ROOT / "build" / "host" / "quorix"))


def wait_for(predicate, timeout, interval=0.05):
    """Polls `predicate` until it answers something truthy; answers it, or None after `timeout`."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


class Display:
    """A private Xvfb server; the display number is chosen by Xvfb itself."""

    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            # -noreset: without it the server resets whenever its last client leaves, and a
            # program connecting during the reset fails to open the display.
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number
        self.env = dict(os.environ, DISPLAY=self.name, GDK_BACKEND="x11", NO_AT_BRIDGE="1")
        self.env.pop("WAYLAND_DISPLAY", None)
        # WebKitGTK draws nothing under Xvfb with its GPU paths on.
        self.env.setdefault("WEBKIT_DISABLE_DMABUF_RENDERER", "1")
        self.env.setdefault("WEBKIT_DISABLE_COMPOSITING_MODE", "1")

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)

    def x(self, *args):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True, timeout=10).stdout

    def windows(self, title="QUORIX"):
        """Top-level windows with `title` that are viewable: list of (id, width, height)."""
        found = []
        for line in self.x("xwininfo", "-root", "-children").splitlines():
            match = re.match(r'\s*(0x[0-9a-f]+) "([^"]*)".*?(\d+)x(\d+)\+', line)
            if not match or match.group(2) != title:
                continue
            window = match.group(1)
            info = self.x("xwininfo", "-id", window)
            if "Map State: IsViewable" in info:
                width = int(re.search(r"Width: (\d+)", info).group(1))
                height = int(re.search(r"Height: (\d+)", info).group(1))
                found.append((window, width, height))
        return found

    def property(self, window, name):
        return self.x("xprop", "-id", window, name)

    def pixels(self, window, points):
        """The colours (r, g, b) that `window` shows at `points` ((x, y) pairs) now, read in one
        image from the server; None when the window cannot be read."""
        xlib = _xlib()
        display = xlib.XOpenDisplay(self.name.encode())
        if not display:
            return None
        try:
            width = max(x for x, _ in points) + 1
            height = max(y for _, y in points) + 1
            image = xlib.XGetImage(display, int(window, 0), 0, 0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
            if not image:
                return None
            try:
                return [tuple(xlib.XGetPixel(image, x, y) >> shift & 0xFF for shift in (16, 8, 0)) for x, y in points]
            finally:
                xlib.XDestroyImage(image)
        finally:
            xlib.XCloseDisplay(display)


_XLIB = None


def _xlib():
    """libX11 through ctypes, typed for the few calls Display.pixels makes."""
    global _XLIB
    if _XLIB is None:
        xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xlib.XGetImage.restype = ctypes.c_void_p
        xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                   ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        xlib.XGetPixel.restype = ctypes.c_ulong
        xlib.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        xlib.XDestroyImage.argtypes = [ctypes.c_void_p]
        # Xlib's own handler ends the process on any error, such as reading a window that has
        # just closed; reading it then answers None instead.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        xlib.quorix_ignore_errors = handler_type(lambda display, error: 0)
        xlib.XSetErrorHandler.argtypes = [handler_type]
        xlib.XSetErrorHandler(xlib.quorix_ignore_errors)
        _XLIB = xlib
    return _XLIB


class Host:
    """The real host binary on a display."""

    def __init__(self, display, *args, env=None):
        """`env` adds to the display's environment."""
        self.started = time.monotonic()
        self.profile = tempfile.mkdtemp(prefix="quorix-host-")
        env = dict(display.env, HOME=self.profile, XDG_DATA_HOME=self.profile + "/data",
                   XDG_CACHE_HOME=self.profile + "/cache", XDG_CONFIG_HOME=self.profile + "/config", **(env or {}))
        self.process = subprocess.Popen([str(HOST_BIN), *args], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def since_start(self):
        return time.monotonic() - self.started

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=10)
        if self.process.stderr:
            self.process.stderr.close()
        shutil.rmtree(self.profile, ignore_errors=True)


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


class WebDriver:
    """A WebKitWebDriver session driving the host's main web view through --automation."""

    def __init__(self, display, env=None):
        """`env` adds to the display's environment; the host the driver starts inherits it."""
        self.port = free_port()
        self.process = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=dict(display.env, **(env or {})),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.base = f"http://127.0.0.1:{self.port}"
        if not wait_for(self._ready, 10):
            raise RuntimeError("WebKitWebDriver did not start")
        capabilities = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": str(HOST_BIN), "args": ["--automation"]},
        }}}
        self.session = self._call("POST", "/session", capabilities)["sessionId"]

    def _ready(self):
        try:
            with urllib.request.urlopen(self.base + "/status", timeout=1):
                return True
        except OSError:
            return False

    def _call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as answer:
                return json.loads(answer.read())["value"]
        except urllib.error.HTTPError as error:
            raise RuntimeError(f"webdriver {method} {path}: {error.code} {error.read()[:400]!r}") from None

    def navigate(self, url):
        self._call("POST", f"/session/{self.session}/url", {"url": url})

    def find(self, css):
        """The WebDriver id of the first element matching `css`."""
        found = self._call("POST", f"/session/{self.session}/element", {"using": "css selector", "value": css})
        return next(iter(found.values()))

    def switch_to_frame(self, element=None):
        """Later scripts run in the frame `element`, or in the top page again when None."""
        reference = None if element is None else {"element-6066-11e4-a52e-4f735466cecf": element}
        self._call("POST", f"/session/{self.session}/frame", {"id": reference})

    def click(self, element):
        """A real click on `element`, as a person's."""
        self._call("POST", f"/session/{self.session}/element/{element}/click", {})

    def url(self):
        return self._call("GET", f"/session/{self.session}/url")

    def execute_async(self, script, *args):
        return self._call("POST", f"/session/{self.session}/execute/async", {"script": script, "args": list(args)})

    def execute(self, script, *args):
        return self._call("POST", f"/session/{self.session}/execute/sync", {"script": script, "args": list(args)})

    def close(self):
        try:
            self._call("DELETE", f"/session/{self.session}")
        except (RuntimeError, OSError):
            pass
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def request_close(display, window):
    """Asks a window to close the way a window manager does (WM_DELETE_WINDOW), so the program
    goes through its normal close path instead of losing its window underneath it."""
    import ctypes
    import ctypes.util

    xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 16)]

    dpy = xlib.XOpenDisplay(display.name.encode())
    if not dpy:
        raise RuntimeError("cannot open display " + display.name)
    try:
        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.window = int(window, 16)
        event.message_type = xlib.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = xlib.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.data[1] = 0  # CurrentTime
        xlib.XSendEvent(dpy, event.window, 0, 0, ctypes.byref(event))
        xlib.XFlush(dpy)
    finally:
        xlib.XCloseDisplay(dpy)
