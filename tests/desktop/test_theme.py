"""The workspace's light and dark looks in the real host, as a person switches them: the theme
button in the header answers a real pointer click both ways, and with the look left to the system
the window follows the desktop's light/dark setting. The application stays alive throughout and
the new look is what the window shows on screen, not only what the page says.

The desktop's setting comes from a settings daemon on the test's own display (xsettingsd, the
XSETTINGS protocol the toolkit listens to), switched between a light and a dark theme name.
"""

import shutil
import signal
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import Display, WebDriver, wait_for
from workspace_harness import Service, open_workspace_on, skip_if_built_origin_answers

SEED = """
const [token, projectId, theme] = arguments;
localStorage.setItem("quorix_token", token);
localStorage.setItem("quorix_project_id", projectId);
localStorage.setItem("quorix_onboarded", "true");
localStorage.setItem("quorix_locale", "en");
if (theme) localStorage.setItem("quorix_theme", theme); else localStorage.removeItem("quorix_theme");
"""

# The theme button's centre, and a point of the header's own background with the colour the page
# paints it, all in the page's pixels.
GEOMETRY = """
const header = document.querySelector(".ws-header");
const button = [...header.querySelectorAll("button")].find((b) => b.querySelector(".lucide-sun, .lucide-moon"));
if (!button) return null;
const box = button.getBoundingClientRect();
const area = header.getBoundingClientRect();
const colour = getComputedStyle(header).backgroundColor.match(/\\d+/g).slice(0, 3).map(Number);
return {
  button: [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)],
  icon: button.querySelector(".lucide-sun") ? "sun" : "moon",
  background: [Math.round(area.left + 4), Math.round(area.top + 3)],
  colour,
  ratio: window.devicePixelRatio,
};
"""

THEME = "return document.documentElement.getAttribute('data-theme')"

LIGHT_THEME = 'Net/ThemeName "Adwaita"\n'
DARK_THEME = 'Net/ThemeName "Adwaita-dark"\n'


class SystemSettings:
    """An XSETTINGS daemon on `display` whose theme name the test switches."""

    def __init__(self, display):
        self.folder = Path(tempfile.mkdtemp(prefix="quorix-xsettings-"))
        self.file = self.folder / "xsettingsd.conf"
        self.file.write_text(LIGHT_THEME)
        self.log = self.folder / "xsettingsd.log"
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(["xsettingsd", "-c", str(self.file)], env=display.env,
                                            stdout=subprocess.DEVNULL, stderr=log)
        # It says so once it holds the display's settings selection.
        if not wait_for(lambda: "Took ownership" in self.log.read_text(), 10):
            self.close()
            raise RuntimeError("the settings daemon did not take the display's settings")

    def set_dark(self, dark):
        self.file.write_text(DARK_THEME if dark else LIGHT_THEME)
        # The daemon reads its file again on a hang-up and tells every client.
        self.process.send_signal(signal.SIGHUP)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        shutil.rmtree(self.folder, ignore_errors=True)


@unittest.skipUnless(shutil.which("xsettingsd"), "xsettingsd is not installed")
class ThemeSwitch(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        skip_if_built_origin_answers()
        # Each part is stopped even when a later one fails to start.
        cls.service = Service()
        cls.addClassCleanup(cls.service.close)
        cls.token = cls.service.sign_in("desktop-theme@example.com")
        cls.project = cls.service.call("POST", "/projects", {"name": "Looks"}, token=cls.token)["project_id"]
        cls.display = Display()
        cls.addClassCleanup(cls.display.close)
        cls.settings = SystemSettings(cls.display)
        cls.addClassCleanup(cls.settings.close)
        cls.driver = WebDriver(cls.display)
        cls.addClassCleanup(cls.driver.close)

    def main_window(self):
        """(id, x, y) of the host's main window on the screen."""
        windows = self.display.windows()
        self.assertEqual(len(windows), 1, "the host's window is on screen")
        window = windows[0][0]
        geometry = dict(line.split("=", 1) for line in self.display.x("xdotool", "getwindowgeometry", "--shell", window).split())
        return window, int(geometry["X"]), int(geometry["Y"])

    def host_alive(self):
        try:
            return bool(self.display.windows()) and self.driver.execute("return 1") == 1
        except (RuntimeError, OSError):
            # The driver answers an error once the application it drove has gone.
            return False

    def shows(self, dark):
        """True once the page says `dark` and the window shows the header in the page's colour."""
        if self.driver.execute(THEME) != ("dark" if dark else "light"):
            return False
        geometry = self.driver.execute(GEOMETRY)
        window, _, _ = self.main_window()
        point = [round(v * geometry["ratio"]) for v in geometry["background"]]
        shown = self.display.pixels(window, [tuple(point)])
        if not shown:
            return False
        # The page's colour on screen, within rounding; and plainly dark or light.
        close = all(abs(a - b) <= 3 for a, b in zip(shown[0], geometry["colour"]))
        return close and (sum(shown[0]) < 3 * 100) == dark

    def click_theme_button(self):
        geometry = self.driver.execute(GEOMETRY)
        self.assertTrue(geometry, "the theme button is in the header")
        window, left, top = self.main_window()
        x = left + round(geometry["button"][0] * geometry["ratio"])
        y = top + round(geometry["button"][1] * geometry["ratio"])
        # Without --sync, which waits for a motion that never comes when the pointer is there already.
        self.display.x("xdotool", "mousemove", str(x), str(y))
        self.assertTrue(wait_for(lambda: self.display.x("xdotool", "getmouselocation").startswith(f"x:{x} y:{y} "), 10))
        self.display.x("xdotool", "click", "1")

    def test_1_the_theme_button_switches_both_ways_by_a_real_click(self):
        open_workspace_on(self.driver, self.service, SEED, self.token, self.project, None)
        self.assertTrue(wait_for(lambda: self.shows(dark=True), 20), "the workspace opens in its dark look")
        self.assertEqual(self.driver.execute(GEOMETRY)["icon"], "sun")

        self.click_theme_button()
        self.assertTrue(wait_for(lambda: self.host_alive() and self.shows(dark=False), 20), "light after one click")
        self.assertEqual(self.driver.execute(GEOMETRY)["icon"], "moon")

        self.click_theme_button()
        self.assertTrue(wait_for(lambda: self.host_alive() and self.shows(dark=True), 20), "dark again after another")
        self.assertTrue(self.host_alive())

    def test_2_left_to_the_system_the_look_follows_the_desktop(self):
        self.settings.set_dark(False)
        open_workspace_on(self.driver, self.service, SEED, self.token, self.project, "system")
        self.assertTrue(wait_for(lambda: self.shows(dark=False), 20), "light on a light desktop")

        self.settings.set_dark(True)
        self.assertTrue(wait_for(lambda: self.host_alive() and self.shows(dark=True), 20), "dark once the desktop is")

        self.settings.set_dark(False)
        self.assertTrue(wait_for(lambda: self.host_alive() and self.shows(dark=False), 20), "light again")
        self.assertTrue(self.host_alive())


if __name__ == "__main__":
    unittest.main()
