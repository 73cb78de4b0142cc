#!/usr/bin/env python3
"""Host start-up and memory beside the toolkit's own example browser (MiniBrowser about:blank),
run interleaved on one private display so both see the same machine load.

Figures, side by side with the ratio ours / example browser:
  - exec to the first window mapped (our splash; the example browser's only window);
  - exec to our splash's content painted: the window shows more than its background (the
    page's logo and title, which the window draws itself until the page has painted the same),
    against the example browser's first window mapped, since about:blank has no content to wait
    for;
  - exec to the page taking over: the first change after that picture, when the page's own
    drawing (its glow and progress bar moving) reaches the window, which needs the web engine's
    processes running;
  - resident memory 6 s after start: the UI process alone and summed over its whole process tree
    (network and web processes included);
  - the summed memory again with the workspace open and signed in against the reference service
    (one run, driven through WebDriver), beside the example browser's on about:blank;
  - the UI and summed memory beside the example browser's showing our own workspace page (one
    run), which tells the engine's cost of the page apart from the host's own.
Medians of RUNS runs (QUORIX_BENCH_RUNS, default 5); the load average is printed with them, since
the figures move with it. With QUORIX_BENCH_BEFORE naming another build of the host (an earlier
commit's), that build is run in the same interleaving and its window figures are printed beside.
Prints, never fails."""

import functools
import http.server
import os
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "desktop"))
import harness  # noqa: E402
from harness import HOST_BIN, ROOT, Display, Host, WebDriver  # noqa: E402
from workspace_harness import Service, built_origin_answers, open_workspace_on  # noqa: E402

EXAMPLE_BROWSER = Path("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser")
BENCH_DIR = Path(__file__).resolve().parent
WINDOW_PROBE = BENCH_DIR.parent / "build" / "bench" / "window_probe"
RUNS = int(os.environ.get("QUORIX_BENCH_RUNS", "5"))
SETTLE_SECONDS = 6


def load_average():
    return "load average " + " ".join(f"{value:.1f}" for value in os.getloadavg())


def children_of():
    """Parent pid -> child pids, for every process readable now."""
    tree = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # The command name may hold spaces and parentheses; the fields after it do not.
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        tree.setdefault(int(fields[1]), []).append(int(entry))
    return tree


def rss_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


def tree_rss_mb(pid):
    """Resident memory of `pid` and every descendant (the sandbox launcher included)."""
    tree = children_of()
    total, pending = 0.0, [pid]
    while pending:
        current = pending.pop()
        total += rss_mb(current)
        pending.extend(tree.get(current, []))
    return total


class BeforeHost(Host):
    """The host build named by QUORIX_BENCH_BEFORE, started as the harness starts ours."""

    def __init__(self, display):
        real = harness.HOST_BIN
        harness.HOST_BIN = Path(os.environ["QUORIX_BENCH_BEFORE"])
        try:
            super().__init__(display)
        finally:
            harness.HOST_BIN = real


class ExampleBrowser:
    """MiniBrowser on `page` (about:blank unless told), started the way the harness starts the host."""

    def __init__(self, display, page="about:blank"):
        self.started = time.monotonic()
        self.process = subprocess.Popen([str(EXAMPLE_BROWSER), page], env=display.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=10)


def build_window_probe():
    """The X probe, built from bench/window_probe.c when missing or older."""
    source = BENCH_DIR / "window_probe.c"
    if WINDOW_PROBE.exists() and WINDOW_PROBE.stat().st_mtime >= source.stat().st_mtime:
        return
    WINDOW_PROBE.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["cc", "-O2", "-o", str(WINDOW_PROBE), str(source), "-lX11"], check=True)


def probe(display, program, *args):
    """Runs the probe (which polls every 2 ms) and returns the milliseconds since exec when it saw
    what it waits for (NaN on time-out) and what it printed."""
    seen = subprocess.run([str(WINDOW_PROBE), *args, "60000"], env=display.env, capture_output=True, text=True)
    elapsed = (time.monotonic() - program.started) * 1000
    return (elapsed if seen.returncode == 0 else float("nan")), seen.stdout.strip()


def kill_tree(program):
    # Killing the UI process leaves its helpers to notice on their own; end them too so they do
    # not weigh on the next run.
    tree = children_of()
    pending, found = [program.process.pid], []
    while pending:
        current = pending.pop()
        found.append(current)
        pending.extend(tree.get(current, []))
    program.close()
    for pid in found[1:]:
        try:
            os.kill(pid, 9)
        except OSError:
            pass


def one_run(display, make, painted):
    program = make(display)
    try:
        mapped, window = probe(display, program, "mapped", str(program.process.pid))
        shown = drawn = float("nan")
        if painted and window:
            shown = probe(display, program, "content", window)[0]
            drawn = probe(display, program, "changed", window)[0]
        time.sleep(max(0.0, SETTLE_SECONDS - (time.monotonic() - program.started)))
        return mapped, rss_mb(program.process.pid), tree_rss_mb(program.process.pid), shown, drawn
    finally:
        kill_tree(program)


SEED = """
localStorage.setItem("quorix_token", arguments[0]);
localStorage.setItem("quorix_onboarded", "true");
"""


def workspace_rss_mb():
    """Summed resident memory of the host's process tree with the workspace open and signed in
    against the reference service, SETTLE_SECONDS after the working screen came; None when it
    cannot be measured here. The page is driven through --automation, which gives the main page
    a web process of its own instead of the splash's: the figure is an upper bound."""
    if built_origin_answers():
        return None
    service = Service()
    display = Display()
    driver = None
    try:
        token = service.sign_in("bench-startup@example.com")
        service.call("POST", "/projects", {"name": "Bench"}, token=token)
        driver = WebDriver(display)
        open_workspace_on(driver, service, SEED, token)
        time.sleep(SETTLE_SECONDS)
        hosts = [pid for pid in children_of().get(driver.process.pid, []) if comm(pid) == "quorix"]
        return tree_rss_mb(hosts[0]) if hosts else None
    finally:
        if driver:
            driver.close()
        display.close()
        service.close()


class QuietFiles(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def example_on_our_page_rss_mb():
    """The example browser's UI and summed resident memory SETTLE_SECONDS after it opened our
    workspace page (the built site, served over loopback; signed out, so it goes on to the
    sign-in page): what the engine itself needs for the page our windows show."""
    site = ROOT / "web" / "out"
    if not (site / "workspace" / "index.html").exists():
        return None
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietFiles, directory=str(site)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    display = Display()
    try:
        browser = ExampleBrowser(display, f"http://127.0.0.1:{server.server_address[1]}/workspace/")
        try:
            time.sleep(SETTLE_SECONDS)
            return rss_mb(browser.process.pid), tree_rss_mb(browser.process.pid)
        finally:
            kill_tree(browser)
    finally:
        display.close()
        server.shutdown()


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as name:
            return name.read().strip()
    except OSError:
        return ""


def row(name, ours, theirs, unit):
    ratio = ours / theirs if theirs else float("nan")
    return f"  {name:<34} {ours:8.0f} {unit:<3} {theirs:8.0f} {unit:<3} {ratio:6.2f}x"


def main():
    print(f"host binary: {HOST_BIN.stat().st_size / 1024:.0f} KiB ({HOST_BIN})")
    if not EXAMPLE_BROWSER.exists():
        print(f"example browser missing ({EXAMPLE_BROWSER}); nothing to compare with")
        return
    build_window_probe()
    display = Display()
    ours, theirs, before = [], [], []
    try:
        print(f"{RUNS} runs each, interleaved; {load_average()} at start")
        for index in range(RUNS):
            # Alternate which goes first, so neither always runs on the warmer cache.
            order = [(Host, ours, True), (ExampleBrowser, theirs, False)]
            if os.environ.get("QUORIX_BENCH_BEFORE"):
                order.insert(1, (BeforeHost, before, True))
            if index % 2:
                order.reverse()
            for make, results, painted in order:
                results.append(one_run(display, make, painted))
            earlier = (f"before: mapped {before[-1][0]:.0f} ms, content {before[-1][3]:.0f} ms, "
                       f"page took over {before[-1][4]:.0f} ms; ") if before else ""
            print(f"  run {index + 1}: ours mapped {ours[-1][0]:.0f} ms, content {ours[-1][3]:.0f} ms, "
                  f"page took over {ours[-1][4]:.0f} ms, sum {ours[-1][2]:.0f} MB; {earlier}"
                  f"example mapped {theirs[-1][0]:.0f} ms, sum {theirs[-1][2]:.0f} MB; {load_average()}")
    finally:
        display.close()

    workspace = workspace_rss_mb()
    same_page = example_on_our_page_rss_mb()

    def median(results, column):
        return statistics.median(result[column] for result in results)

    print(f"medians over {RUNS} runs ({load_average()} at end):")
    print(f"  {'':<34} {'QUORIX':>12} {'MiniBrowser':>12} {'ratio':>7}")
    print(row("exec to first window mapped", median(ours, 0), median(theirs, 0), "ms"))
    print(row("exec to splash content painted", median(ours, 3), median(theirs, 0), "ms"))
    print(row("exec to the page taking over", median(ours, 4), median(theirs, 0), "ms"))
    if before:
        print("  the build in QUORIX_BENCH_BEFORE, same runs:")
        print(row("exec to first window mapped", median(before, 0), median(theirs, 0), "ms"))
        print(row("exec to splash content painted", median(before, 3), median(theirs, 0), "ms"))
        print(row("exec to the page taking over", median(before, 4), median(theirs, 0), "ms"))
        print(row(f"UI process RSS at {SETTLE_SECONDS} s", median(before, 1), median(theirs, 1), "MB"))
        print(row(f"all processes RSS at {SETTLE_SECONDS} s", median(before, 2), median(theirs, 2), "MB"))
    print(row(f"UI process RSS at {SETTLE_SECONDS} s", median(ours, 1), median(theirs, 1), "MB"))
    print(row(f"all processes RSS at {SETTLE_SECONDS} s", median(ours, 2), median(theirs, 2), "MB"))
    if workspace is not None:
        print(row("all, workspace open (driven)", workspace, median(theirs, 2), "MB"))
    if same_page is not None:
        print("  the example browser on our workspace page instead of about:blank:")
        print(row(f"UI process RSS at {SETTLE_SECONDS} s", median(ours, 1), same_page[0], "MB"))
        print(row(f"all processes RSS at {SETTLE_SECONDS} s", median(ours, 2), same_page[1], "MB"))
    print("  goals: mapped <= 0.5x, content painted <= 0.5x, summed RSS <= 1.0x, UI process <= the example's UI process")


if __name__ == "__main__":
    main()
