#!/usr/bin/env python3
"""Host figures: binary size, exec-to-splash-mapped time, host process RSS 5 s after start.
Targets: splash mapped within 150 ms of exec under Xvfb, RSS under 40 MB. Prints, never fails."""

import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "desktop"))
from harness import HOST_BIN, Display, Host  # noqa: E402


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def main():
    print(f"host binary: {HOST_BIN.stat().st_size / 1024:.0f} KiB ({HOST_BIN})")
    display = Display()
    try:
        mapped = []
        for _ in range(5):
            host = Host(display)
            # xdotool --sync waits inside one process, so the figure is not polling granularity.
            subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^QUORIX$"],
                           env=display.env, capture_output=True, timeout=30)
            mapped.append((time.monotonic() - host.started) * 1000)
            host.close()
        print(f"exec to splash mapped: median {statistics.median(mapped):.0f} ms, "
              f"min {min(mapped):.0f} ms (target < 150 ms)")
        host = Host(display)
        time.sleep(5)
        print(f"host process RSS 5 s after start: {rss_mb(host.process.pid):.1f} MB (target < 40 MB)")
        host.close()
    finally:
        display.close()


if __name__ == "__main__":
    main()
