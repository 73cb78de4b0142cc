"""The page bridge, driven through --automation: local pages reach the host, others do not."""

import unittest

from harness import Display, WebDriver

INVOKE = """
const [command, args, done] = arguments;
window.__QUORIX__.invoke(command, args).then(
  (value) => done({ ok: true, value }),
  (error) => done({ ok: false, error: String(error && error.message || error) }));
"""

# A forged message straight to the channel, as a foreign page could send it. WebKit settles a
# message the host leaves unhandled with `undefined`; what matters is that no command ran.
FORGE = """
const done = arguments[0];
const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorix;
if (!channel) { done("no channel"); return; }
const message = JSON.stringify({ secret: "guess", command: "app_version", args: {} });
const timer = setTimeout(() => done("no answer"), 1500);
channel.postMessage(message).then(
  (value) => { clearTimeout(timer); done(value === undefined ? "no answer" : "answered " + value); },
  () => { clearTimeout(timer); done("no answer"); });
"""


# A frame of another origin inside a local page: a sandboxed document has an opaque origin of its
# own. (A whole page of another origin cannot be shown at all: the window stays on the local
# origin, see test_navigation.py.)
ADD_FOREIGN_FRAME = """
const frame = document.createElement("iframe");
frame.id = "foreign";
frame.setAttribute("sandbox", "allow-scripts");
frame.srcdoc = "<!doctype html><title>elsewhere</title><p>not a local page</p>";
frame.onload = () => arguments[0](true);
document.documentElement.append(frame);
"""


class PageBridge(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.driver = WebDriver(cls.display)

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()
        cls.display.close()

    def invoke(self, command, args=None):
        return self.driver.execute_async(INVOKE, command, args or {})

    def test_local_page_is_served_from_the_table_and_reaches_the_host(self):
        self.driver.navigate("quorix://localhost/workspace")
        self.assertEqual(self.driver.url(), "quorix://localhost/workspace")
        self.assertEqual(self.driver.execute("return document.title"), "QUORIX — AI Engineering Workspace")
        self.assertEqual(self.invoke("app_version"), {"ok": True, "value": "0.9.36"})
        cases = [
            ("open_external", {"url": 5}, "invalid args `url` for command `open_external`: expected a string"),
            ("open_external", {"url": "file:///etc/passwd"}, "failed to open url: unsupported scheme"),
            ("no_such_command", {}, "unknown command no_such_command"),
        ]
        for command, args, error in cases:
            with self.subTest(command=command, args=args):
                self.assertEqual(self.invoke(command, args), {"ok": False, "error": error})

    def test_unknown_paths_get_the_landing_page(self):
        self.driver.navigate("quorix://localhost/no/such/page")
        # The landing page's own entry script marks it; the host serves no 404 for pages.
        scripts = self.driver.execute(
            "return [...document.querySelectorAll('script[type=module]')].map((s) => new URL(s.src).pathname)")
        self.assertTrue(any(path.startswith("/_next/static/index-") for path in scripts), scripts)

    def test_a_frame_of_another_origin_gets_no_bridge_and_no_answer(self):
        self.driver.navigate("quorix://localhost/login")
        self.assertTrue(self.driver.execute_async(ADD_FOREIGN_FRAME))
        self.driver.switch_to_frame(self.driver.find("#foreign"))
        try:
            self.assertEqual(self.driver.execute("return window.origin"), "null")
            self.assertEqual(self.driver.execute("return typeof window.__QUORIX__"), "undefined")
            self.assertEqual(self.driver.execute_async(FORGE), "no answer")
        finally:
            self.driver.switch_to_frame(None)

    def test_a_local_page_without_the_secret_gets_no_answer(self):
        self.driver.navigate("quorix://localhost/login")
        self.assertEqual(self.driver.execute_async(FORGE), "no answer")


if __name__ == "__main__":
    unittest.main()
