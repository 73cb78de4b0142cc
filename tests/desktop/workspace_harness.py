"""What the desktop tests of the workspace share: the reference service on a free port, the page
pointed at it, and a recorder registered as the desktop's handler for web (and other) links.

The pages inside the host talk to the service origin fixed when they were built. A test runs its
own service on a free port instead, so it points the page's requests there by wrapping `fetch`
once the page is up; everything else (the host, its web view, the bridge, the system opener, the
service and its CORS answer to the application's origin) is the real thing.
"""

import json
import os
import shutil
import subprocess
import tempfile
import unittest
import urllib.parse
import urllib.request
from pathlib import Path

from harness import ROOT, wait_for

BUILT_ORIGIN = os.environ.get("QUORIX_SERVICE_ORIGIN", "http://127.0.0.1:8787").rstrip("/")

REDIRECT = """
const [from, to] = arguments;
const original = window.fetch.bind(window);
window.fetch = (input, init) =>
  original(typeof input === "string" && input.startsWith(from) ? to + input.slice(from.length) : input, init);
"""

HANDLER = """[Desktop Entry]
Type=Application
Name=Recorder
Exec={script} %u
MimeType={mime}
NoDisplay=true
"""


def built_origin_answers():
    try:
        with urllib.request.urlopen(BUILT_ORIGIN + "/", timeout=2):
            return True
    except OSError:
        return False


def skip_if_built_origin_answers():
    """The tests reach their service only after the page's start-up has failed at the built-in
    address; something answering there would take their place."""
    if built_origin_answers():
        raise unittest.SkipTest("something answers at " + BUILT_ORIGIN + " on this machine")


class Service:
    """The reference service on a free port with a throw-away database; with `releases`, it also
    serves that folder's published releases."""

    def __init__(self, releases=None):
        self.data = tempfile.mkdtemp(prefix="quorix-ws-service-")
        extra = ["--releases", str(releases)] if releases is not None else []
        self.process = subprocess.Popen(
            [str(ROOT / "node_modules/.bin/tsx"), "service/src/main.ts", "--port", "0", "--dev", "--fast", "--quiet",
             "--data", self.data, *extra], cwd=ROOT, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        self.url = next((word for word in line.split() if word.startswith("http")), "").rstrip("/")
        if not self.url:
            self.close()
            raise RuntimeError("the service did not announce its address: " + line)

    def call(self, method, path, body=None, token=None):
        headers = {"Content-Type": "application/json"}
        if token:
            headers["Authorization"] = "Bearer " + token
        data = json.dumps(body if body is not None else {}).encode() if method != "GET" else None
        request = urllib.request.Request(self.url + "/api" + path, data=data, method=method, headers=headers)
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.loads(answer.read() or b"{}")

    def sign_in(self, email):
        self.call("POST", "/auth/code/request", {"email": email, "locale": "ru"})
        with urllib.request.urlopen(f"{self.url}/dev/mailbox?email={urllib.parse.quote(email)}", timeout=10) as answer:
            code = [m for m in json.loads(answer.read()) if m["purpose"] == "login"][-1]["code"]
        return self.call("POST", "/auth/code/verify", {"email": email, "code": code})["access_token"]

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.process.stdout.close()
        shutil.rmtree(self.data, ignore_errors=True)


class RecorderHome:
    """A scratch home whose desktop opens links of `schemes` with a recorder script: what the
    host hands to the system opener lands, one address a line, in `opened()`."""

    def __init__(self, prefix, schemes):
        self.path = Path(tempfile.mkdtemp(prefix=prefix))
        self.opened_file = self.path / "opened.txt"
        script = self.path / "record.sh"
        script.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{self.opened_file}'\n")
        script.chmod(0o755)
        applications = self.path / "data" / "applications"
        applications.mkdir(parents=True)
        mime = "".join(f"x-scheme-handler/{s};" for s in schemes)
        (applications / "recorder.desktop").write_text(HANDLER.format(script=script, mime=mime))
        config = self.path / "config"
        config.mkdir()
        (config / "mimeapps.list").write_text(
            "[Default Applications]\n" + "".join(f"x-scheme-handler/{s}=recorder.desktop\n" for s in schemes))
        self.env = {"HOME": str(self.path), "XDG_DATA_HOME": str(self.path / "data"), "XDG_CONFIG_HOME": str(config)}

    def opened(self):
        return self.opened_file.read_text().splitlines() if self.opened_file.exists() else []

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def open_workspace_on(driver, service, seed, *args):
    """Loads the workspace with `seed` run on its storage first (with `args`), lets its start-up
    stop in the error phase (nothing answers at the built-in address), points the page at
    `service` and retries, and waits for the working screen."""
    local = "quorix://localhost/workspace/"
    driver.navigate(local)
    driver.execute(seed, *args)
    driver.navigate(local)
    phase = "const el = document.querySelector('.splash'); return el && el.getAttribute('data-phase');"
    if not wait_for(lambda: driver.execute(phase) == "error", 30):
        raise RuntimeError("the start-up overlay did not stop in its error phase")
    driver.execute(REDIRECT, BUILT_ORIGIN, service.url)
    driver.click(driver.find(".splash-btn-main"))
    if not wait_for(lambda: driver.execute("return !document.querySelector('.splash') && !!document.querySelector('.ws-main textarea')"), 30):
        raise RuntimeError("the working screen did not come")
