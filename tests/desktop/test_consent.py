"""A command that needs approval runs only after the person allows it in the host's own dialog:
answered here by real key presses on the native dialog, with the real agent and a real project
folder. The dialog waits a second of focus before Allow counts, ignores a key already held when it
appeared, fits the screen whatever the command, lets one page queue only a few requests, and
remembers a command only when the person ticks it there."""

import json
import shutil
import tempfile
import time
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
const [port, token, command, runId, project, folder, locale, extra] = arguments;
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
    grant = await window.__QUORIX__.invoke("sign_command_grant", { command, project, runId, folder, locale, ...(extra || {}) });
  } catch (e) {
    error = String(e && e.message || e);
  }
  const second = grant ? await execute({ command, run_id: runId, grant }) : null;
  const replay = grant ? await execute({ command, run_id: runId, grant }) : null;
  window.__consent = { first, error, second, replay };
})().catch((e) => { window.__consent = { failed: String(e) }; });
"""

# Many grant requests at once, as a page that never stops asking; each outcome in window.__flood.
FLOOD = """
const [count, command, project, folder] = arguments;
window.__flood = [];
for (let i = 0; i < count; i++) {
  window.__QUORIX__.invoke("sign_command_grant", { command, project, runId: "flood-" + i, folder, locale: "en" })
    .then(() => window.__flood.push("granted"), (e) => window.__flood.push(String(e && e.message || e)));
}
"""

TITLES = {"en": "QUORIX — allow this command?", "ru": "QUORIX — разрешить команду?"}
SCREEN = (1600, 1000)


class ConsentDialog(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.data_home = Path(tempfile.mkdtemp(prefix="quorix-consent-data-"))
        cls.addClassCleanup(shutil.rmtree, cls.data_home, ignore_errors=True)
        cls.display = Display()
        cls.addClassCleanup(cls.display.close)
        # The remembered list goes to this scratch data folder, never the real one; what the
        # agent runs sees a scratch home.
        cls.driver = WebDriver(cls.display, env={"XDG_DATA_HOME": str(cls.data_home), "HOME": str(cls.data_home)})
        cls.addClassCleanup(cls.driver.close)
        cls.driver.navigate("quorix://localhost/workspace/")
        answer = cls.driver.execute_async(START_AGENT)
        if not answer["ok"]:
            raise RuntimeError(answer)
        cls.agent = answer["handshake"]
        cls.project_dir = Path(tempfile.mkdtemp(prefix="quorix-consent-"))
        cls.addClassCleanup(shutil.rmtree, cls.project_dir, ignore_errors=True)
        bound = cls.agent_post("/admin/project", {"project_id": "local", "dir": str(cls.project_dir)}, admin=True)
        cls.project, cls.root = bound["project"], bound["root"]

    @classmethod
    def agent_post(cls, path, body, admin=False):
        headers = {"Content-Type": "application/json", "X-Agent-Token": cls.agent["token"]}
        if admin:
            headers["X-Agent-Admin"] = cls.agent["admin_token"]
        request = urllib.request.Request(f"http://127.0.0.1:{cls.agent['port']}{path}", data=json.dumps(body).encode(),
                                         headers=headers, method="POST")
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.loads(answer.read())

    def dialogs(self, locale="en"):
        pattern = "^" + TITLES[locale].replace("?", "\\?") + "$"
        return self.display.x("xdotool", "search", "--onlyvisible", "--name", pattern).split()

    def dialog(self, locale="en"):
        """The id of the consent dialog once it is on screen."""
        window = wait_for(lambda: (self.dialogs(locale) or [None])[0], 20)
        self.assertTrue(window, "the host's dialog appeared")
        return window

    def focus(self, window):
        self.display.x("xdotool", "windowfocus", "--sync", window)

    def press(self, window, *keys):
        self.display.x("xdotool", "key", "--clearmodifiers", "--window", window, *keys)

    def allow(self, window):
        """Alt+A as a person who keeps pressing it; answers the seconds from focus to the close."""
        self.focus(window)
        focused = time.monotonic()

        def closed():
            if window not in self.dialogs("en") + self.dialogs("ru"):
                return True
            # The main window can take the focus back a moment after the dialog got it (a focus
            # asked for before the dialog appeared lands late); a person then clicks the dialog
            # again, and its wait for Allow starts over, as it should.
            if self.display.x("xdotool", "getactivewindow").strip() != window:
                self.focus(window)
            self.press(window, "alt+a")
            return False

        self.assertTrue(wait_for(closed, 20, interval=0.1), "Allow answered the dialog")
        return time.monotonic() - focused

    def start(self, command, run_id, locale="en", extra=None):
        self.driver.execute(RUN_WITH_APPROVAL, self.agent["port"], self.agent["token"], command, run_id,
                            self.project, self.root, locale, extra)

    def outcome(self):
        outcome = wait_for(lambda: self.driver.execute("return window.__consent"), 20)
        self.assertTrue(outcome, "the page got its answer")
        self.assertNotIn("failed", outcome)
        self.assertTrue(wait_for(lambda: not self.display.x("xdotool", "search", "--onlyvisible", "--name", "^QUORIX — ").strip(), 10),
                        "the dialog closed")
        return outcome

    def geometry(self, window):
        values = dict(line.split("=", 1) for line in self.display.x("xdotool", "getwindowgeometry", "--shell", window).split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def test_1_allow_counts_after_a_second_of_focus_and_runs_the_command_once(self):
        target = self.project_dir / "allowed.txt"
        self.start(f"echo ran >> {target.name}", "run-allow")
        window = self.dialog()
        self.assertFalse(target.exists(), "nothing runs while the person is asked")
        # Alt+A pressed again and again from the moment the dialog has the focus: only the
        # presses after about a second count.
        waited = self.allow(window)
        self.assertGreaterEqual(waited, 0.9)
        outcome = self.outcome()
        self.assertEqual(outcome["first"]["body"]["requires_approval"], True)
        self.assertIsNone(outcome["error"])
        self.assertEqual(outcome["second"]["status"], 200)
        self.assertEqual(outcome["second"]["body"]["returncode"], 0, outcome["second"])
        self.assertEqual(outcome["replay"]["status"], 403, "the grant is good for one run")
        self.assertEqual(target.read_text(), "ran\n")

    def test_2_deny_by_escape_or_by_the_default_button_runs_nothing(self):
        for locale, key in (("en", "Escape"), ("ru", "Return")):
            with self.subTest(locale=locale, key=key):
                target = self.project_dir / f"denied-{locale}.txt"
                self.start(f"echo ran >> {target.name}", f"run-deny-{locale}", locale)
                window = self.dialog(locale)
                self.focus(window)
                self.press(window, key)
                outcome = self.outcome()
                self.assertEqual(outcome["error"], "command not approved")
                self.assertIsNone(outcome["second"])
                self.assertFalse(target.exists())
                # What the page hands back is the agent's own approval answer.
                self.assertEqual(outcome["first"]["body"]["command"], f"echo ran >> {target.name}")

    def test_3_a_key_held_when_the_dialog_appears_answers_nothing(self):
        target = self.project_dir / "held.txt"
        main = self.display.windows()[0][0]
        self.focus(main)
        # Escape goes down before the dialog is there, as for a person still holding it in the
        # page, and repeats once the dialog has the focus: the display's key repeat is a press of
        # a key already down, as each further keydown here is.
        self.display.x("xdotool", "keydown", "Escape")
        try:
            self.start(f"echo ran >> {target.name}", "run-held")
            window = self.dialog()
            self.focus(window)
            for _ in range(3):
                self.display.x("xdotool", "keydown", "Escape")
        finally:
            self.display.x("xdotool", "keyup", "Escape")
        # Had the held Escape counted, the answer would be a refusal; Allow answers instead.
        self.allow(window)
        outcome = self.outcome()
        self.assertIsNone(outcome["error"])
        self.assertEqual(target.read_text(), "ran\n")

    def test_4_any_command_fits_the_screen_and_the_dialog_follows_the_look(self):
        # The hidden parts only say what they would do: these commands are allowed and run.
        commands = {
            "tabs": "echo " + "\t" * 400 + "rm -rf ~/x",
            "lines": "echo safe" + "\n" * 40 + "echo rm -rf ~/Documents",
            "blanks": "ls" + " " * 4000 + "; echo rm -rf ~/x",
            "long": "echo " + "a" * 20000,
            "right-to-left": "\u05d0 2>/dev/null ; echo hello ; echo rm -rf ~/x",
        }
        for name, command in commands.items():
            for theme, dark in (("dark", True), ("light", False)):
                with self.subTest(command=name, theme=theme):
                    self.start(command, f"run-fit-{name}-{theme}", "en", {"theme": theme, "task": "Tidy the " + name})
                    window = self.dialog()
                    self.focus(window)
                    x, y, width, height = self.geometry(window)
                    self.assertLessEqual(width, SCREEN[0])
                    self.assertLessEqual(height, SCREEN[1])
                    self.assertGreaterEqual(x, 0)
                    self.assertGreaterEqual(y, 0)
                    self.assertLessEqual(x + width, SCREEN[0])
                    self.assertLessEqual(y + height, SCREEN[1])
                    # A window just mapped holds whatever was there before until it paints.
                    looks = lambda: (lambda corner: corner and (sum(corner[0]) < 3 * 100) == dark)(
                        self.display.pixels(window, [(3, 3)]))
                    self.assertTrue(wait_for(looks, 10), f"the {theme} look, corner {self.display.pixels(window, [(3, 3)])}")
                    self.allow(window)
                    self.assertIsNone(self.outcome()["error"])

    def test_5_a_page_queues_only_a_few_requests(self):
        self.driver.execute(FLOOD, 40, "touch flood.txt", self.project, self.root)
        refused = wait_for(lambda: (lambda f: len(f) >= 37 and f)(self.driver.execute("return window.__flood")), 30)
        self.assertTrue(refused, "all but three answered without the person")
        self.assertEqual(refused, ["too many pending approvals"] * 37)
        self.assertEqual(len(self.dialogs()), 1, "one dialog at a time")
        for _ in range(3):
            self.allow(self.dialog())
        results = wait_for(lambda: (lambda f: len(f) == 40 and f)(self.driver.execute("return window.__flood")), 30)
        self.assertEqual(results.count("granted"), 3)

    def test_6_a_ticked_command_is_remembered_for_its_folder_and_nothing_else(self):
        target = self.project_dir / "remembered.txt"
        command = f"echo again >> {target.name}"
        self.start(command, "run-remember-1")
        window = self.dialog()
        self.focus(window)
        # Shift+Tab from Deny reaches the tick box; Space ticks it.
        self.press(window, "shift+Tab")
        self.press(window, "space")
        self.allow(window)
        self.assertIsNone(self.outcome()["error"])
        listed = json.loads((self.data_home / "ru.quorix.desktop" / "remembered-commands.json").read_text())
        self.assertEqual(listed["folders"], {self.root: [{"command": command, "cwd": ""}]})

        # The same command in the same folder runs at once, without a dialog...
        self.start(command, "run-remember-2")
        outcome = self.outcome()
        self.assertIsNone(outcome["error"])
        self.assertEqual(target.read_text(), "again\nagain\n")
        # ...and a command that differs by one blank is asked for.
        self.start(command + " ", "run-remember-3")
        window = self.dialog()
        self.focus(window)
        self.press(window, "Escape")
        self.assertEqual(self.outcome()["error"], "command not approved")

        # The page has no way to write the list itself.
        tried = self.driver.execute_async("""
const [folder, done] = arguments;
window.__QUORIX__.invoke("remember_command", { command: "rm -rf ~", folder })
  .then(() => done("written"), (e) => done(String(e && e.message || e)));
""", self.root)
        self.assertEqual(tried, "unknown command remember_command")
        listed = json.loads((self.data_home / "ru.quorix.desktop" / "remembered-commands.json").read_text())
        self.assertEqual(listed["folders"], {self.root: [{"command": command, "cwd": ""}]})


if __name__ == "__main__":
    unittest.main()
