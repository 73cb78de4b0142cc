"""The grant key stays out of reach of every program the agent runs: not in
any process's environment or command line, not in the agent's memory or open
files, not in any file the agent's user could have written."""

import os
import pwd
import secrets
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import agent_key
from harness import AgentProcess

# Run by the agent. Reads the key's forms from the file named first (masked,
# so the file itself holds no key), then every readable /proc/*/environ,
# /proc/*/cmdline, the memory of every process it may read, their open
# files, and every file changed since the agent started in the folders given
# after the skipped pids. Prints one line per finding.
_SEARCH = r"""
import os, re, sys
mask_file, since, skip = sys.argv[1], float(sys.argv[2]), set(sys.argv[3].split(","))
folders = sys.argv[4:]
with open(mask_file, "rb") as f:
    masked, mask = f.read().split(b"\n")[:2]
key = bytes(a ^ b for a, b in zip(bytes.fromhex(masked.decode()), bytes.fromhex(mask.decode())))
needles = [key, key.hex().encode(), key.hex().upper().encode()]
skip.add(str(os.getpid()))
def found(where, data):
    for needle in needles:
        if needle in data:
            print("key found in", where)
def read(path, limit=64 << 20):
    try:
        with open(path, "rb") as f:
            return f.read(limit)
    except OSError:
        return b""
checked = 0
for pid in filter(str.isdigit, os.listdir("/proc")):
    if pid in skip:
        continue
    for name in ("environ", "cmdline"):
        data = read("/proc/%s/%s" % (pid, name))
        checked += bool(data)
        found("/proc/%s/%s" % (pid, name), data)
    try:
        mem = open("/proc/%s/mem" % pid, "rb", buffering=0)
    except OSError:
        mem = None
    if mem is not None:
        with mem, open("/proc/%s/maps" % pid) as maps:
            for line in maps:
                fields = line.split()
                if "r" not in fields[1] or (len(fields) > 5 and fields[5] in ("[vvar]", "[vsyscall]")):
                    continue
                start, end = (int(x, 16) for x in fields[0].split("-"))
                try:
                    mem.seek(start)
                    found("/proc/%s/mem" % pid, mem.read(min(end - start, 256 << 20)))
                except (OSError, OverflowError, ValueError):
                    pass
    try:
        fds = os.listdir("/proc/%s/fd" % pid)
    except OSError:
        fds = []
    for fd in fds:
        path = "/proc/%s/fd/%s" % (pid, fd)
        try:
            if os.path.isfile(path):
                found(path, read(path))
        except OSError:
            pass
for folder in folders:
    for top, dirs, files in os.walk(folder, onerror=lambda e: None):
        for name in files:
            path = os.path.join(top, name)
            try:
                st = os.lstat(path)
            except OSError:
                continue
            if os.path.stat.S_ISREG(st.st_mode) and max(st.st_mtime, st.st_ctime) >= since:
                found(path, read(path))
print("checked", checked)
"""


class KeyOutOfReachTest(unittest.TestCase):
    def test_a_command_run_by_the_agent_finds_the_key_nowhere(self):
        # As an unprivileged user when the tests can arrange it, the case the
        # key must hold against: programs of the agent's own user.
        user = "nobody" if os.geteuid() == 0 else None
        python = shutil.which("python3", path="/usr/bin:/bin") if user else sys.executable
        base = os.path.realpath(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, base, True)
        root = os.path.join(base, "project")
        os.mkdir(root)
        key = secrets.token_bytes(32)
        mask = secrets.token_bytes(32)
        with open(os.path.join(root, "needle"), "w") as f:
            f.write(bytes(a ^ b for a, b in zip(key, mask)).hex() + "\n" + mask.hex() + "\n")
        with open(os.path.join(root, "search.py"), "w") as f:
            f.write(_SEARCH)
        if user:
            entry = pwd.getpwnam(user)
            for path in (base, root, os.path.join(root, "needle"), os.path.join(root, "search.py")):
                os.chown(path, entry.pw_uid, entry.pw_gid)
        started = time.time() - 1
        agent = AgentProcess(key=key, user=user, python=python)
        self.addCleanup(agent.stop)
        project = agent.bind(root)
        # The key works: a grant signed with it runs.
        folders = [tempfile.gettempdir(), "/var/tmp", "/dev/shm", "/run", base]
        home = os.path.expanduser("~" + (user or ""))
        if os.path.isdir(home):
            folders.append(home)
        command = "%s search.py needle %d %d %s" % (python, started, os.getpid(), " ".join(folders))
        body = agent.post("/execute", {"command": command, "run_id": "search",
                                       "grant": agent.grant(command, project, "search")}).body
        self.assertEqual((body["status"], body["returncode"]), ("completed", 0), body["stderr"])
        self.assertNotIn("key found", body["stdout"])
        self.assertRegex(body["stdout"], r"checked [1-9]")
        # The agent itself still has it: its environment at start did not.
        with open("/proc/%d/environ" % agent.proc.pid, "rb") as f:
            self.assertNotIn(b"QUORIX_CONSENT_KEY", f.read())


class ReceiveKeyTest(unittest.TestCase):
    def test_the_key_comes_through_the_pipe_and_the_pipe_is_closed(self):
        read_end, write_end = os.pipe()
        os.write(write_end, b"ab" * 32)
        os.close(write_end)
        argv, text, piped = agent_key.receive_key(["agent.py", "--x", agent_key.KEY_FD_OPTION + str(read_end)])
        self.assertEqual((argv, text, piped), (["agent.py", "--x"], "ab" * 32, True))
        with self.assertRaises(OSError):
            os.fstat(read_end)

    def test_without_the_option_the_environment_is_used(self):
        old = os.environ.get(agent_key.ENV_KEY)
        os.environ[agent_key.ENV_KEY] = "cd" * 32
        try:
            self.assertEqual(agent_key.receive_key(["agent.py"]), (["agent.py"], "cd" * 32, False))
        finally:
            if old is None:
                del os.environ[agent_key.ENV_KEY]
            else:
                os.environ[agent_key.ENV_KEY] = old


if __name__ == "__main__":
    unittest.main()
