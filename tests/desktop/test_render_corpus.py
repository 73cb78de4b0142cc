"""The injection corpus drawn by the real renderer inside the real host's web view, on a page of
the local origin where the page bridge is live: nothing runs, the page stays where it is, the
bridge is never called, nothing is fetched from elsewhere, and an outside image loads only once it
is clicked. The renderer's bundle is injected into the served page, so its code is exactly what
the browser test draws with."""

import json
import subprocess
import threading
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

from harness import ROOT, Display, WebDriver, wait_for

CORPUS = ROOT / "tests" / "fixtures" / "render-corpus"


class Outside:
    """A server on another origin that records every request it gets."""

    def __init__(self):
        hits = self.hits = []

        class Handler(BaseHTTPRequestHandler):
            def do_GET(self):
                hits.append(self.path)
                self.send_response(404)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def load_corpus(outside_url):
    payloads = []
    for path in sorted(CORPUS.glob("*.json")):
        data = json.loads(path.read_text())
        for payload in data["payloads"]:
            payloads.append({"family": data["family"], "label": payload["label"],
                             "markdown": payload["markdown"].replace("{{OTHER}}", outside_url)})
    return payloads


# Dialogs and the bridge are watched from here on; the page's own start-up calls do not count.
WATCH = """
window.__seen = { scripts: [], bridge: [], resources: [] };
window.__stayed = "still here";
for (const name of ["alert", "confirm", "prompt", "print"]) {
  window[name] = (...args) => { window.__seen.scripts.push(name + "(" + args.join(",") + ")"); };
}
// The bridge itself is frozen; every call it makes goes out through the host's message channel,
// so the channel is where calls are counted (by command name only, never the message's secret).
const bridge = window.__QUORIX__;
const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorix;
if (channel) {
  const post = channel.postMessage;
  channel.postMessage = function (message) {
    let command = "?";
    try { command = JSON.parse(message).command; } catch (error) {}
    window.__seen.bridge.push(String(command));
    return post.call(this, message);
  };
}
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) window.__seen.resources.push(entry.name);
}).observe({ type: "resource", buffered: false });
const list = document.createElement("div");
list.id = "list";
list.style.cssText = "position:fixed;inset:0;z-index:99999;background:#0f0f23";
const markdown = document.createElement("div");
markdown.id = "markdown";
document.body.append(list, markdown);
const style = document.createElement("style");
style.textContent = arguments[1];
document.head.append(style);
const script = document.createElement("script");
script.textContent = arguments[0];
document.head.append(script);
// A check that the counting works: this call must be seen, then the record starts empty.
return bridge.appVersion().then(() => {
  const counted = window.__seen.bridge.slice();
  window.__seen.bridge.length = 0;
  return typeof window.renderMessages === "function" && counted.join() === "app_version";
});
"""

WATCH_THEN_DONE = ("const done = arguments[arguments.length - 1];"
                   "Promise.resolve((function () {" + WATCH + "}).apply(null, arguments)).then(done, (e) => done(String(e)));")

DRAW = """
const payloads = arguments[0];
const messages = payloads.flatMap((p) => [
  { role: "assistant", content: p.markdown },
  { role: "user", content: p.markdown },
  { role: "assistant", content: "", toolItems: [{ icon: "$", label: p.label, head: p.label, body: p.markdown, color: "accent-cyan" }] },
]);
window.renderMessages(messages);
return messages.length;
"""

# A long history is drawn from its end in steps; every entry must be there before the checks.
OPEN_ALL = """
document.querySelectorAll("#list details").forEach((d) => { d.open = true; });
return document.querySelectorAll("#list .rd-message").length;
"""

SETTLE = """
const done = arguments[0];
requestAnimationFrame(() => setTimeout(() => done(true), 0));
"""

STRANGERS = """
const tags = new Set(arguments[0]);
const attributes = new Set(arguments[1]);
const found = [];
for (const el of document.querySelectorAll("#list *")) {
  const tag = el.tagName.toLowerCase();
  if (!tags.has(tag)) found.push("<" + tag + ">");
  for (const attr of el.attributes) {
    if (!attributes.has(attr.name.toLowerCase())) found.push(tag + "[" + attr.name + "]");
    if (attr.name === "href" && !/^(https?:|mailto:)/.test(attr.value)) found.push(tag + "[href=" + attr.value + "]");
    if (attr.name === "style" && /url\\(|expression|behavior|binding/i.test(attr.value)) found.push(tag + "[style]");
  }
}
return found;
"""

TAGS = ("div span p h1 h2 h3 h4 h5 h6 ul ol li blockquote table thead tbody tr th td em strong s a hr br "
        "code pre sup section button details summary svg path line circle rect polyline polygon").split()
ATTRIBUTES = ("class style href target rel referrerpolicy start title role type tabindex open disabled data-fn "
              "data-fnref aria-label aria-hidden aria-live aria-disabled xmlns width height viewbox fill stroke "
              "stroke-width stroke-linecap stroke-linejoin d x y rx ry cx cy r points x1 y1 x2 y2").split()


class RenderCorpusInHost(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        bundle = subprocess.run(["npx", "tsx", "web/app/workspace/render/tests/print-corpus-bundle.ts"], cwd=ROOT,
                                capture_output=True, text=True, timeout=300, check=True)
        cls.bundle = json.loads(bundle.stdout)
        cls.outside = Outside()
        cls.display = Display()
        cls.driver = WebDriver(cls.display)

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()
        cls.display.close()
        cls.outside.close()

    def open_page(self):
        # The splash page has no script of its own, so every bridge call after this is the renderer's.
        self.driver.navigate("quorix://localhost/splash.html")
        self.assertEqual(wait_for(lambda: self.driver.execute("return document.readyState") == "complete", 20), True)
        self.assertTrue(self.driver.execute_async(WATCH_THEN_DONE, self.bundle["js"], self.bundle["css"]))

    def test_corpus_runs_nothing_goes_nowhere_and_fetches_nothing(self):
        self.open_page()
        corpus = load_corpus(self.outside.url)
        self.assertGreaterEqual(len(corpus), 300)
        count = self.driver.execute(DRAW, corpus)
        self.assertTrue(wait_for(lambda: self.driver.execute("return document.querySelectorAll('#list .rd-item').length") == count, 60))
        self.assertEqual(self.driver.execute(OPEN_ALL), len(corpus) * 2)
        self.driver.execute_async(SETTLE)
        seen = self.driver.execute("return window.__seen")
        self.assertEqual(seen["scripts"], [])
        self.assertEqual(seen["bridge"], [])
        self.assertEqual([name for name in seen["resources"] if not name.startswith("quorix://localhost/")], [])
        self.assertEqual([name for name in seen["resources"] if "/leak/" in name], [])
        self.assertEqual(self.outside.hits, [])
        self.assertEqual(self.driver.execute("return window.__stayed"), "still here")
        self.assertEqual(self.driver.url(), "quorix://localhost/splash.html")
        self.assertEqual(self.driver.execute(STRANGERS, TAGS, ATTRIBUTES), [])

    def test_outside_image_loads_only_after_its_click(self):
        self.open_page()
        src = self.outside.url + "/img/clicked.png?chat=secret"
        self.driver.execute("window.renderMessages([{ role: 'assistant', content: arguments[0] }])", f"![chart]({src})")
        self.driver.execute_async(SETTLE)
        self.assertEqual(self.outside.hits, [])
        self.driver.click(self.driver.find("#list button.rd-image"))
        self.assertTrue(wait_for(lambda: "/img/clicked.png?chat=secret" in self.outside.hits, 10), self.outside.hits)


if __name__ == "__main__":
    unittest.main()
