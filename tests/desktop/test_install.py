"""The one-user installer, the update of an installed copy through the real update flow, and the
release binary. Run by `make test-install`, which builds the release (version N+1, signed with the
development key) and its packages first; the installed version N is the development build
(build/host), the only kind that may fetch from the loopback reference service.
"""

import hashlib
import http.server
import os
import shutil
import subprocess
import tempfile
import threading
import unittest
from pathlib import Path

import harness
from harness import ROOT, Display, WebDriver, wait_for
from workspace_harness import Service

RELEASE_BUILD = os.environ.get("QUORIX_RELEASE_BUILD")
PACKAGE_DIR = os.environ.get("QUORIX_PACKAGE_DIR")
DEV_BUILD = ROOT / "build" / "host"

CHECK = """
const done = arguments[0];
window.__QUORIX__.checkUpdate().then(
  (value) => done({ ok: true, value }),
  (error) => done({ ok: false, error: String(error && error.message || error) }));
"""
INSTALL = """
const done = arguments[0];
window.__QUORIX__.invoke("install_update").catch(() => {});
done(true);
"""


def cmake_value(build, name):
    for line in (Path(build) / "CMakeCache.txt").read_text().splitlines():
        if line.startswith(name + ":"):
            return line.split("=", 1)[1]
    raise KeyError(name)


def tree(root):
    """Every path under `root` with its content hash (links by target), to compare snapshots."""
    found = {}
    for path in sorted(Path(root).rglob("*")):
        if path.is_symlink():
            found[str(path)] = "-> " + os.readlink(path)
        elif path.is_file():
            found[str(path)] = hashlib.sha256(path.read_bytes()).hexdigest()
        else:
            found[str(path)] = "dir"
    return found


def processes_running(executable):
    """Pids whose executable is `executable` (the installed copies this test started)."""
    pids = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                if os.readlink(entry / "exe") == str(executable):
                    pids.append(int(entry.name))
            except OSError:
                pass
    return pids


def end_processes_under(folder):
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                if os.readlink(entry / "exe").startswith(str(folder) + "/"):
                    os.kill(int(entry.name), 9)
            except OSError:
                pass


class Recorder(http.server.ThreadingHTTPServer):
    """Answers every request with a manifest offering 9.9.9 and remembers the paths asked for."""

    def __init__(self):
        super().__init__(("127.0.0.1", 0), RecorderHandler)
        self.paths = []


class RecorderHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.server.paths.append(self.path)
        body = b'{"version":"9.9.9","pub_date":"2026-12-13T09:00:00Z","platforms":{}}'
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


@unittest.skipUnless(RELEASE_BUILD and PACKAGE_DIR, "run by `make test-install`, which builds the release first")
class InstallAndUpdate(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="quorix-install-"))
        cls.next_version = cmake_value(RELEASE_BUILD, "QUORIX_VERSION")
        cls.old_version = cmake_value(DEV_BUILD, "QUORIX_VERSION")
        cls.release_run = Path(PACKAGE_DIR) / f"quorix-{cls.next_version}-linux-x86_64.run"
        cls.release_deb = Path(PACKAGE_DIR) / f"quorix_{cls.next_version}_amd64.deb"
        # Version N: the development build, packaged the same way the release is.
        cls.old_run = cls.work / f"quorix-{cls.old_version}-linux-x86_64.run"
        subprocess.run(["bash", str(ROOT / "packaging/build_run.sh"), str(DEV_BUILD), cls.old_version, str(cls.old_run)],
                       check=True, capture_output=True, timeout=120)
        cls.display = Display()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.home = Path(tempfile.mkdtemp(prefix="home-", dir=self.work))
        self.env = dict(self.display.env, HOME=str(self.home))
        for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            self.env.pop(name, None)
        self.root = self.home / ".local/share/quorix"
        self.addCleanup(end_processes_under, self.home)

    def run_installer(self, package, *args):
        return subprocess.run([str(package), *args], env=self.env, capture_output=True, text=True, timeout=120)

    def publish(self, releases, version, package, origin):
        subprocess.run(["bash", str(ROOT / "host/tools/dev_release.sh"), "release", version, str(package), str(releases)],
                       env=dict(os.environ, QUORIX_SERVICE_ORIGIN=origin), check=True, capture_output=True, timeout=60)

    def driver_on_installed(self, service):
        harness.HOST_BIN = self.root / "current" / "quorix"
        driver = WebDriver(self.display, env={
            "HOME": str(self.home), "QUORIX_UPDATER_ENDPOINT": service.url + "/downloads/latest.json"})
        self.addCleanup(driver.close)
        return driver

    def test_install_start_and_uninstall_leave_nothing(self):
        before = tree(self.home)
        result = self.run_installer(self.release_run)
        self.assertEqual(result.returncode, 0, result.stderr)
        current = self.root / "current"
        self.assertEqual(os.readlink(current), self.next_version)
        data = self.home / ".local/share"
        for path in ("applications/quorix.desktop", "metainfo/ru.quorix.desktop.metainfo.xml",
                     "icons/hicolor/scalable/apps/quorix.svg", "icons/hicolor/32x32/apps/quorix.png",
                     "icons/hicolor/256x256/apps/quorix.png", "icons/hicolor/512x512/apps/quorix.png"):
            self.assertTrue((data / path).is_file(), path)
        checks = [["desktop-file-validate", str(data / "applications/quorix.desktop")],
                  ["appstreamcli", "validate", "--no-net", str(data / "metainfo/ru.quorix.desktop.metainfo.xml")]]
        for check in checks:
            done = subprocess.run(check, capture_output=True, text=True, timeout=60)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

        # The launcher starts the installed copy: splash first, then the main window.
        launcher = subprocess.Popen([str(self.home / ".local/bin/quorix")], env=self.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.assertTrue(wait_for(lambda: self.display.windows(), 90), "no QUORIX window appeared")
            def only_main():
                windows = self.display.windows()
                return len(windows) == 1 and windows[0][1] > 800
            self.assertTrue(wait_for(only_main, 60),
                            f"the main window did not replace the splash: {self.display.windows()}")
            self.assertTrue(processes_running(self.root / self.next_version / "quorix"))
        finally:
            launcher.kill()
            launcher.wait(timeout=10)
            end_processes_under(self.root)

        result = self.run_installer(self.release_run, "--uninstall")
        self.assertEqual(result.returncode, 0, result.stderr)
        # The user's own data (the web view's storage, caches) stays, as with any uninstaller.
        kept = [str(self.home / name) for name in (".cache", ".config", ".local/state", ".local/share/ru.quorix.desktop")]
        after = {path: kind for path, kind in tree(self.home).items()
                 if not any(path == k or path.startswith(k + "/") or k.startswith(path + "/") for k in kept)}
        self.assertEqual(after, before)

    def install_old_and_publish_next(self):
        """Installs version N and publishes N+1 on a reference service of its own."""
        self.assertEqual(self.run_installer(self.old_run).returncode, 0)
        releases = self.work / f"releases-{self.home.name}"
        releases.mkdir()
        service = Service(releases)
        self.addCleanup(service.close)
        self.publish(releases, self.next_version, self.release_run, service.url)
        return releases, service

    def test_update_from_n_to_n_plus_one_keeps_the_old_version(self):
        releases, service = self.install_old_and_publish_next()

        driver = self.driver_on_installed(service)
        offered = driver.execute_async(CHECK)
        self.assertTrue(offered["ok"], offered)
        self.assertEqual(offered["value"]["version"], self.next_version)
        driver.execute_async(INSTALL)

        new_exe = self.root / self.next_version / "quorix"
        self.assertTrue(wait_for(lambda: processes_running(new_exe), 120), "the new version did not start")
        self.assertEqual(os.readlink(self.root / "current"), self.next_version)
        self.assertTrue((self.root / self.old_version / "quorix").is_file(), "the previous version was not kept")
        self.assertTrue(wait_for(lambda: self.display.windows(), 60), "the new version shows no window")

    def test_a_tampered_package_is_refused_and_nothing_changes(self):
        releases, service = self.install_old_and_publish_next()
        # One byte changed after signing: the signature in latest.json no longer matches.
        published = releases / self.release_run.name
        content = bytearray(published.read_bytes())
        content[len(content) // 2] ^= 1
        published.write_bytes(bytes(content))
        installed = tree(self.home / ".local")

        driver = self.driver_on_installed(service)
        old_exe = self.root / self.old_version / "quorix"
        self.assertTrue(wait_for(lambda: self.display.windows(), 30), "the installed copy shows no window")
        first = set(processes_running(old_exe))
        driver.execute_async(INSTALL)
        # A refused update closes the windows and starts the old version again, on its own.
        self.assertTrue(wait_for(lambda: not self.display.windows(), 60), "the windows did not close")
        self.assertTrue(wait_for(lambda: set(processes_running(old_exe)) - first, 60), "the old version did not start again")
        self.assertTrue(wait_for(lambda: self.display.windows(), 60), "the restarted copy shows no window")
        self.assertFalse((self.root / self.next_version).exists())
        self.assertEqual(tree(self.home / ".local"), installed)

    def test_one_previous_version_is_kept_for_rollback(self):
        # Three installs in a row: the newest is current, the one before stays, the oldest goes.
        versions = ["7.0.1", "7.0.2", "7.0.3"]
        for version in versions:
            package = self.work / f"quorix-{version}-linux-x86_64.run"
            if not package.exists():
                subprocess.run(["bash", str(ROOT / "packaging/build_run.sh"), str(DEV_BUILD), version, str(package)],
                               check=True, capture_output=True, timeout=120)
            result = self.run_installer(package)
            self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.readlink(self.root / "current"), "7.0.3")
        self.assertEqual(sorted(p.name for p in self.root.iterdir()), ["7.0.2", "7.0.3", "current"])
        launcher = (self.home / ".local/bin/quorix").read_text()
        self.assertIn(str(self.root / "current" / "quorix"), launcher)

    def test_deb_is_lintian_clean_of_errors(self):
        done = subprocess.run(["lintian", "--no-tag-display-limit", str(self.release_deb)],
                              capture_output=True, text=True, timeout=300)
        errors = [line for line in done.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], done.stdout)


@unittest.skipUnless(RELEASE_BUILD, "run by `make test-install`, which builds the release first")
class ReleaseBinary(unittest.TestCase):
    def test_release_ignores_the_development_variables(self):
        recorder = Recorder()
        thread = threading.Thread(target=recorder.serve_forever, daemon=True)
        thread.start()
        self.addCleanup(recorder.server_close)
        self.addCleanup(recorder.shutdown)
        endpoint = f"http://127.0.0.1:{recorder.server_address[1]}/downloads/latest.json"
        foreign_key = (ROOT / "build/dev-signing/dev.pub").read_bytes()
        import base64
        display = Display()
        self.addCleanup(display.close)
        answers = {}
        # The development build is the control: the same variables do reach it.
        for name, build in (("development", DEV_BUILD), ("release", Path(RELEASE_BUILD))):
            harness.HOST_BIN = build / "quorix"
            driver = WebDriver(display, env={"QUORIX_UPDATER_ENDPOINT": endpoint,
                                             "QUORIX_UPDATER_PUBKEY": base64.b64encode(foreign_key).decode()})
            try:
                answers[name] = (driver.execute_async(CHECK), len(recorder.paths))
            finally:
                driver.close()
        self.assertEqual(answers["development"][1], 1, answers)
        self.assertEqual(answers["release"][1], 1, f"the release build asked the variable's address: {answers}")
        self.assertNotEqual((answers["release"][0].get("value") or {}).get("version"), "9.9.9")

    def test_a_release_without_a_key_refuses_to_configure(self):
        with tempfile.TemporaryDirectory() as build:
            done = subprocess.run(["cmake", "-S", str(ROOT / "host"), "-B", build, "-DQUORIX_RELEASE=ON"],
                                  capture_output=True, text=True, timeout=120)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("needs the update public key", done.stderr)


if __name__ == "__main__":
    unittest.main()
