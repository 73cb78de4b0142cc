"""A command that needs approval runs only after the person allows it in the host's own dialog:
answered here by real key presses on the native dialog, with the real agent and a real project
folder."""

import json
import shutil
import tempfile
import unittest
import urllib.request
from pathlib import Path

from harness import Display, WebDriver, wait_for

START_AGENT = """
const done = arguments[0];
window.__QUORIX__.invoke("start_local_agent", {}).then(
  (handshake) => done({ ok: true, handshake }),
  (error) => done({ ok: false, error: String(error && error.message || error) }));
"""

# What the page's runLocalCommand does: ask the agent, ask the host for a grant when the agent
# wants approval, and send the command again with it. The outcome lands in window.__consent.
RUN_WITH_APPROVAL = """
const [port, token, command, runId, project, folder, locale] = arguments;
window.__consent = null;
const execute = (body) => fetch(`http://127.0.0.1:${port}/execute`, {
  method: "POST",
  headers: { "Content-Type": "application/json", "X-Agent-Token": token },
  body: JSON.stringify(body),
}).then(async (answer) => ({ status: answer.status, body: await answer.json() }));
(async () => {
  const first = await execute({ command, run_id: runId });
  let grant = null;
  let error = null;
  try {
    grant = await window.__QUORIX__.invoke("sign_command_grant", { command, project, runId, folder, locale });
  } catch (e) {
    error = String(e && e.message || e);
  }
  const second = grant ? await execute({ command, run_id: runId, grant }) : null;
  const replay = grant ? await execute({ command, run_id: runId, grant }) : null;
  window.__consent = { first, error, second, replay };
})().catch((e) => { window.__consent = { failed: String(e) }; });
"""

TITLES = {"en": "QUORIX — allow this command?", "ru": "QUORIX — разрешить команду?"}


class ConsentDialog(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.driver = WebDriver(cls.display)
        cls.driver.navigate("quorix://localhost/workspace/")
        answer = cls.driver.execute_async(START_AGENT)
        if not answer["ok"]:
            raise RuntimeError(answer)
        cls.agent = answer["handshake"]
        cls.project_dir = Path(tempfile.mkdtemp(prefix="quorix-consent-"))
        bound = cls.agent_post("/admin/project", {"project_id": "local", "dir": str(cls.project_dir)}, admin=True)
        cls.project, cls.root = bound["project"], bound["root"]

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()
        cls.display.close()
        shutil.rmtree(cls.project_dir, ignore_errors=True)

    @classmethod
    def agent_post(cls, path, body, admin=False):
        headers = {"Content-Type": "application/json", "X-Agent-Token": cls.agent["token"]}
        if admin:
            headers["X-Agent-Admin"] = cls.agent["admin_token"]
        request = urllib.request.Request(f"http://127.0.0.1:{cls.agent['port']}{path}", data=json.dumps(body).encode(),
                                         headers=headers, method="POST")
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.loads(answer.read())

    def dialog(self, locale):
        """The id of the consent dialog once it is on screen."""
        def shown():
            ids = self.display.x("xdotool", "search", "--onlyvisible", "--name", "^" + TITLES[locale].replace("?", "\\?") + "$").split()
            return ids[0] if ids else None
        window = wait_for(shown, 20)
        self.assertTrue(window, "the host's dialog appeared")
        return window

    def answer(self, window, *keys):
        self.display.x("xdotool", "windowfocus", "--sync", window)
        self.display.x("xdotool", "key", "--clearmodifiers", "--window", window, *keys)

    def run_command(self, run_id, target, locale, *keys):
        command = f"echo ran >> {target.name}"
        self.driver.execute(RUN_WITH_APPROVAL, self.agent["port"], self.agent["token"], command, run_id,
                            self.project, self.root, locale)
        window = self.dialog(locale)
        self.assertFalse(target.exists(), "nothing runs while the person is asked")
        self.answer(window, *keys)
        outcome = wait_for(lambda: self.driver.execute("return window.__consent"), 20)
        self.assertTrue(outcome, "the page got its answer")
        self.assertNotIn("failed", outcome)
        self.assertEqual(outcome["first"]["body"]["requires_approval"], True)
        self.assertTrue(wait_for(lambda: not self.display.x("xdotool", "search", "--onlyvisible", "--name", "^QUORIX — ").strip(), 10),
                        "the dialog closed")
        return outcome

    def test_allow_runs_the_command_once(self):
        target = self.project_dir / "allowed.txt"
        outcome = self.run_command("run-allow", target, "en", "alt+a")
        self.assertIsNone(outcome["error"])
        self.assertEqual(outcome["second"]["status"], 200)
        self.assertEqual(outcome["second"]["body"]["returncode"], 0, outcome["second"])
        self.assertEqual(outcome["replay"]["status"], 403, "the grant is good for one run")
        self.assertEqual(target.read_text(), "ran\n")

    def test_deny_by_escape_or_by_the_default_button_runs_nothing(self):
        for locale, key in (("en", "Escape"), ("ru", "Return")):
            with self.subTest(locale=locale, key=key):
                target = self.project_dir / f"denied-{locale}.txt"
                outcome = self.run_command(f"run-deny-{locale}", target, locale, key)
                self.assertEqual(outcome["error"], "command not approved")
                self.assertIsNone(outcome["second"])
                self.assertFalse(target.exists())
                # What the page hands back is the agent's own approval answer.
                self.assertEqual(outcome["first"]["body"]["command"], f"echo ran >> {target.name}")


if __name__ == "__main__":
    unittest.main()
