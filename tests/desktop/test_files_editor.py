"""The editor panel in the real host on a folder of this computer: the tree comes from the local
agent's listing (a plain read-only `find`, which runs without asking the person), a file whose
name holds a single quote opens through `cat`, and a save writes it through the agent into the
folder. The test's own service runs on a free port; workspace_harness points the page at it.
"""

import shutil
import tempfile
import unittest
from pathlib import Path

from harness import Display, WebDriver, wait_for
from workspace_harness import Service, open_workspace_on, skip_if_built_origin_answers

DIALOG_TITLE = "^QUORIX — allow this command\\?$"
QUOTED_NAME = "it's here.txt"
QUOTED_NAME_NO_BLANK = "it's.txt"

SEED = """
const [token, projectId] = arguments;
localStorage.setItem("quorix_token", token);
localStorage.setItem("quorix_project_id", projectId);
localStorage.setItem("quorix_onboarded", "true");
localStorage.setItem("quorix_locale", "en");
"""

TEXTS = "return [...document.querySelectorAll(arguments[0])].map((node) => node.textContent);"


class FilesEditorOnTheDesktop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        skip_if_built_origin_answers()
        cls.folder = Path(tempfile.mkdtemp(prefix="quorix-files-"))
        (cls.folder / "src").mkdir()
        (cls.folder / "src" / "main.py").write_text("print('main')\n")
        (cls.folder / QUOTED_NAME_NO_BLANK).write_text("quoted name\n")
        # Listed by find but left out of the tree: a blank in a path would split its line.
        (cls.folder / QUOTED_NAME).write_text("never listed\n")
        cls.service = Service()
        token = cls.service.sign_in("desktop-files@example.com")
        project = cls.service.call("POST", "/projects", {"name": "Local files", "folder_path": str(cls.folder), "local": True}, token=token)
        cls.display = Display()
        cls.driver = WebDriver(cls.display)
        open_workspace_on(cls.driver, cls.service, SEED, token, project["project_id"])

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()
        cls.display.close()
        cls.service.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def no_host_dialog(self):
        return not self.display.x("xdotool", "search", "--onlyvisible", "--name", DIALOG_TITLE).split()

    def rows(self):
        return self.driver.execute(TEXTS, ".fe-row .fe-name")

    def editor_text(self):
        return self.driver.execute("const node = document.querySelector('.cm-content'); return node ? node.innerText : null;")

    def test_lists_opens_a_quoted_name_and_saves_through_the_agent(self):
        composer = self.driver.find(".ws-main textarea")
        self.driver._call("POST", f"/session/{self.driver.session}/element/{composer}/value", {"text": "/editor\ue007"})
        self.assertTrue(wait_for(lambda: self.driver.execute("return !!document.querySelector('.fe-card')"), 20), "the panel opened")
        self.assertTrue(wait_for(lambda: len(self.rows()) == 3, 30), self.rows())
        self.assertTrue(self.no_host_dialog(), "the listing and reading need no consent")
        self.assertEqual(self.rows(), ["src", "main.py", QUOTED_NAME_NO_BLANK])

        self.driver.click(self.driver.find(f'.fe-row[data-path="{QUOTED_NAME_NO_BLANK}"]'))
        self.assertTrue(wait_for(lambda: (self.editor_text() or "").startswith("quoted name"), 30), self.editor_text())
        self.assertEqual(self.driver.execute("return document.querySelector('.fe-path').textContent"), QUOTED_NAME_NO_BLANK)

        # Typed through the page's editing command, which reaches the editor without a focused
        # window under Xvfb with no window manager.
        self.driver.execute("document.querySelector('.cm-content').focus(); document.execCommand('insertText', false, arguments[0]);", "saved locally\n")
        self.assertTrue(wait_for(lambda: (self.editor_text() or "").startswith("saved locally\nquoted name"), 10), self.editor_text())
        self.assertTrue(wait_for(lambda: self.driver.execute("return !!document.querySelector('.fe-dirty')"), 10), "marked as changed")
        self.driver.click(self.driver.find(".fe-save"))
        self.assertTrue(wait_for(lambda: "Saved · " in (self.driver.execute("return document.querySelector('.fe-status')?.textContent ?? ''")), 30),
                        self.driver.execute("return document.querySelector('.fe-status')?.textContent"))
        self.assertEqual((self.folder / QUOTED_NAME_NO_BLANK).read_text(), "saved locally\nquoted name\n")
        self.assertEqual(self.driver.execute("return document.querySelectorAll('.fe-dirty').length"), 0)


if __name__ == "__main__":
    unittest.main()
