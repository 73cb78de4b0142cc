"""The editor panel in the real host. A project with a folder on this computer is worked on through
the local agent: the tree comes one folder at a time (a name with a blank or a quote included), a
file larger than a command's output cap opens whole, a CR LF file is saved back with CR LF, and
nothing of it asks the person for consent. A server project opened in the same host uses the
service's files instead, and the panel says where the files are. The test's own service runs on a
free port; workspace_harness points the page at it.
"""

import shutil
import tempfile
import unittest
from pathlib import Path

from harness import Display, WebDriver, wait_for
from workspace_harness import Service, open_workspace_on, skip_if_built_origin_answers

DIALOG_TITLE = "^QUORIX — allow this command\\?$"
QUOTED_NAME = "it's here.txt"
# More than the 1 MiB of output a command may give: a read through a command would come back cut.
BIG_TEXT = "0123456789abcdef\n" * 80_000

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
        (cls.folder / QUOTED_NAME).write_text("quoted name\n")
        (cls.folder / "big.txt").write_text(BIG_TEXT)
        (cls.folder / "win.txt").write_bytes(b"one\r\ntwo\r\n")
        cls.service = Service()
        cls.token = cls.service.sign_in("desktop-files@example.com")
        local = cls.service.call("POST", "/projects", {"name": "Local files", "folder_path": str(cls.folder), "local": True}, token=cls.token)
        cls.server_project = cls.service.call("POST", "/projects", {"name": "Server files"}, token=cls.token)
        cls.display = Display()
        cls.driver = WebDriver(cls.display)
        open_workspace_on(cls.driver, cls.service, SEED, cls.token, local["project_id"])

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

    def text_of(self, css):
        return self.driver.execute("return document.querySelector(arguments[0])?.textContent ?? null", css)

    def editor_text(self):
        return self.driver.execute("const node = document.querySelector('.cm-content'); return node ? node.innerText : null;")

    def open_panel(self):
        composer = self.driver.find(".ws-main textarea")
        self.driver._call("POST", f"/session/{self.driver.session}/element/{composer}/value", {"text": "/editor\ue007"})
        self.assertTrue(wait_for(lambda: self.driver.execute("return !!document.querySelector('.fe-card')"), 20), "the panel opened")

    def open_file(self, path):
        self.driver.click(self.driver.find(f'.fe-row[data-path="{path}"]'))
        self.assertTrue(wait_for(lambda: self.text_of(".fe-path") == path and self.editor_text() is not None, 30), self.text_of(".fe-path"))

    def type_and_save(self, text):
        # Typed through the page's editing command, which reaches the editor without a focused
        # window under Xvfb with no window manager.
        self.driver.execute("document.querySelector('.cm-content').focus(); document.execCommand('insertText', false, arguments[0]);", text)
        self.assertTrue(wait_for(lambda: self.driver.execute("return !!document.querySelector('.fe-dirty')"), 10), "marked as changed")
        self.driver.click(self.driver.find(".fe-save"))
        self.assertTrue(wait_for(lambda: "Saved · " in (self.text_of(".fe-status") or ""), 30), self.text_of(".fe-status"))

    def test_a_local_project_is_listed_read_whole_and_saved_in_its_own_format(self):
        self.open_panel()
        self.assertTrue(wait_for(lambda: len(self.rows()) == 4, 30), self.rows())
        # A name with a blank and a quote is listed like any other.
        self.assertEqual(self.rows(), ["src", "big.txt", QUOTED_NAME, "win.txt"])
        self.assertEqual(self.text_of(".fe-place"), "On this computer:" + str(self.folder))

        self.open_file(QUOTED_NAME)
        self.assertTrue(wait_for(lambda: (self.editor_text() or "").startswith("quoted name"), 30), self.editor_text())
        self.type_and_save("saved locally\n")
        self.assertEqual((self.folder / QUOTED_NAME).read_text(), "saved locally\nquoted name\n")

        self.open_file("win.txt")
        self.assertEqual(self.text_of(".fe-format"), "CRLF")
        self.type_and_save("zero\n")
        saved = (self.folder / "win.txt").read_bytes()
        # Where the caret lands depends on the web engine; what matters is that every line ends
        # as the file's lines did.
        self.assertEqual(sorted(saved.split(b"\r\n")), [b"", b"one", b"two", b"zero"], saved)
        self.assertNotIn(b"\n", saved.replace(b"\r\n", b""), saved)

        self.open_file("big.txt")
        self.assertTrue(wait_for(lambda: (self.editor_text() or "").startswith("0123456789abcdef"), 30))
        # The whole file, not a cut copy: scrolled to its end, the editor shows its last line.
        to_end = """
            const s = document.querySelector('.cm-scroller'); s.scrollTop = s.scrollHeight;
            return [...document.querySelectorAll('.cm-gutterElement')].map((n) => n.textContent);
        """
        self.assertTrue(wait_for(lambda: "80001" in (self.driver.execute(to_end) or []), 20))
        self.assertNotIn("truncated", self.editor_text() or "")
        self.assertTrue(self.no_host_dialog(), "listing, reading and saving need no consent")

    def test_z_a_server_project_on_the_desktop_uses_the_services_files(self):
        open_workspace_on(self.driver, self.service, SEED, self.token, self.server_project["project_id"])
        self.open_panel()
        self.assertTrue(wait_for(lambda: (self.text_of(".fe-place") or "").startswith("On the server:"), 30), self.text_of(".fe-place"))
        self.assertEqual(self.text_of(".fe-place"), "On the server:" + self.server_project["project_dir"])
        self.assertNotIn(QUOTED_NAME, self.rows(), "the last bound local folder is not shown")


if __name__ == "__main__":
    unittest.main()
