"""Test support: starts the real agent as a child process, as the host does,
and talks HTTP to it. Used by the test_*.py files and by bench/."""

import http.client
import json
import os
import secrets
import signal
import subprocess
import sys
import threading
import time
from typing import Dict, NamedTuple, Optional

AGENT_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "agent.py")

# A fixed grant key, as the host would pass it (64 lowercase hex digits).
TEST_KEY = bytes(range(32))


class Response(NamedTuple):
    status: int
    headers: Dict[str, str]  # lower-case names
    body: Optional[object]  # parsed JSON, or None for an empty body


class AgentProcess:
    """One running agent and an HTTP client for it."""

    def __init__(self, env: Optional[Dict[str, str]] = None, key: Optional[bytes] = TEST_KEY,
                 user: Optional[str] = None, python: str = sys.executable):
        full_env = {k: v for k, v in os.environ.items() if not k.startswith("QUORIX_")}
        if key is not None:
            full_env["QUORIX_CONSENT_KEY"] = key.hex()
        full_env.update(env or {})
        self.key = key
        # Like the host: stdin is a pipe that stays open and is never written.
        self.proc = subprocess.Popen(
            [python, AGENT_PATH], env=full_env, user=user,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
        )
        self.first_line = self._read_first_line(timeout=15)
        self.handshake = json.loads(self.first_line)
        self.port = self.handshake["port"]
        self.token = self.handshake["token"]
        self.admin_token = self.handshake["admin_token"]
        self.instance = self.handshake["instance"]
        self.stderr_chunks = []
        self._stderr_thread = threading.Thread(target=self._drain_stderr, daemon=True)
        self._stderr_thread.start()
        self._stdout_thread = threading.Thread(target=self._drain_stdout, daemon=True)
        self._stdout_thread.start()

    def _read_first_line(self, timeout: float) -> str:
        box = {}

        def read():
            box["line"] = self.proc.stdout.readline()

        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        reader.join(timeout)
        if "line" not in box or not box["line"]:
            self.proc.kill()
            self.proc.wait()
            err = self.proc.stderr.read().decode("utf-8", "replace")
            for stream in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
                stream.close()
            raise RuntimeError("agent gave no handshake; stderr: " + err)
        return box["line"].decode("utf-8")

    def _drain_stderr(self) -> None:
        for line in self.proc.stderr:
            self.stderr_chunks.append(line.decode("utf-8", "replace"))

    def _drain_stdout(self) -> None:
        for _ in self.proc.stdout:
            pass

    def request(self, method: str, path: str, body=None, *, token: Optional[str] = "default",
                headers: Optional[Dict[str, str]] = None, raw: Optional[bytes] = None,
                content_type: Optional[str] = "application/json", timeout: float = 30) -> Response:
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            hdrs = {}
            if token == "default":
                hdrs["X-Agent-Token"] = self.token
            elif token is not None:
                hdrs["X-Agent-Token"] = token
            data = raw
            if data is None and body is not None:
                data = json.dumps(body).encode("utf-8")
            if data is not None and content_type is not None:
                hdrs["Content-Type"] = content_type
            hdrs.update(headers or {})
            conn.request(method, path, body=data, headers=hdrs)
            resp = conn.getresponse()
            payload = resp.read()
            parsed = json.loads(payload) if payload else None
            return Response(resp.status, {k.lower(): v for k, v in resp.getheaders()}, parsed)
        finally:
            conn.close()

    def post(self, path: str, body: dict, **kwargs) -> Response:
        return self.request("POST", path, body, **kwargs)

    def bind(self, directory: str) -> str:
        resp = self.post("/admin/project", {"project_id": "local", "dir": directory},
                         headers={"X-Agent-Admin": self.admin_token})
        assert resp.status == 200 and resp.body["ok"], resp
        return resp.body["project"]

    def grant(self, command: str, project: str, run_id: str, **overrides) -> str:
        """A grant signed exactly as the host signs it."""
        import agent_grants

        claims = {
            "command": command, "cwd": "", "exp": int(time.time()) + 45,
            "instance": self.instance, "nonce": secrets.token_hex(16),
            "project": project, "run_id": run_id,
        }
        claims.update(overrides)
        return agent_grants.sign(self.key, claims)

    def stop(self) -> int:
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        self._stderr_thread.join(5)
        self._stdout_thread.join(5)
        for stream in (self.proc.stdout, self.proc.stderr):
            stream.close()
        return self.proc.returncode

    @property
    def stderr_text(self) -> str:
        return "".join(self.stderr_chunks)
