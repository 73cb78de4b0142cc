"""The whole install_update flow in the real host under --automation: a signed installer runs
detached and the host ends; a tampered one closes the windows and restarts the old version.

The host must be a development build (QUORIX_UPDATER_ALLOW_LOOPBACK_HTTP=ON, as `make` builds it):
only those read QUORIX_UPDATER_ENDPOINT and QUORIX_UPDATER_PUBKEY, which point the updater at this
test's server and key.
"""

import base64
import http.server
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import unittest
import uuid
from pathlib import Path

from harness import HOST_BIN, Display, WebDriver, wait_for

# Subscribes to both updater events, forwards each to the test server (the page may vanish at
# any moment once installing starts), then starts the installation without waiting for it.
INSTALL = """
const [beacon, done] = arguments;
const forward = (name) => (payload) => navigator.sendBeacon(beacon, JSON.stringify({ name, payload }));
window.__QUORIX__.listen("updater://progress", forward("updater://progress"));
window.__QUORIX__.listen("updater://status", forward("updater://status"));
window.__QUORIX__.invoke("install_update").then(
  (value) => forward("result")(value),
  (error) => forward("error")(String(error && error.message || error)));
done(true);
"""

CHECK = """
const done = arguments[0];
window.__QUORIX__.checkUpdate().then(
  (value) => done({ ok: true, value }),
  (error) => done({ ok: false, error: String(error && error.message || error) }));
"""


class ReleaseServer(http.server.ThreadingHTTPServer):
    def __init__(self):
        super().__init__(("127.0.0.1", 0), ReleaseHandler)
        self.files = {}
        self.events = []
        self.lock = threading.Lock()

    def url(self, path):
        return f"http://127.0.0.1:{self.server_address[1]}{path}"


class ReleaseHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = self.server.files.get(self.path)
        if body is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        event = json.loads(self.rfile.read(length) or b"null")
        with self.server.lock:
            self.server.events.append(event)
        self.send_response(204)
        self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()

    def log_message(self, *args):
        pass


def tagged_processes(tag):
    """Pids of the host processes started by this test (they carry its tag in their environment)."""
    pids = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            environ = (entry / "environ").read_bytes().split(b"\0")
            exe = os.readlink(entry / "exe")
        except OSError:
            continue
        if f"QUORIX_TEST_TAG={tag}".encode() in environ and os.path.basename(exe) == HOST_BIN.name:
            pids.append(int(entry.name))
    return sorted(pids)


class InstallUpdate(unittest.TestCase):
    def setUp(self):
        if not HOST_BIN.exists():
            self.skipTest(f"no host binary at {HOST_BIN}")
        self.work = Path(tempfile.mkdtemp(prefix="quorix-update-desktop-"))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        subprocess.run(["minisign", "-G", "-W", "-p", str(self.work / "key.pub"), "-s", str(self.work / "key.sec")],
                       check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.server = ReleaseServer()
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.addCleanup(self.server.server_close)
        self.addCleanup(self.server.shutdown)
        self.display = Display()
        self.addCleanup(self.display.close)
        self.tag = uuid.uuid4().hex
        self.addCleanup(self.kill_tagged_hosts)
        self.marker = self.work / "installer-ran"

    def kill_tagged_hosts(self):
        for pid in tagged_processes(self.tag):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def publish(self, installer, signed):
        """Serves `installer` as release 0.9.37 with the signature of `signed`."""
        (self.work / "signed").write_bytes(signed)
        subprocess.run(["minisign", "-S", "-s", str(self.work / "key.sec"), "-m", str(self.work / "signed"),
                        "-x", str(self.work / "signed.minisig"), "-t", "quorix 0.9.37"],
                       check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        signature = base64.b64encode((self.work / "signed.minisig").read_bytes()).decode()
        manifest = {"version": "0.9.37", "notes": "test release", "platforms": {
            "linux-x86_64": {"url": self.server.url("/downloads/quorix-0.9.37.run"), "signature": signature}}}
        self.server.files["/downloads/latest.json"] = json.dumps(manifest).encode()
        self.server.files["/downloads/quorix-0.9.37.run"] = installer

    def installer_script(self):
        return (f'#!/bin/sh\necho "ran for $1" > "{self.marker}.tmp"\nmv "{self.marker}.tmp" "{self.marker}"\n').encode()

    def start_host(self):
        self.display.env = dict(self.display.env, QUORIX_TEST_TAG=self.tag,
                                QUORIX_UPDATER_ENDPOINT=self.server.url("/downloads/latest.json"),
                                QUORIX_UPDATER_PUBKEY=base64.b64encode((self.work / "key.pub").read_bytes()).decode())
        driver = WebDriver(self.display)
        self.addCleanup(driver.close)
        driver.navigate("quorix://localhost/splash.html")
        offer = driver.execute_async(CHECK)
        if offer == {"ok": False, "error": "no update public key is configured"}:
            self.skipTest("the host was built without QUORIX_UPDATER_ALLOW_LOOPBACK_HTTP")
        self.assertEqual(offer, {"ok": True, "value": {"version": "0.9.37", "notes": "test release"}})
        hosts = tagged_processes(self.tag)
        self.assertEqual(len(hosts), 1)
        return driver, hosts[0]

    def events(self):
        with self.server.lock:
            return list(self.server.events)

    def test_a_signed_installer_runs_and_the_host_ends(self):
        script = self.installer_script()
        self.publish(script, script)
        driver, host = self.start_host()
        driver.execute_async(INSTALL, self.server.url("/events"))

        self.assertTrue(wait_for(self.marker.exists, 30), "the installer did not run")
        self.assertEqual(self.marker.read_text().strip(), f"ran for {os.path.realpath(HOST_BIN)}")
        self.assertTrue(wait_for(lambda: not Path(f"/proc/{host}").exists()
                                 or Path(f"/proc/{host}/status").read_text().find("State:\tZ") >= 0, 30),
                        "the host kept running after the installer started")
        self.assertEqual(tagged_processes(self.tag), [], "nothing restarted")
        events = self.events()
        self.assertIn({"name": "updater://status", "payload": "installing"}, events)
        progress = [event["payload"] for event in events if event["name"] == "updater://progress"]
        self.assertEqual(progress[-1:], [100])
        self.assertEqual(progress, sorted(set(progress)))

    def test_a_bad_signature_closes_the_windows_and_restarts_without_installing(self):
        script = self.installer_script()
        self.publish(script + b"# tampered\n", script)
        driver, host = self.start_host()
        self.assertTrue(wait_for(lambda: self.display.windows(), 15), "no window to close")
        driver.execute_async(INSTALL, self.server.url("/events"))

        self.assertTrue(wait_for(lambda: not self.display.windows(), 20), "the windows did not close")
        # The old host stays alive without windows during its wait, then a fresh copy starts.
        restarted = wait_for(lambda: [pid for pid in tagged_processes(self.tag) if pid != host], 30)
        self.assertTrue(restarted, "the host did not restart")
        self.assertTrue(wait_for(lambda: self.display.windows(), 20), "the restarted host shows no window")
        self.assertFalse(self.marker.exists(), "the tampered installer ran")
        self.assertIn({"name": "updater://status", "payload": "installing"}, self.events())


if __name__ == "__main__":
    unittest.main()
