"""The editor's tree: one folder at a time with .gitignore honoured and only
.git hidden, the whole project's names for quick open, and new file, new
folder, rename and delete confined to the root. Through the real agent."""

import os
import shutil
import tempfile
import unittest

import agent_ignore
from harness import AgentProcess


class IgnorePatterns(unittest.TestCase):
    def test_patterns_follow_gits_rules(self):
        text = "\n".join([
            "# comment", "", "*.log", "!keep.log", "/build", "dist/", "docs/**/*.tmp",
            "**/cache", "a?c.txt", "[0-9]*.bak", "\\#hash", "trailing   ",
        ])
        rules = agent_ignore.Ignore().child("", text, False)
        cases = [
            ("app.log", False, True), ("deep/x/app.log", False, True), ("keep.log", False, False),
            ("build", True, True), ("sub/build", True, False),  # anchored to the root
            ("dist", True, True), ("dist", False, False),  # folders only
            ("docs/a/b/c.tmp", False, True), ("docs/c.tmp", False, True), ("other/c.tmp", False, False),
            ("x/y/cache", True, True), ("abc.txt", False, True), ("abbc.txt", False, False),
            ("7.bak", False, True), ("a7.bak", False, False), ("#hash", False, True),
            ("trailing", False, True), (".gitignore", False, False), (".github", True, False),
        ]
        for path, is_dir, ignored in cases:
            with self.subTest(path=path, is_dir=is_dir):
                self.assertEqual(rules.matches(path, is_dir), ignored)

    def test_a_nested_gitignore_applies_below_its_folder_and_an_ignored_folder_hides_all(self):
        top = agent_ignore.Ignore().child("", "out/\n", False)
        pkg = top.child("pkg", "*.gen.ts\n", False)
        self.assertTrue(pkg.matches("pkg/a.gen.ts", False))
        self.assertFalse(top.matches("a.gen.ts", False))
        inside_out = top.child("out", "!keep.txt\n", top.matches("out", True))
        self.assertTrue(inside_out.matches("out/keep.txt", False))


class TreeOverHttp(unittest.TestCase):
    def setUp(self):
        self.base = tempfile.mkdtemp(prefix="quorix-tree-")
        self.root = os.path.join(self.base, "project")
        self.outside = os.path.join(self.base, "outside")
        os.makedirs(self.outside)
        with open(os.path.join(self.outside, "keep.txt"), "w") as out:
            out.write("keep\n")
        files = {
            ".gitignore": "node_modules/\n*.log\n",
            ".github/workflows/ci.yml": "on: push\n",
            ".git/config": "[core]\n",
            "node_modules/pkg/index.js": "x\n",
            "src/main.py": "print(1)\n",
            "src/debug.log": "noise\n",
            "README.md": "# r\n",
        }
        for rel, text in files.items():
            path = os.path.join(self.root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as out:
                out.write(text)
        self.agent = AgentProcess()
        self.agent.bind(self.root)

    def tearDown(self):
        self.agent.stop()
        shutil.rmtree(self.base, ignore_errors=True)

    def post(self, path, body):
        return self.agent.post(path, body)

    def names(self, folder=""):
        answer = self.post("/list_folder", {"path": folder})
        self.assertEqual(answer.status, 200, answer.body)
        return [(e["name"], e["type"], bool(e.get("ignored"))) for e in answer.body["entries"]]

    def test_lists_one_folder_hiding_only_git_and_marking_ignored_entries(self):
        self.assertEqual(self.names(), [
            (".github", "dir", False), ("node_modules", "dir", True), ("src", "dir", False),
            (".gitignore", "file", False), ("README.md", "file", False),
        ])
        self.assertEqual(self.names("src"), [("debug.log", "file", True), ("main.py", "file", False)])
        # Everything inside an ignored folder is ignored too.
        self.assertEqual(self.names("node_modules"), [("pkg", "dir", True)])
        self.assertEqual(self.post("/list_folder", {"path": ".git"}).status, 422)
        self.assertEqual(self.post("/list_folder", {"path": "nowhere"}).status, 404)

    def test_the_whole_projects_names_leave_out_ignored_files(self):
        answer = self.post("/list_files", {})
        self.assertEqual(answer.body["files"], [".github/workflows/ci.yml", "src/main.py", ".gitignore", "README.md"])
        self.assertFalse(answer.body["truncated"])

    def test_changes_make_rename_and_delete_inside_the_root(self):
        made = self.post("/file_op", {"op": "create", "path": "new/deep/file.txt", "type": "file"})
        self.assertEqual(made.status, 200, made.body)
        self.assertEqual(os.path.getsize(os.path.join(self.root, "new/deep/file.txt")), 0)
        self.assertEqual(self.post("/file_op", {"op": "create", "path": "README.md", "type": "file"}).body["code"], "exists")
        with open(os.path.join(self.root, "README.md")) as src:
            self.assertEqual(src.read(), "# r\n", "an existing file is never emptied by 'new file'")
        self.assertEqual(self.post("/file_op", {"op": "create", "path": "pkg", "type": "dir"}).status, 200)
        self.assertTrue(os.path.isdir(os.path.join(self.root, "pkg")))

        moved = self.post("/file_op", {"op": "rename", "path": "src/main.py", "to": "pkg/app.py"})
        self.assertEqual(moved.status, 200, moved.body)
        self.assertTrue(os.path.exists(os.path.join(self.root, "pkg/app.py")))
        self.assertEqual(self.post("/file_op", {"op": "rename", "path": "pkg/app.py", "to": "README.md"}).body["code"], "exists")
        self.assertEqual(self.post("/file_op", {"op": "rename", "path": "pkg", "to": "pkg/inner"}).status, 400)

        self.assertEqual(self.post("/file_op", {"op": "delete", "path": "pkg"}).status, 200)
        self.assertFalse(os.path.exists(os.path.join(self.root, "pkg")))

    def test_changes_never_reach_outside_the_root_or_into_git(self):
        os.symlink(self.outside, os.path.join(self.root, "out"))
        os.makedirs(os.path.join(self.root, "folder"))
        os.symlink(self.outside, os.path.join(self.root, "folder", "link"))
        cases = [
            {"op": "create", "path": "out/x.txt", "type": "file"},
            {"op": "create", "path": ".git/hooks/pre-commit", "type": "file"},
            {"op": "rename", "path": "README.md", "to": "out/README.md"},
            {"op": "rename", "path": "README.md", "to": "../README.md"},
            {"op": "rename", "path": "README.md", "to": ".git/README.md"},
            {"op": "delete", "path": "out/keep.txt"},
            {"op": "delete", "path": ""},
            {"op": "delete", "path": ".git"},
        ]
        for body in cases:
            with self.subTest(body):
                answer = self.post("/file_op", body)
                self.assertIn(answer.status, (400, 422), answer.body)
        self.assertEqual(os.listdir(self.outside), ["keep.txt"])
        self.assertTrue(os.path.exists(os.path.join(self.root, "README.md")))
        # A folder holding a link to the outside: deleting it removes the link, not its target.
        self.assertEqual(self.post("/file_op", {"op": "delete", "path": "folder"}).status, 200)
        self.assertEqual(os.listdir(self.outside), ["keep.txt"])
        # Deleting the link itself removes only the link.
        self.assertEqual(self.post("/file_op", {"op": "delete", "path": "out"}).status, 200)
        self.assertTrue(os.path.exists(os.path.join(self.outside, "keep.txt")))


if __name__ == "__main__":
    unittest.main()
