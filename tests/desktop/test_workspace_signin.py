"""The workspace's own sign-in in the real host: with no session the start-up overlay gives way to
the sign-in panel; a device code approved by another signed-in client signs the window in without
a page load, the welcome screen greets once, and the working screen follows. With a session but
no answer from the service the overlay stops in its error phase, and its retry recovers.

The pages inside the host talk to the service origin fixed when they were built. This test runs
its own reference service on a free port instead, so it points the page's requests there by
wrapping `fetch` once the page is up; everything else (the host, its web view, the bridge, the
system opener, the service and its CORS answer to the application's origin) is the real thing.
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

from harness import ROOT, Display, WebDriver, wait_for

BUILT_ORIGIN = os.environ.get("QUORIX_SERVICE_ORIGIN", "http://127.0.0.1:8787").rstrip("/")
LOCAL = "quorix://localhost/workspace/"

HANDLER = """[Desktop Entry]
Type=Application
Name=Recorder
Exec={script} %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
NoDisplay=true
"""

REDIRECT = """
const [from, to] = arguments;
const original = window.fetch.bind(window);
window.fetch = (input, init) =>
  original(typeof input === "string" && input.startsWith(from) ? to + input.slice(from.length) : input, init);
"""

TEXT = "const el = document.querySelector(arguments[0]); return el ? el.textContent : null;"
ATTRIBUTE = "const el = document.querySelector(arguments[0]); return el ? el.getAttribute(arguments[1]) : null;"


def built_origin_answers():
    try:
        with urllib.request.urlopen(BUILT_ORIGIN + "/", timeout=2):
            return True
    except OSError:
        return False


class Service:
    """The reference service on a free port with a throw-away database."""

    def __init__(self):
        self.data = tempfile.mkdtemp(prefix="quorix-ws-service-")
        self.process = subprocess.Popen(
            [str(ROOT / "node_modules/.bin/tsx"), "service/src/main.ts", "--port", "0", "--dev", "--fast", "--quiet",
             "--data", self.data], cwd=ROOT, stdout=subprocess.PIPE, text=True)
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


class WorkspaceSignIn(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.home = Path(tempfile.mkdtemp(prefix="quorix-ws-signin-"))
        cls.opened_file = cls.home / "opened.txt"
        script = cls.home / "record.sh"
        script.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{cls.opened_file}'\n")
        script.chmod(0o755)
        applications = cls.home / "data" / "applications"
        applications.mkdir(parents=True)
        (applications / "recorder.desktop").write_text(HANDLER.format(script=script))
        config = cls.home / "config"
        config.mkdir()
        (config / "mimeapps.list").write_text(
            "[Default Applications]\n" + "".join(f"x-scheme-handler/{s}=recorder.desktop\n" for s in ("http", "https")))
        cls.service = Service()
        cls.display = Display()
        cls.driver = WebDriver(cls.display, env={
            "HOME": str(cls.home), "XDG_DATA_HOME": str(cls.home / "data"), "XDG_CONFIG_HOME": str(config)})

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()
        cls.display.close()
        cls.service.close()
        shutil.rmtree(cls.home, ignore_errors=True)

    def opened(self):
        return self.opened_file.read_text().splitlines() if self.opened_file.exists() else []

    def text(self, css):
        return self.driver.execute(TEXT, css)

    def shown(self, css, timeout=20):
        return wait_for(lambda: self.driver.execute("return !!document.querySelector(arguments[0])", css), timeout)

    def gone(self, css, timeout=20):
        return wait_for(lambda: self.driver.execute("return !document.querySelector(arguments[0])", css), timeout)

    def click(self, css):
        self.driver.click(self.driver.find(css))

    def redirect_to_service(self):
        self.driver.execute(REDIRECT, BUILT_ORIGIN, self.service.url)

    def test_1_device_sign_in_greets_once_without_a_page_load(self):
        self.driver.navigate(LOCAL)
        self.driver.execute("localStorage.clear()")
        self.driver.navigate(LOCAL)
        # No session: no question to the service, the overlay fades out over the sign-in panel.
        self.assertTrue(self.shown(".ws-signin-card"))
        self.assertTrue(self.gone(".splash"), "the overlay went away")
        self.redirect_to_service()
        self.driver.execute("window.__samePage = true")

        # Dismissed and brought back, the panel starts a new device grant, now from this service.
        self.click(".ws-signin-cancel")
        self.assertTrue(self.shown(".ws-signin-card .btn-primary"))
        self.click(".ws-signin-card .btn-primary")
        self.assertTrue(wait_for(lambda: (self.text(".ws-device-code") or "").strip(), 20))
        user_code = self.text(".ws-device-code").strip()

        self.click(".ws-signin-device .btn-primary")
        verify_url = f"{self.service.url}/auth/device?uc={urllib.parse.quote(user_code)}"
        self.assertEqual(wait_for(lambda: self.opened() or None, 10), [verify_url])

        token = self.service.sign_in("desktop-signin@example.com")
        self.service.call("POST", f"/auth/device/{urllib.parse.quote(user_code)}/approve?decision=authorize", token=token)
        # The poll comes at most every 5 s; the welcome screen follows on the same page.
        self.assertTrue(self.shown(".welcome-start", timeout=30))
        self.assertTrue(self.driver.execute("return window.__samePage === true"), "signed in without a page load")
        self.click(".welcome-start")
        self.assertTrue(self.gone(".welcome"))
        self.assertTrue(self.shown(".ws-header"))
        self.assertEqual(self.driver.execute("return localStorage.getItem('quorix_onboarded')"), "true")
        self.assertTrue(self.driver.execute("return !!localStorage.getItem('quorix_token')"))

    def test_2_overlay_stops_in_its_error_phase_and_a_retry_recovers(self):
        if not self.driver.execute("return !!localStorage.getItem('quorix_token')"):
            self.skipTest("needs the session of the sign-in test before it")
        if built_origin_answers():
            self.skipTest("something answers at " + BUILT_ORIGIN + " on this machine")
        # A new start with the session but the service out of reach (the built-in address has no
        # service here): the overlay stops in its error phase; a retry that reaches it recovers.
        self.driver.navigate(LOCAL)
        self.assertTrue(wait_for(lambda: self.driver.execute(ATTRIBUTE, ".splash", "data-phase") == "error", 20))
        before = len(self.opened())
        self.click(".splash-btn:not(.splash-btn-main)")
        self.assertEqual(wait_for(lambda: self.opened()[before:] or None, 10), [BUILT_ORIGIN])
        self.redirect_to_service()
        self.click(".splash-btn-main")
        self.assertTrue(self.gone(".splash"))
        self.assertTrue(self.shown(".ws-sidebar"))
        self.assertEqual(self.driver.execute("return document.querySelectorAll('.welcome').length"), 0, "greeted once")


if __name__ == "__main__":
    unittest.main()
