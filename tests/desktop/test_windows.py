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
# The splash's picture: its logo's box, and its title row below it.
LOGO = [(x, y) for y in range(104, 324) for x in range(120, 340)]
TITLE = [(x, y) for y in range(325, 368) for x in range(120, 340)]
# Around the progress bar, whose moving part only the page draws: the host draws its resting track.
BAR = [(x, y) for y in range(368, 380) for x in range(150, 310)]


def drawn(colour):
    """A pixel of the picture's shapes rather than of its dark background."""
    return max(colour) > 90


def moving_bar(colours):
    """The bar's moving part (green to cyan) shows."""
    return any(g > 120 and r < 120 for r, g, _ in colours)


def seams(before, after):
    """The share of the shapes in `before` that `after` shows otherwise (by more than anti-aliasing
    differs between two renderers), and the share of pixels drawn in `after` where `before` had
    background, both against the shapes of `before`. Shapes cover the glow the page lights up
    behind them; its light alone never reaches the brightness of a shape."""
    shapes = [(a, b) for a, b in zip(before, after) if drawn(a)]
    changed = sum(1 for a, b in shapes if max(abs(x - y) for x, y in zip(a, b)) > 48)
    added = sum(1 for a, b in zip(before, after) if not drawn(a) and max(b) > 130)
    return changed / max(len(shapes), 1), added / max(len(shapes), 1)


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

    def test_the_splash_opens_with_its_page_picture_and_hands_over_to_the_page_without_a_seam(self):
        folder, gate = self.held_engine()
        held = Host(self.display, env={"LD_LIBRARY_PATH": str(folder)})
        self.addCleanup(held.close)
        splash = wait_for(self.display.windows, 10)
        self.assertTrue(splash, "the splash shows while the engine loads")

        def painted():
            seen = self.display.pixels(splash[0][0], [TOP_CENTRE, BOTTOM_CORNER] + BACKGROUND + LOGO + TITLE + BAR)
            # The page's background lightens towards the top centre; a window not drawn yet, or
            # drawn in a flat colour, has no such light.
            return seen[2:] if seen and seen[0] != seen[1] else None
        # The host waits in the engine's loading: whatever the window shows, it drew before.
        opening = wait_for(painted, 10)
        self.assertTrue(opening, "the splash opens with its page's background, not a flat colour")
        background, logo = opening[:len(BACKGROUND)], opening[len(BACKGROUND):len(BACKGROUND) + len(LOGO)]
        title, bar = opening[len(BACKGROUND) + len(LOGO):-len(BAR)], opening[-len(BAR):]
        self.assertGreater(sum(map(drawn, logo)), 1000, "the logo is there from the first frame")
        self.assertGreater(sum(map(drawn, title)), 400, "the title is there from the first frame")
        self.assertFalse(moving_bar(bar), "only the page moves the bar")
        self.assertTrue(self.let_through(gate))
        self.assertTrue(wait_for(lambda: held.process.poll() is not None, 15), "the host ends without an engine")

        def page_moving_its_bar(window):
            seen = self.display.pixels(window, BACKGROUND + LOGO + TITLE + BAR)
            if seen is None:
                return "closed"
            return seen if moving_bar(seen[-len(BAR):]) else None
        # The bar's moving part shows only once the window's own drawing is gone from over the page.
        # On a busy machine the page may start only after the splash's time is up and the splash
        # has closed; another start gets another chance.
        page = None
        for _ in range(3):
            host = Host(self.display)
            splash = wait_for(self.display.windows, 10)
            self.assertTrue(splash)
            seen = wait_for(lambda: page_moving_its_bar(splash[0][0]), 20)
            host.close()
            if seen and seen != "closed":
                page = seen
                break
        self.assertTrue(page, "the page takes over and moves its bar")
        worst = max(abs(a - b) for before, after in zip(background, page) for a, b in zip(before, after))
        self.assertLessEqual(worst, 2, "the page's background is the one the window drew")
        logo_changed, logo_added = seams(logo, page[len(BACKGROUND):len(BACKGROUND) + len(LOGO)])
        self.assertLess(logo_changed, 0.02, "the page's logo lies where the window drew it")
        self.assertLess(logo_added, 0.02, "the page's logo has nothing the window left out")
        # Two text renderers differ more at the edges of letters than two drawings of one shape;
        # a title one pixel off changes more than a quarter of it.
        title_changed, title_added = seams(title, page[len(BACKGROUND) + len(LOGO):-len(BAR)])
        self.assertLess(title_changed, 0.15, "the page's title lies where the window drew it")
        self.assertLess(title_added, 0.05, "the page's title has nothing the window left out")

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
