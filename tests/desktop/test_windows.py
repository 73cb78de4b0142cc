"""The real host under Xvfb: splash first, the main window at 4.2 s, exit rules, many instances."""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import Display, Host, request_close, wait_for

SPLASH = (460, 480)
MAIN = (1280, 800)
# Splash points outside the page's drawing: bands along the top and the bottom, where the page
# shows its background alone.
BACKGROUND = [(x, y) for y in (1, 40, 80, 430, 478) for x in range(2, 460, 12)]
TOP_CENTRE, BOTTOM_CORNER = (230, 1), (2, 478)
# The middle column, which the page's seed (reddish brown, the first thing its animation shows and
# which stays) falls through and rests on; nothing the host draws there has that much red.
MIDDLE_COLUMN = [(230, y) for y in range(100, 380, 2)]


def sizes(windows):
    return sorted((width, height) for _, width, height in windows)


class WindowLifecycle(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.addCleanup(self.display.close)

    def start_host(self):
        host = Host(self.display)
        self.addCleanup(host.close)
        return host

    def stand_in_engine(self, source):
        """A folder holding a library under the web engine's name, built from C `source`; put on
        LD_LIBRARY_PATH, the host loads it instead of the engine."""
        folder = Path(tempfile.mkdtemp(prefix="quorix-engine-"))
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        (folder / "engine.c").write_text(source)
        subprocess.run(["cc", "-shared", "-fPIC", "-o", str(folder / "libwebkit2gtk-4.1.so.0"), str(folder / "engine.c")],
                       check=True)
        return folder

    def test_splash_alone_then_main_window_replaces_it(self):
        host = self.start_host()
        splash = wait_for(self.display.windows, 10)
        self.assertEqual(sizes(splash), [SPLASH], "only the splash is mapped at first")
        self.assertLess(host.since_start(), 4.0)

        state = self.display.property(splash[0][0], "_NET_WM_STATE")
        self.assertIn("_NET_WM_STATE_ABOVE", state)
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state)
        # Motif hints with the decorations flag set and no decorations: a frameless window.
        self.assertIn("= 0x2, 0x0, 0x0", self.display.property(splash[0][0], "_MOTIF_WM_HINTS"))

        main = wait_for(lambda: [w for w in self.display.windows() if (w[1], w[2]) == MAIN], 15)
        self.assertTrue(main, "the main window appears")
        self.assertGreaterEqual(host.since_start(), 4.0, "the main window waits for the splash delay")
        self.assertEqual(sizes(wait_for(lambda: len(self.display.windows()) == 1 and self.display.windows(), 5)), [MAIN],
                         "the splash is gone once the main window shows")

        request_close(self.display, main[0][0])
        self.assertTrue(wait_for(lambda: host.process.poll() is not None, 10), "closing the main window ends the host")
        self.assertEqual(host.process.returncode, 0)

    def test_without_a_usable_web_engine_the_host_says_so_and_ends(self):
        # The engine is loaded once the splash shows; a library under its name that lacks its
        # functions, found first on the search path, must end the host with the reason, not crash it.
        folder = self.stand_in_engine("int quorix_nothing_here;\n")
        host = Host(self.display, env={"LD_LIBRARY_PATH": str(folder)})
        self.addCleanup(host.close)
        self.assertTrue(wait_for(lambda: host.process.poll() is not None, 15), "the host ends")
        self.assertEqual(host.process.returncode, 1)
        self.assertIn("the web engine lacks", host.process.stderr.read().decode())

    def held_engine(self):
        """A stand-in engine whose loading waits until the test opens the returned gate, so the
        splash shows only what the host drew before loading the engine. It lacks the engine's
        functions: let through, the host ends."""
        gate = Path(tempfile.mkdtemp(prefix="quorix-gate-")) / "gate"
        self.addCleanup(shutil.rmtree, gate.parent, ignore_errors=True)
        os.mkfifo(gate)
        folder = self.stand_in_engine(f"""
#include <fcntl.h>
#include <unistd.h>
__attribute__((constructor)) static void held(void) {{
    char passed;
    int fd = open("{gate}", O_RDONLY);
    if (fd >= 0) {{ read(fd, &passed, 1); close(fd); }}
}}
""")
        return folder, gate

    @staticmethod
    def let_through(gate):
        """Opens the gate once the held load waits at it (opening a pipe with no reader fails)."""
        def opened():
            try:
                return os.open(gate, os.O_WRONLY | os.O_NONBLOCK)
            except OSError:
                return None
        fd = wait_for(opened, 10)
        if fd is not None:
            os.write(fd, b".")
            os.close(fd)
        return fd is not None

    def test_the_splash_opens_with_its_page_background_and_then_shows_the_page(self):
        folder, gate = self.held_engine()
        held = Host(self.display, env={"LD_LIBRARY_PATH": str(folder)})
        self.addCleanup(held.close)
        splash = wait_for(self.display.windows, 10)
        self.assertTrue(splash, "the splash shows while the engine loads")

        def gradient():
            seen = self.display.pixels(splash[0][0], [TOP_CENTRE, BOTTOM_CORNER])
            return seen and seen[0] != seen[1] and seen
        # The page's background lightens towards the top centre; a flat window has no such light.
        self.assertTrue(wait_for(gradient, 10), "the splash opens with its page's background, not a flat colour")
        opening = self.display.pixels(splash[0][0], BACKGROUND)
        self.assertTrue(self.let_through(gate))
        self.assertTrue(wait_for(lambda: held.process.poll() is not None, 15), "the host ends without an engine")

        self.start_host()
        splash = wait_for(self.display.windows, 10)
        self.assertTrue(splash)
        seed = wait_for(lambda: any(r > 100 for r, _, _ in self.display.pixels(splash[0][0], MIDDLE_COLUMN) or []), 20)
        self.assertTrue(seed, "the page's own drawing replaces the opening frame")
        page = self.display.pixels(splash[0][0], BACKGROUND)
        worst = max(abs(a - b) for before, after in zip(opening, page) for a, b in zip(before, after))
        self.assertLessEqual(worst, 2, "the opening frame is the page's background, so the hand-over shows no change")

    def test_closing_the_splash_early_keeps_the_application(self):
        host = self.start_host()
        splash = wait_for(self.display.windows, 10)
        request_close(self.display, splash[0][0])
        # The close is handled once start-up is past its web set-up; until then the splash stays.
        main = wait_for(lambda: sizes(self.display.windows()) == [MAIN], 15)
        self.assertIsNone(host.process.poll())
        self.assertTrue(main, "the main window shows alone after the splash was closed")

    def test_a_second_instance_opens_its_own_windows(self):
        first = self.start_host()
        wait_for(lambda: sizes(self.display.windows()) == [MAIN], 15)
        second = self.start_host()
        both = wait_for(lambda: sizes(self.display.windows()) == [SPLASH, MAIN] and self.display.windows(), 10)
        self.assertTrue(both, "the second copy shows its own splash beside the first main window")
        self.assertIsNone(first.process.poll())
        self.assertTrue(wait_for(lambda: sizes(self.display.windows()) == [MAIN, MAIN], 15))
        self.assertIsNone(second.process.poll())


if __name__ == "__main__":
    unittest.main()
