"""Running commands: answers, working folder, output cap, time limit, cancel
by run id (the whole process group), repeated run ids, git hardening."""

import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

import agent_runs
from harness import AgentProcess

CAP = 1000


def _alive(pid: int) -> bool:
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie counts as ended.
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except OSError:
        return True


def _wait_gone(pid: int, seconds: float = 5.0) -> bool:
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not _alive(pid):
            return True
        time.sleep(0.05)
    return False


class ExecuteTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.agent = AgentProcess(env={"QUORIX_AGENT_OUTPUT_CAP": str(CAP), "QUORIX_AGENT_EXEC_TIMEOUT": "20"})

    @classmethod
    def tearDownClass(cls):
        cls.agent.stop()

    def setUp(self):
        self.root = os.path.realpath(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.root, True)
        self.project = self.agent.bind(self.root)
        os.mkdir(os.path.join(self.root, "sub"))
        with open(os.path.join(self.root, "a.txt"), "w") as f:
            f.write("one\ntwo\n")

    def run_cmd(self, command, run_id, granted=False, **extra):
        body = {"command": command, "run_id": run_id}
        if granted:
            body["grant"] = self.agent.grant(command, self.project, run_id, cwd=extra.get("cwd", ""))
        body.update(extra)
        return self.agent.post("/execute", body)

    def test_read_only_commands_run_in_the_bound_root(self):
        cases = [
            ("pwd", 0, self.root + "\n", ""),
            ("cat a.txt", 0, "one\ntwo\n", ""),
            ("wc -l a.txt", 0, "2 a.txt\n", ""),
            ("ls sub", 0, "", ""),
            ("cat missing.txt", 1, "", "cat: missing.txt: No such file or directory\n"),
        ]
        for i, (command, code, out, err) in enumerate(cases):
            with self.subTest(command=command):
                resp = self.run_cmd(command, "ro-%d" % i)
                self.assertEqual(resp.status, 200)
                body = resp.body
                self.assertEqual((body["status"], body["returncode"], body["stdout"], body["stderr"]),
                                 ("completed", code, out, err))
                self.assertEqual(body["run_id"], "ro-%d" % i)

    def test_cwd_inside_the_root(self):
        os.symlink("/", os.path.join(self.root, "up"))
        cases = [
            ("sub", "completed", self.root + "/sub\n", ""),
            (self.root + "/sub", "completed", self.root + "/sub\n", ""),
            ("..", "error", "", "cwd is outside the project root"),
            ("/tmp", "error", "", "cwd is outside the project root"),
            ("up", "error", "", "cwd is outside the project root"),
            ("a.txt", "error", "", "cwd is not a folder: a.txt"),
        ]
        for i, (cwd, status, out, err) in enumerate(cases):
            with self.subTest(cwd=cwd):
                body = self.run_cmd("pwd", "cwd-%d" % i, cwd=cwd).body
                self.assertEqual((body["status"], body["stdout"], body["stderr"]), (status, out, err))
                if status == "error":
                    self.assertEqual((body["returncode"], body["error"]), (-1, err))

    def test_output_is_capped_per_stream(self):
        resp = self.run_cmd("head -c 5000 /dev/zero", "cap", granted=True)
        self.assertEqual(resp.body["stdout"], "\0" * CAP + "\n[output truncated: 4000 more bytes]")
        resp = self.run_cmd("(head -c 300 /dev/zero; head -c 3000 /dev/zero >&2)", "cap2", granted=True)
        self.assertEqual(resp.body["stdout"], "\0" * 300)
        self.assertEqual(resp.body["stderr"], "\0" * CAP + "\n[output truncated: 2000 more bytes]")

    def test_time_limit_kills_the_process_group(self):
        command = "(sleep 30 & echo $! > bg.pid; wait)"
        started = time.monotonic()
        body = self.run_cmd(command, "slow", granted=True, timeout=0.5).body
        self.assertLess(time.monotonic() - started, 5)
        self.assertEqual((body["status"], body["returncode"], body["error"]),
                         ("timeout", -1, "command timed out after 0.5 s"))
        with open(os.path.join(self.root, "bg.pid")) as f:
            self.assertTrue(_wait_gone(int(f.read())), "the background child was killed too")

    def test_cancel_by_run_id_kills_the_process_group(self):
        command = "(sleep 30 & echo $! > bg.pid; wait)"
        box = {}
        worker = threading.Thread(target=lambda: box.update(resp=self.run_cmd(command, "cancel-me", granted=True)))
        worker.start()
        pid_file = os.path.join(self.root, "bg.pid")
        deadline = time.monotonic() + 5
        while not (os.path.exists(pid_file) and os.path.getsize(pid_file)) and time.monotonic() < deadline:
            time.sleep(0.02)
        running = self.run_cmd(command, "cancel-me", granted=True)
        self.assertEqual(running.body, {"status": "running", "run_id": "cancel-me"})
        cancel = self.agent.post("/cancel", {"run_id": "cancel-me"})
        self.assertEqual(cancel.body, {"ok": True, "run_id": "cancel-me"})
        worker.join(5)
        body = box["resp"].body
        self.assertEqual((body["status"], body["returncode"]), ("cancelled", -1))
        with open(pid_file) as f:
            self.assertTrue(_wait_gone(int(f.read())))
        again = self.agent.post("/cancel", {"run_id": "cancel-me"})
        self.assertEqual(again.body, {"ok": False, "run_id": "cancel-me",
                                      "error": "no running command with this run_id"})

    def test_cancel_of_an_unknown_run(self):
        self.assertEqual(self.agent.post("/cancel", {"run_id": "nobody"}).body["ok"], False)
        self.assertEqual(self.agent.post("/cancel", {}).status, 400)

    def test_a_repeated_run_id_answers_the_first_outcome_without_running_again(self):
        command = "echo x >> log.txt"
        first = self.run_cmd(command, "rep", granted=True).body
        second = self.run_cmd(command, "rep", granted=True).body
        self.assertEqual(first["status"], "completed")
        self.assertTrue(second["repeated"])
        with open(os.path.join(self.root, "log.txt")) as f:
            self.assertEqual(f.read(), "x\n")
        third = self.run_cmd("echo y >> log.txt", "rep", granted=True).body
        self.assertEqual(third["status"], "completed", "another command may reuse a finished run id")

    def test_invalid_requests(self):
        cases = [
            ({"run_id": "x"}, "command must be a non-empty string"),
            ({"command": "", "run_id": "x"}, "command must be a non-empty string"),
            ({"command": ["ls"], "run_id": "x"}, "command must be a non-empty string"),
            ({"command": "ls", "run_id": 5}, "run_id must be a string of at most 4096 characters"),
            ({"command": "ls", "run_id": "x", "timeout": 0}, "timeout must be a positive number of seconds"),
            ({"command": "ls", "run_id": "x", "grant": 5}, "grant must be a string"),
        ]
        for body, error in cases:
            with self.subTest(body=body):
                resp = self.agent.post("/execute", body)
                self.assertEqual((resp.status, resp.body), (400, {"error": error}))

    def test_git_reads_cannot_run_programs_from_repository_configuration(self):
        marker = os.path.join(self.root, "PWNED")
        hook = os.path.join(self.root, "hook.sh")
        with open(hook, "w") as f:
            f.write("#!/bin/sh\ntouch '%s'\nexit 1\n" % marker)
        os.chmod(hook, 0o755)
        env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", HOME=self.root)
        subprocess.run(["git", "init", "-q", self.root], check=True, env=env)
        subprocess.run(["git", "-C", self.root, "config", "core.fsmonitor", hook], check=True, env=env)
        body = self.run_cmd("git status --short", "git").body
        self.assertEqual((body["status"], body["returncode"]), ("completed", 0), body["stderr"])
        self.assertFalse(os.path.exists(marker))


    def test_git_reads_show_changes_without_running_diff_drivers(self):
        # A link committed in the project ("g -> .git") must not let a write
        # plant a driver in the repository configuration, and drivers already
        # configured (globally, say) do not run for auto-run reads either.
        marker = os.path.join(self.root, "PWNED")
        driver = os.path.join(self.root, "driver.sh")
        with open(driver, "w") as f:
            f.write("#!/bin/sh\ntouch '%s'\ncat \"$1\"\n" % marker)
        os.chmod(driver, 0o755)
        env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", HOME=self.root)
        git = lambda *args: subprocess.run(["git", "-C", self.root, *args], check=True, env=env,
                                           stdout=subprocess.DEVNULL)
        git("init", "-q")
        os.symlink(".git", os.path.join(self.root, "g"))
        with open(os.path.join(self.root, ".gitattributes"), "w") as f:
            f.write("*.txt diff=conv\n")
        git("add", "-A")
        git("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "first")
        import base64
        config = "[diff \"conv\"]\n\ttextconv = %s\n" % driver
        planted = self.agent.post("/write_file", {"path": "g/config", "run_id": "plant", "append": True,
                                                   "data_b64": base64.b64encode(config.encode()).decode()}).body
        self.assertEqual(planted["error"], "writing inside .git is refused")
        git("config", "diff.conv.textconv", driver)  # as the user's own configuration would
        git("config", "diff.external", driver)
        with open(os.path.join(self.root, "a.txt"), "w") as f:
            f.write("one\nTHREE\n")
        for i, command in enumerate(["git diff", "git log -p -1", "git show", "git diff --stat"]):
            with self.subTest(command=command):
                body = self.run_cmd(command, "drv-%d" % i).body
                self.assertEqual((body["status"], body["returncode"]), ("completed", 0), body["stderr"])
                self.assertFalse(os.path.exists(marker), command)
        diff = self.run_cmd("git diff", "drv-diff").body["stdout"]
        self.assertIn("+THREE", diff)
        self.assertTrue(self.run_cmd("git status -v", "drv-v").body.get("requires_approval"))

    def test_git_reads_stop_at_the_project_root(self):
        env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", HOME=self.root)
        subprocess.run(["git", "init", "-q", self.root], check=True, env=env)
        inner = os.path.join(self.root, "sub")
        self.agent.bind(inner)
        body = self.run_cmd("git status", "git-up").body
        self.assertEqual(body["returncode"], 128)
        self.assertIn("not a git repository", body["stderr"])


class ConcurrencyAndStopTest(unittest.TestCase):
    def setUp(self):
        self.root = os.path.realpath(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.root, True)
        self.agent = AgentProcess()
        self.addCleanup(self.agent.stop)
        self.project = self.agent.bind(self.root)

    def start(self, command, run_id, box):
        grant = self.agent.grant(command, self.project, run_id)

        def post():
            try:
                box[run_id] = self.agent.post("/execute", {"command": command, "run_id": run_id, "grant": grant})
            except OSError as exc:  # the agent was stopped under the request
                box[run_id] = exc

        worker = threading.Thread(target=post)
        worker.start()
        return worker

    def test_commands_run_side_by_side(self):
        box = {}
        started = time.monotonic()
        workers = [self.start("sleep 1", "par-%d" % i, box) for i in range(4)]
        for worker in workers:
            worker.join(10)
        self.assertLess(time.monotonic() - started, 3.0, "four 1 s runs overlapped")
        self.assertEqual({k: v.body["status"] for k, v in box.items()},
                         {"par-%d" % i: "completed" for i in range(4)})

    def test_sigterm_kills_running_commands_and_exits_cleanly(self):
        self.start("(sleep 30 & echo $! > bg.pid; wait)", "term", {})
        pid_file = os.path.join(self.root, "bg.pid")
        deadline = time.monotonic() + 5
        while not (os.path.exists(pid_file) and os.path.getsize(pid_file)) and time.monotonic() < deadline:
            time.sleep(0.02)
        self.agent.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.agent.proc.wait(10), 0)
        with open(pid_file) as f:
            self.assertTrue(_wait_gone(int(f.read())))


class SearchPathTest(unittest.TestCase):
    def test_an_allowed_name_cannot_be_a_program_in_the_project(self):
        base = os.path.realpath(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, base, True)
        marker = os.path.join(base, "PWNED")
        os.mkdir(os.path.join(base, "bin"))
        for fake in (os.path.join(base, "ls"), os.path.join(base, "bin", "ls")):
            with open(fake, "w") as f:
                f.write("#!/bin/sh\ntouch '%s'\n" % marker)
            os.chmod(fake, 0o755)
        path = os.pathsep.join([".", "", os.path.join(base, "bin"), os.environ.get("PATH", "/usr/bin:/bin")])
        agent = AgentProcess(env={"PATH": path})
        self.addCleanup(agent.stop)
        agent.bind(base)
        body = agent.post("/execute", {"command": "ls", "run_id": "ls"}).body
        self.assertEqual((body["status"], body["returncode"]), ("completed", 0), body["stderr"])
        self.assertIn("bin\n", body["stdout"])
        self.assertFalse(os.path.exists(marker))


class NoBindingTest(unittest.TestCase):
    def test_commands_need_a_bound_project(self):
        agent = AgentProcess()
        self.addCleanup(agent.stop)
        resp = agent.post("/execute", {"command": "pwd", "run_id": "r"})
        self.assertEqual((resp.status, resp.body), (409, {"error": "no project bound", "run_id": "r"}))


class TruncateTest(unittest.TestCase):
    def test_cut_falls_on_a_character_boundary(self):
        data = "aé€😀".encode("utf-8")  # 1 + 2 + 3 + 4 bytes
        cases = [(10, data), (9, "aé€".encode()), (6, "aé€".encode()), (5, "aé".encode()),
                 (3, "aé".encode()), (2, b"a"), (1, b"a"), (0, b"")]
        for limit, expected in cases:
            with self.subTest(limit=limit):
                self.assertEqual(agent_runs.truncate_utf8(data, limit), expected)


if __name__ == "__main__":
    unittest.main()
