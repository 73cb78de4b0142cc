"""The windows' pages stay on the application's origin. Web and mail links a person follows open
in the desktop's handler (here a recorder registered as the default for those schemes); a file
dropped on the window, other schemes and addresses a script chose go nowhere."""

import unittest

from harness import Display, WebDriver, wait_for
from workspace_harness import RecorderHome

ADD_LINKS = """
const box = document.createElement("div");
box.style.cssText = "position:fixed;inset:0;z-index:2147483647;background:#fff";
document.documentElement.append(box);
for (const [id, href, target] of arguments[0]) {
  const link = document.createElement("a");
  link.id = id;
  link.href = href;
  if (target) link.target = target;
  link.textContent = id;
  link.style.cssText = "display:block;font-size:40px;padding:8px";
  box.append(link);
}
"""

LOCAL = "quorix://localhost/workspace/"


class Navigation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.home = RecorderHome("quorix-nav-", ("http", "https", "mailto", "file"))
        cls.display = Display()
        cls.driver = WebDriver(cls.display, env=cls.home.env)
        # A navigation the host refuses never finishes loading; the driver gives up on it soon.
        cls.driver._call("POST", f"/session/{cls.driver.session}/timeouts", {"pageLoad": 5000})

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()
        cls.display.close()
        cls.home.remove()

    def opened(self):
        return self.home.opened()

    def test_a_script_or_a_dropped_file_cannot_take_the_window_elsewhere(self):
        for address in ("file:///etc/hostname", "http://127.0.0.1:9/", "data:text/html,elsewhere", "quorix://other/"):
            with self.subTest(address=address):
                self.driver.navigate(LOCAL)
                try:
                    self.driver.navigate(address)
                except RuntimeError as error:
                    self.assertIn("timeout", str(error).lower())
                self.assertEqual(self.driver.url(), LOCAL)
        self.assertEqual(self.opened(), [], "nothing a script chose reached the desktop")

    def test_links_a_person_follows_open_in_the_desktops_handler_and_others_nowhere(self):
        self.driver.navigate(LOCAL)
        self.driver.execute(ADD_LINKS, [
            ["file", "file:///etc/hostname", ""],
            ["custom", "ssh://example.org/", ""],
            ["web", "https://quorix.example/pay?id=1", ""],
            ["mail", "mailto:support@quorix.example", "_blank"],
            ["local", "/login", ""],
        ])
        for link in ("file", "custom", "web", "mail"):
            self.driver.click(self.driver.find("#" + link))
        # The handler's record of the last two shows the clicks before them were decided too.
        expected = ["https://quorix.example/pay?id=1", "mailto:support@quorix.example"]
        self.assertEqual(wait_for(lambda: self.opened() if len(self.opened()) >= 2 else None, 10), expected)
        self.assertEqual(self.driver.url(), LOCAL)
        self.driver.click(self.driver.find("#local"))
        self.assertTrue(wait_for(lambda: self.driver.url() == "quorix://localhost/login", 10), self.driver.url())
        self.assertEqual(self.opened(), expected)


if __name__ == "__main__":
    unittest.main()
