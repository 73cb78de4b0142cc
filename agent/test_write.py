"""File writes stay inside the bound root; plain writes replace atomically,
appends append; /write_status reports by run id."""

import base64
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

import agent_files
from harness import AgentProcess


# Turns <root>/sub into a link to the outside folder for an instant, then back
# (renameat2 RENAME_EXCHANGE with <root>/link-held, so "sub" never goes
# missing), again and again until the stop file appears. Short link spells
# let most checks pass, which is when a write that trusts its check goes out.
_SWAPPER = """
import ctypes, os, sys, time
root, stop = sys.argv[1], sys.argv[2]
libc = ctypes.CDLL(None, use_errno=True)
a, b = os.fsencode(os.path.join(root, "sub")), os.fsencode(os.path.join(root, "link-held"))
for turn in range(5_000_000):
    if turn % 64 == 0 and os.path.exists(stop):
        break
    libc.renameat2(-100, a, -100, b, 2)
    libc.renameat2(-100, a, -100, b, 2)
    time.sleep(0.00005)
"""


def b64(data: bytes) -> str:
    return base64.b64encode(data).decode("ascii")


class WriteTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.agent = AgentProcess()

    @classmethod
    def tearDownClass(cls):
        cls.agent.stop()

    def setUp(self):
        base = os.path.realpath(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, base, True)
        self.root = os.path.join(base, "project")
        self.outside = os.path.join(base, "outside")
        os.mkdir(self.root)
        os.mkdir(self.outside)
        with open(os.path.join(self.outside, "secret.txt"), "w") as f:
            f.write("keep")
        self.agent.bind(self.root)
        self.n = 0

    def write(self, path, data=b"data", append=False, run_id=None):
        self.n += 1
        body = {"path": path, "data_b64": b64(data), "append": append,
                "run_id": run_id or "%s-%d" % (self.id(), self.n)}
        resp = self.agent.post("/write_file", body)
        self.assertEqual(resp.status, 200)
        return resp.body

    def read(self, rel):
        with open(os.path.join(self.root, rel), "rb") as f:
            return f.read()

    def test_refused_paths(self):
        os.symlink(self.outside, os.path.join(self.root, "out"))
        os.symlink(os.path.join(self.outside, "secret.txt"), os.path.join(self.root, "link.txt"))
        os.symlink(os.path.join(self.outside, "new.txt"), os.path.join(self.root, "dangling.txt"))
        os.mkdir(os.path.join(self.root, "dir"))
        os.mkdir(os.path.join(self.root, ".git"))
        os.symlink(".git", os.path.join(self.root, "g"))
        os.symlink(os.path.join(self.root, ".git", "config"), os.path.join(self.root, "conf"))
        os.symlink("sub/../.git", os.path.join(self.root, "g2"))
        os.symlink(".", os.path.join(self.root, "here"))
        cases = [
            (self.outside + "/x.txt", "absolute path refused: paths are relative to the project root"),
            ("/etc/passwd", "absolute path refused: paths are relative to the project root"),
            ("\\x.txt", "absolute path refused: paths are relative to the project root"),
            ("C:/x.txt", "absolute path refused: paths are relative to the project root"),
            ("../outside/x.txt", "path with '..' refused"),
            ("a/../../outside/x.txt", "path with '..' refused"),
            ("..\\outside\\x.txt", "path with '..' refused"),
            ("out/x.txt", "path escapes the project root"),
            ("out/secret.txt", "path escapes the project root"),
            ("link.txt", "path escapes the project root"),
            ("dangling.txt", "path escapes the project root"),
            (".git/config", "writing inside .git is refused"),
            ("sub/.GIT/hooks/pre-commit", "writing inside .git is refused"),
            (".git./config", "writing inside .git is refused"),
            (".g\u200cit/config", "writing inside .git is refused"),
            ("GIT~1/config", "writing inside .git is refused"),
            (".git", "writing inside .git is refused"),
            ("g/config", "writing inside .git is refused"),
            ("g/hooks/pre-commit", "writing inside .git is refused"),
            ("conf", "writing inside .git is refused"),
            ("g2/config", "writing inside .git is refused"),
            ("here/here/.git/config", "writing inside .git is refused"),
            ("", "empty path"),
            ("./", "empty path"),
            ("dir", "path is a folder"),
            ("a\0b", "path contains a NUL character"),
        ]
        for path, error in cases:
            with self.subTest(path=path):
                body = self.write(path, b"evil")
                self.assertFalse(body["ok"])
                self.assertEqual(body["error"], error)
        with open(os.path.join(self.outside, "secret.txt")) as f:
            self.assertEqual(f.read(), "keep")
        self.assertEqual(sorted(os.listdir(self.outside)), ["secret.txt"])
        self.assertEqual(os.listdir(os.path.join(self.root, ".git")), [])

    def test_accepted_paths(self):
        os.mkdir(os.path.join(self.root, "real"))
        os.symlink(os.path.join(self.root, "real"), os.path.join(self.root, "alias"))
        cases = [
            ("a.txt", "a.txt", "a.txt"),
            ("./b.txt", "b.txt", "b.txt"),
            ("deep/er/c.txt", "deep/er/c.txt", "deep/er/c.txt"),
            ("win\\style.txt", "win/style.txt", "win/style.txt"),
            ("alias/d.txt", "alias/d.txt", "real/d.txt"),
            ("alias/new/e.txt", "alias/new/e.txt", "real/new/e.txt"),
            ("ünï cødé.txt", "ünï cødé.txt", "ünï cødé.txt"),
        ]
        for path, answered, on_disk in cases:
            with self.subTest(path=path):
                body = self.write(path, path.encode("utf-8"))
                self.assertEqual(body["ok"], True, body)
                self.assertEqual(body["path"], answered)
                self.assertEqual(self.read(on_disk), path.encode("utf-8"))

    def test_plain_write_replaces_the_file_atomically(self):
        target = os.path.join(self.root, "f.txt")
        with open(target, "w") as f:
            f.write("old content")
        os.chmod(target, 0o640)
        os.link(target, os.path.join(self.root, "hardlink.txt"))
        before = os.stat(target).st_ino
        self.assertTrue(self.write("f.txt", b"new")["ok"])
        self.assertEqual(self.read("f.txt"), b"new")
        # A new file took the name in one step: the old inode, still reachable
        # through the hard link, was never written to.
        self.assertNotEqual(os.stat(target).st_ino, before)
        self.assertEqual(self.read("hardlink.txt"), b"old content")
        self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o640)
        self.assertEqual(sorted(os.listdir(self.root)), ["f.txt", "hardlink.txt"], "no temporary file is left")

    def test_append(self):
        self.assertTrue(self.write("log.txt", b"one\n", append=True)["ok"])
        self.assertTrue(self.write("log.txt", b"two\n", append=True)["ok"])
        self.assertEqual(self.read("log.txt"), b"one\ntwo\n")
        self.assertTrue(self.write("log.txt", b"three\n")["ok"])
        self.assertEqual(self.read("log.txt"), b"three\n")

    def test_a_hard_linked_file_is_replaced_never_written_through(self):
        # The outside file shares its content with the name in the project, as
        # a package store's files do; whatever the write, only the project's
        # name may change. Both ways of writing keep to it: by descriptors, and
        # by path where descriptors cannot name folders.
        store = os.path.join(self.outside, "store.txt")
        linked = os.path.join(self.root, "linked.txt")
        by_path = mock.patch.object(os, "supports_dir_fd", set())
        cases = [
            ("append through the agent", True, None),
            ("plain write through the agent", False, None),
            ("append by path", True, by_path),
            ("plain write by path", False, by_path),
        ]
        for what, append, branch in cases:
            with self.subTest(what):
                for name in (store, linked):
                    if os.path.exists(name):
                        os.unlink(name)
                with open(store, "w") as f:
                    f.write("store\n")
                os.chmod(store, 0o640)
                os.link(store, linked)
                if branch is None:
                    self.assertTrue(self.write("linked.txt", b"added\n", append=append)["ok"])
                else:
                    with branch:
                        agent_files.write_file(self.root, "linked.txt", b"added\n", append=append)
                with open(store) as f:
                    self.assertEqual(f.read(), "store\n")
                self.assertEqual(os.stat(store).st_nlink, 1)
                self.assertEqual(self.read("linked.txt"), b"store\nadded\n" if append else b"added\n")
                self.assertEqual(stat.S_IMODE(os.stat(linked).st_mode), 0o640)
                self.assertEqual(sorted(os.listdir(self.root)), ["linked.txt"], "no temporary file is left")

    def test_an_append_to_a_file_of_one_name_stays_in_place(self):
        self.assertTrue(self.write("own.txt", b"one\n")["ok"])
        before = os.stat(os.path.join(self.root, "own.txt")).st_ino
        self.assertTrue(self.write("own.txt", b"two\n", append=True)["ok"])
        self.assertEqual(os.stat(os.path.join(self.root, "own.txt")).st_ino, before)
        self.assertEqual(self.read("own.txt"), b"one\ntwo\n")

    def test_empty_file(self):
        self.assertEqual(self.write("empty.txt", b"")["bytes"], 0)
        self.assertEqual(self.read("empty.txt"), b"")

    def test_invalid_requests(self):
        cases = [
            ({"path": "x", "data_b64": "not base64!"}, 200, {"ok": False, "path": "x", "error": "data_b64 is not valid base64"}),
            ({"path": 5, "data_b64": ""}, 400, {"error": "path must be a string"}),
            ({"path": "x", "data_b64": 5}, 400, {"error": "data_b64 must be a string"}),
            ({"path": "x", "data_b64": "", "append": "yes"}, 400, {"error": "append must be a boolean"}),
            ({"path": "x", "data_b64": "", "expect_root": 5}, 400, {"error": "expect_root must be a string"}),
        ]
        for body, status, answer in cases:
            with self.subTest(body=body):
                resp = self.agent.post("/write_file", body)
                self.assertEqual((resp.status, resp.body), (status, answer))

    def test_write_status_by_run_id(self):
        self.assertEqual(self.agent.post("/write_status", {"run_id": "ws-none"}).body,
                         {"found": False, "run_id": "ws-none"})
        self.write("s.txt", b"x", run_id="ws-ok")
        self.assertEqual(self.agent.post("/write_status", {"run_id": "ws-ok"}).body, {
            "found": True, "status": "done", "run_id": "ws-ok",
            "result": {"ok": True, "path": "s.txt", "error": ""}})
        self.write("../s.txt", b"x", run_id="ws-bad")
        self.assertEqual(self.agent.post("/write_status", {"run_id": "ws-bad"}).body, {
            "found": True, "status": "done", "run_id": "ws-bad",
            "result": {"ok": False, "path": "../s.txt", "error": "path with '..' refused"}})
        self.assertEqual(self.agent.post("/write_status", {}).status, 400)

    def test_a_repeated_run_id_does_not_write_twice(self):
        first = self.write("twice.txt", b"line\n", append=True, run_id="job:0")
        again = self.write("twice.txt", b"line\n", append=True, run_id="job:0")
        self.assertEqual(self.read("twice.txt"), b"line\n")
        self.assertEqual(again, dict(first, repeated=True))
        other = self.write("twice.txt", b"other\n", append=True, run_id="job:0")
        self.assertEqual(other, {"ok": False, "run_id": "job:0", "error": "run_id already used for a different write"})

    def test_rebinding_moves_writes_to_the_new_root(self):
        other = os.path.join(os.path.dirname(self.root), "second")
        os.mkdir(other)
        self.agent.bind(other)
        self.assertTrue(self.write("moved.txt")["ok"])
        self.assertTrue(os.path.exists(os.path.join(other, "moved.txt")))
        self.assertFalse(os.path.exists(os.path.join(self.root, "moved.txt")))

    def test_a_write_meant_for_another_root_is_refused_until_bound_again(self):
        # The page says which root it bound; a folder bound meanwhile by
        # another call of the page must not receive the file.
        other = os.path.join(os.path.dirname(self.root), "second")
        os.mkdir(other)
        self.agent.bind(other)
        resp = self.agent.post("/write_file", {"path": "meant.txt", "data_b64": b64(b"x"), "run_id": "meant",
                                               "expect_root": self.root + "/"})
        self.assertEqual((resp.status, resp.body),
                         (409, {"error": "another project folder is bound", "code": "binding_changed"}))
        self.assertEqual(os.listdir(other), [])
        self.agent.bind(self.root)
        resp = self.agent.post("/write_file", {"path": "meant.txt", "data_b64": b64(b"x"), "run_id": "meant",
                                               "expect_root": self.root})
        self.assertEqual(resp.body["ok"], True, resp.body)
        self.assertEqual(self.read("meant.txt"), b"x")

    def test_a_folder_swapped_for_a_link_never_leads_the_write_outside(self):
        # Another process swaps "sub" between a real folder and a link to the
        # outside folder, as fast as it can, while the writes go on. Whatever
        # each write meets, nothing may land outside.
        os.mkdir(os.path.join(self.root, "sub"))
        os.symlink(self.outside, os.path.join(self.root, "link-held"))
        stop_file = os.path.join(os.path.dirname(self.root), "stop")
        swapper = subprocess.Popen([sys.executable, "-c", _SWAPPER, self.root, stop_file])
        try:
            answers = [self.agent.post("/write_file", {"path": "sub/x.txt", "data_b64": b64(b"race"),
                                                       "run_id": "race-%d" % i}) for i in range(500)]
        finally:
            open(stop_file, "w").close()
            swapper.wait(10)
        self.assertEqual(sorted(os.listdir(self.outside)), ["secret.txt"])
        for resp in answers:
            self.assertEqual(resp.status, 200, resp.body)
            self.assertTrue(resp.body["ok"] or resp.body["error"], resp.body)

    def test_new_files_get_the_umask_which_is_never_changed(self):
        # Writes run beside other threads; a umask of 0 for a moment would
        # make what those threads create meanwhile writable by everyone.
        old = os.umask(0o027)
        os.umask(old)
        try:
            os.umask(0o027)
            with mock.patch("os.umask", side_effect=AssertionError("umask changed during a write")):
                agent_files.write_file(self.root, "new/file.txt", b"x", append=False)
                agent_files.write_file(self.root, "new/log.txt", b"x", append=True)
        finally:
            os.umask(old)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.root, "new/file.txt")).st_mode), 0o640)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.root, "new/log.txt")).st_mode), 0o640)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.root, "new")).st_mode), 0o750)

    def test_a_failed_write_leaves_no_folder_behind(self):
        with mock.patch("os.replace", side_effect=OSError(28, "No space left on device")):
            with self.assertRaises(agent_files.WriteRefused):
                agent_files.write_file(self.root, "made/deeper/f.txt", b"x", append=False)
        self.assertFalse(os.path.exists(os.path.join(self.root, "made")))
        self.assertEqual([n for n in os.listdir(self.root) if n.endswith(".tmp")], [])


class UnboundWriteTest(unittest.TestCase):
    def test_writes_need_a_bound_project(self):
        agent = AgentProcess()
        self.addCleanup(agent.stop)
        resp = agent.post("/write_file", {"path": "a.txt", "data_b64": "", "run_id": "w"})
        self.assertEqual(resp.body, {"ok": False, "path": "a.txt", "error": "no project bound", "run_id": "w"})


if __name__ == "__main__":
    unittest.main()
