"""The page bridge, driven through --automation: local pages reach the host, others do not."""

import http.server
import threading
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


class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"<!doctype html><title>elsewhere</title><p>not a local page</p>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class PageBridge(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.driver = WebDriver(cls.display)
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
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

    def test_a_page_of_another_origin_gets_no_bridge_and_no_answer(self):
        self.driver.navigate(f"http://127.0.0.1:{self.server.server_address[1]}/")
        self.assertEqual(self.driver.execute("return typeof window.__QUORIX__"), "undefined")
        self.assertEqual(self.driver.execute_async(FORGE), "no answer")

    def test_a_local_page_without_the_secret_gets_no_answer(self):
        self.driver.navigate("quorix://localhost/login")
        self.assertEqual(self.driver.execute_async(FORGE), "no answer")


if __name__ == "__main__":
    unittest.main()
