"""Reads answer a file's exact bytes or refuse; checked saves write only over
the file the editor read. Through the real agent over HTTP."""

import base64
import hashlib
import os
import shutil
import tempfile
import unittest

from harness import AgentProcess


def b64(data: bytes) -> str:
    return base64.b64encode(data).decode("ascii")


class ReadAndCheckedSave(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.base = tempfile.mkdtemp(prefix="quorix-read-")
        cls.root = os.path.join(cls.base, "project")
        cls.outside = os.path.join(cls.base, "outside")
        os.makedirs(os.path.join(cls.root, "src"))
        os.makedirs(cls.outside)
        with open(os.path.join(cls.outside, "secret.txt"), "wb") as out:
            out.write(b"outside\n")
        cls.agent = AgentProcess(env={"QUORIX_AGENT_MAX_BODY": str(64 << 20)})
        cls.agent.bind(cls.root)
        cls.real_root = os.path.realpath(cls.root)

    @classmethod
    def tearDownClass(cls):
        cls.agent.stop()
        shutil.rmtree(cls.base, ignore_errors=True)

    def put(self, rel: str, data: bytes) -> None:
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)

    def read(self, rel: str):
        return self.agent.post("/read_file", {"path": rel, "expect_root": self.real_root})

    def test_answers_the_exact_bytes_with_size_time_and_hash(self):
        cases = {
            "crlf.txt": b"one\r\ntwo\r\n",
            "bom.txt": b"\xef\xbb\xbfwith mark\n",
            "no-final-newline.txt": b"last line",
            "latin1.txt": b"caf\xe9\n",  # not UTF-8: must come back as it is, not replaced
            "big.txt": b"x" * (2 << 20),  # more than the 1 MiB a command's output keeps
        }
        for name, data in cases.items():
            with self.subTest(name):
                self.put(name, data)
                answer = self.read(name)
                self.assertEqual(answer.status, 200, answer.body)
                self.assertEqual(base64.b64decode(answer.body["data_b64"]), data)
                self.assertEqual(answer.body["size"], len(data))
                self.assertEqual(answer.body["sha256"], hashlib.sha256(data).hexdigest())
                self.assertEqual(answer.body["mtime_ms"], os.stat(os.path.join(self.root, name)).st_mtime_ns // 1_000_000)
                self.assertFalse(answer.body["too_large"])

    def test_a_file_over_the_limit_answers_its_size_only(self):
        with open(os.path.join(self.root, "huge.bin"), "wb") as out:
            out.truncate((5 << 20) + 1)
        answer = self.read("huge.bin")
        self.assertEqual(answer.status, 200)
        self.assertTrue(answer.body["too_large"])
        self.assertEqual(answer.body["size"], (5 << 20) + 1)
        self.assertNotIn("data_b64", answer.body)

    def test_refusals_are_errors_never_empty_files(self):
        os.symlink(os.path.join(self.outside, "secret.txt"), os.path.join(self.root, "link-out.txt"))
        os.symlink(self.outside, os.path.join(self.root, "dir-out"))
        os.mkfifo(os.path.join(self.root, "pipe"))
        os.makedirs(os.path.join(self.root, ".git"), exist_ok=True)
        self.put(".git/config", b"[core]\n")
        cases = [
            ("missing.txt", 404, "not_found"),
            ("src", 422, "not_file"),
            ("pipe", 422, "not_file"),
            ("link-out.txt", 422, "outside"),
            ("dir-out/secret.txt", 422, "outside"),
            ("../outside/secret.txt", 400, "bad_path"),
            ("/etc/passwd", 400, "bad_path"),
            (".git/config", 422, "git"),
        ]
        for path, status, code in cases:
            with self.subTest(path):
                answer = self.read(path)
                self.assertEqual((answer.status, answer.body.get("code")), (status, code), answer.body)
                self.assertNotIn("data_b64", answer.body)

    def test_a_link_inside_the_root_reads_its_file(self):
        self.put("src/real.txt", b"real\n")
        os.symlink("src/real.txt", os.path.join(self.root, "alias.txt"))
        answer = self.read("alias.txt")
        self.assertEqual(base64.b64decode(answer.body["data_b64"]), b"real\n")

    def test_a_call_for_another_bound_folder_is_refused(self):
        self.put("a.txt", b"a\n")
        answer = self.agent.post("/read_file", {"path": "a.txt", "expect_root": "/somewhere/else"})
        self.assertEqual((answer.status, answer.body["code"]), (409, "binding_changed"))

    def test_checked_save_writes_only_over_the_file_that_was_read(self):
        self.put("doc.txt", b"v1\r\n")
        first = self.read("doc.txt").body
        saved = self.agent.post("/save_file", {"path": "doc.txt", "data_b64": b64(b"v2\r\n"),
                                               "expected_sha256": first["sha256"], "expect_root": self.real_root})
        self.assertEqual(saved.status, 200, saved.body)
        self.assertEqual(saved.body["sha256"], hashlib.sha256(b"v2\r\n").hexdigest())
        with open(os.path.join(self.root, "doc.txt"), "rb") as src:
            self.assertEqual(src.read(), b"v2\r\n")

        # Someone else changed it on disk: the stale editor's save is refused and says so.
        self.put("doc.txt", b"changed elsewhere\n")
        stale = self.agent.post("/save_file", {"path": "doc.txt", "data_b64": b64(b"v3\n"),
                                               "expected_sha256": saved.body["sha256"], "expect_root": self.real_root})
        self.assertEqual(stale.status, 200)
        self.assertEqual((stale.body["ok"], stale.body["conflict"]), (False, True))
        self.assertEqual(stale.body["sha256"], hashlib.sha256(b"changed elsewhere\n").hexdigest())
        with open(os.path.join(self.root, "doc.txt"), "rb") as src:
            self.assertEqual(src.read(), b"changed elsewhere\n")

        # Deleted on disk: a conflict with no hash; a save that means "new file" expects null.
        os.unlink(os.path.join(self.root, "doc.txt"))
        gone = self.agent.post("/save_file", {"path": "doc.txt", "data_b64": b64(b"v3\n"), "expected_sha256": saved.body["sha256"]})
        self.assertEqual((gone.body["conflict"], gone.body["sha256"]), (True, None))
        fresh = self.agent.post("/save_file", {"path": "doc.txt", "data_b64": b64(b"v3\n"), "expected_sha256": None})
        self.assertTrue(fresh.body["ok"], fresh.body)

        # Overwrite on purpose: no expected hash at all.
        self.put("doc.txt", b"theirs\n")
        forced = self.agent.post("/save_file", {"path": "doc.txt", "data_b64": b64(b"mine\n")})
        self.assertTrue(forced.body["ok"])
        with open(os.path.join(self.root, "doc.txt"), "rb") as src:
            self.assertEqual(src.read(), b"mine\n")

    def test_checked_save_stays_in_the_root(self):
        os.symlink(self.outside, os.path.join(self.root, "out"))
        answer = self.agent.post("/save_file", {"path": "out/secret.txt", "data_b64": b64(b"x"), "expected_sha256": None})
        self.assertEqual(answer.status, 422, answer.body)
        with open(os.path.join(self.outside, "secret.txt"), "rb") as src:
            self.assertEqual(src.read(), b"outside\n")


if __name__ == "__main__":
    unittest.main()
