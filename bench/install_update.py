"""Prints the installer's figures: package sizes, installed size, install time, and the update time
from the update prompt's install call to the new version's first window (splash).

Needs the packages of `make test-install` (or `make package` with the development key) in
build/packages and the development build in build/host; prints a note and nothing else otherwise.
"""

import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests/desktop"))

import harness  # noqa: E402
from harness import Display, WebDriver, wait_for  # noqa: E402
from test_install import CHECK, INSTALL, Service, cmake_value, end_processes_under, processes_running  # noqa: E402

RELEASE_BUILD = ROOT / "build/host-release"
DEV_BUILD = ROOT / "build/host"


def installed_size(folder):
    return int(subprocess.run(["du", "-sk", str(folder)], capture_output=True, text=True).stdout.split()[0])


def main():
    try:
        version = cmake_value(RELEASE_BUILD, "QUORIX_VERSION")
        old_version = cmake_value(DEV_BUILD, "QUORIX_VERSION")
    except (OSError, KeyError):
        print("no release build: run `make test-install` first")
        return
    run = ROOT / f"build/packages/quorix-{version}-linux-x86_64.run"
    deb = ROOT / f"build/packages/quorix_{version}_amd64.deb"
    if not run.is_file():
        print(f"no package at {run}: run `make test-install` first")
        return
    work = Path(tempfile.mkdtemp(prefix="quorix-bench-install-"))
    try:
        print(f"package .run: {run.stat().st_size / 1e6:.2f} MB")
        if deb.is_file():
            print(f"package .deb: {deb.stat().st_size / 1e6:.2f} MB")
        times = []
        for i in range(3):
            home = work / f"home-{i}"
            home.mkdir()
            started = time.monotonic()
            subprocess.run([str(run)], env=dict(os.environ, HOME=str(home)), check=True, capture_output=True)
            times.append(time.monotonic() - started)
        print(f"installed size: {installed_size(work / 'home-0/.local/share/quorix' / version) / 1024:.2f} MB")
        print(f"install time: median {statistics.median(times) * 1000:.0f} ms of {len(times)}")

        old_run = work / "old.run"
        subprocess.run(["bash", str(ROOT / "packaging/build_run.sh"), str(DEV_BUILD), old_version, str(old_run)],
                       check=True, capture_output=True)
        home = work / "home-update"
        home.mkdir()
        env = {"HOME": str(home)}
        subprocess.run([str(old_run)], env=dict(os.environ, **env), check=True, capture_output=True)
        releases = work / "releases"
        releases.mkdir()
        service = Service(releases)
        display = Display()
        try:
            subprocess.run(["bash", str(ROOT / "host/tools/dev_release.sh"), "release", version, str(run), str(releases)],
                           env=dict(os.environ, QUORIX_SERVICE_ORIGIN=service.url), check=True, capture_output=True)
            harness.HOST_BIN = home / ".local/share/quorix/current/quorix"
            driver = WebDriver(display, env=dict(env, QUORIX_UPDATER_ENDPOINT=service.url + "/downloads/latest.json"))
            try:
                driver.execute_async(CHECK)
                new_exe = home / ".local/share/quorix" / version / "quorix"
                started = time.monotonic()
                driver.execute_async(INSTALL)
                shown = wait_for(lambda: processes_running(new_exe) and display.windows(), 180, interval=0.02)
                took = time.monotonic() - started
                print(f"update time (install call to the new version's splash): {took * 1000:.0f} ms"
                      if shown else "update time: the new version did not show a window within 180 s")
            finally:
                driver.close()
                end_processes_under(home)
        finally:
            display.close()
            service.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
