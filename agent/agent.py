#!/usr/bin/env python3
"""QUORIX local agent: runs commands and writes files in the bound project
folder for the desktop pages, over HTTP on 127.0.0.1.

The host starts this script with the grant key in QUORIX_CONSENT_KEY and reads
the first line on standard output: the handshake JSON with the port and tokens.
Python 3.9+ standard library only; the sibling agent_*.py modules must sit in
the same folder.
"""

import os
import sys

# The sibling modules live next to this script, wherever the host installed it;
# that folder may not be writable, so no bytecode cache is written there.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True

import agent_key  # noqa: E402

if __name__ == "__main__":
    # First of all, before the slower imports: the key must not stay in this
    # process's starting environment, which /proc keeps showing.
    agent_key.restart_without_key_in_environment()

import base64  # noqa: E402
import binascii  # noqa: E402
import hashlib  # noqa: E402
import hmac  # noqa: E402
import json  # noqa: E402
import re  # noqa: E402
import secrets  # noqa: E402
import shutil  # noqa: E402
import signal  # noqa: E402
import socket  # noqa: E402
import subprocess  # noqa: E402
import threading  # noqa: E402
import uuid  # noqa: E402
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer  # noqa: E402
from typing import Dict, Optional, Tuple  # noqa: E402

import agent_files  # noqa: E402
import agent_file_api  # noqa: E402
import agent_git  # noqa: E402
import agent_grants  # noqa: E402
import agent_policy  # noqa: E402
import agent_runs  # noqa: E402

VERSION = "1.0.0"
WINDOWS = os.name == "nt"

DESKTOP_ORIGIN = "quorix://localhost"
DEFAULT_SERVICE_ORIGIN = "http://127.0.0.1:8787"

# Limits, each overridable through the environment for tests and tuning.
DEFAULT_EXEC_TIMEOUT = 120.0  # seconds; the page waits 150 s for /execute
DEFAULT_OUTPUT_CAP = 1 << 20  # bytes kept of each output stream
DEFAULT_MAX_BODY = 32 << 20  # bytes; an 8 MiB upload is about 11 MiB as base64
MAX_RUNNING = 16
PICK_FOLDER_TIMEOUT = 300.0  # seconds; the page waits 320 s
MAX_FIELD = 4096  # characters of run ids, cwd and project ids
MAX_COMMAND = 65536

_PROJECT_ID = re.compile(r"[A-Za-z0-9_.-]{1,64}\Z")


def _env_number(env: Dict[str, str], name: str, default: float) -> float:
    try:
        value = float(env.get(name, ""))
    except ValueError:
        return default
    return value if value > 0 else default


class BadRequest(Exception):
    """A malformed request: answered 400 with the message as ``error``."""


class Unprocessable(Exception):
    """A well-formed request asking for what cannot be: answered 422."""


class BindingChanged(Exception):
    """The request names a root (``expect_root``) other than the one bound
    now: another page call bound another folder meanwhile. Answered 409, and
    the page binds its folder again."""


def _os_text(value: str, name: str) -> str:
    """``value`` when the operating system can take it as a name or argument;
    a lone surrogate from JSON ("\\ud800") cannot be encoded and is refused
    here rather than failing deep inside a system call."""
    try:
        os.fsencode(value)
    except UnicodeError:
        raise BadRequest(name + " is not valid text") from None
    return value


class CwdRefused(Exception):
    """The requested working folder is unusable; the message says why."""


class Binding:
    """The project bound last through /admin/project."""

    def __init__(self, project: str, root: str):
        self.project = project
        self.root = root


class Agent:
    """All state of one agent instance; the HTTP handler calls its methods."""

    def __init__(self, env: Dict[str, str]):
        self.token = secrets.token_urlsafe(32)
        self.admin_token = secrets.token_urlsafe(32)
        self.instance = uuid.uuid4().hex
        key_text = env.pop(agent_grants.ENV_KEY, None)
        key = agent_grants.parse_key(key_text)
        self.key_problem = ""
        if key_text is None:
            self.key_problem = agent_grants.ENV_KEY + " is not set"
        elif key is None:
            self.key_problem = agent_grants.ENV_KEY + " is not 64 hexadecimal digits"
        self.grants = agent_grants.GrantVerifier(key, self.instance)
        self.registry = agent_runs.Registry()
        self.exec_timeout = _env_number(env, "QUORIX_AGENT_EXEC_TIMEOUT", DEFAULT_EXEC_TIMEOUT)
        self.output_cap = int(_env_number(env, "QUORIX_AGENT_OUTPUT_CAP", DEFAULT_OUTPUT_CAP))
        self.max_body = int(_env_number(env, "QUORIX_AGENT_MAX_BODY", DEFAULT_MAX_BODY))
        self.service_origin = env.get("QUORIX_SERVICE_ORIGIN", DEFAULT_SERVICE_ORIGIN).rstrip("/")
        self.allowed_origins = frozenset({DESKTOP_ORIGIN, self.service_origin})
        self.pick_folder_answer = env.get("QUORIX_AGENT_PICK_FOLDER")
        self.debug = bool(env.get("QUORIX_AGENT_DEBUG"))
        self.child_env = self._child_environment(env)
        self.port = 0
        self._binding: Optional[Binding] = None
        self._binding_lock = threading.Lock()
        self._picker_lock = threading.Lock()

    @staticmethod
    def _child_environment(env: Dict[str, str]) -> Dict[str, str]:
        """The environment of every program the agent starts.

        The grant key is never passed on. PATH keeps only absolute folders, so
        an empty or relative entry cannot make "ls" mean a file in the project.
        """
        child = {k: v for k, v in env.items() if k != agent_grants.ENV_KEY}
        path = child.get("PATH")
        if path is not None:
            child["PATH"] = os.pathsep.join(p for p in path.split(os.pathsep) if p and os.path.isabs(p))
        return child

    # ----- binding ------------------------------------------------------

    @property
    def binding(self) -> Optional[Binding]:
        with self._binding_lock:
            return self._binding

    def bind_project(self, body: dict) -> dict:
        project_id = body.get("project_id", "local")
        directory = body.get("dir")
        if not isinstance(project_id, str) or not _PROJECT_ID.match(project_id):
            return {"ok": False, "error": "project_id must be 1 to 64 letters, digits, '_', '.' or '-'"}
        if not isinstance(directory, str) or not directory.strip():
            return {"ok": False, "error": "dir is required"}
        if "\0" in directory or len(directory) > MAX_FIELD:
            return {"ok": False, "error": "invalid dir"}
        _os_text(directory, "dir")
        if not os.path.isabs(directory):
            return {"ok": False, "error": "dir must be an absolute path"}
        root = os.path.realpath(directory)
        if not os.path.isdir(root):
            return {"ok": False, "error": "not a folder: " + directory}
        if os.path.dirname(root) == root:
            return {"ok": False, "error": "refusing to bind the file system root"}
        digest = hashlib.sha256(root.encode("utf-8", "surrogateescape")).hexdigest()[:16]
        binding = Binding(project_id + "-" + digest, root)
        with self._binding_lock:
            self._binding = binding
        return {"ok": True, "project": binding.project, "root": root.replace(os.sep, "/")}

    # ----- commands -----------------------------------------------------

    def _resolve_cwd(self, root: str, cwd: str) -> str:
        if not cwd:
            return root
        if "\0" in cwd:
            raise CwdRefused("invalid cwd")
        candidate = cwd if os.path.isabs(cwd) else os.path.join(root, cwd)
        real = os.path.realpath(candidate)
        if not agent_files.is_within(real, root):
            raise CwdRefused("cwd is outside the project root")
        if not os.path.isdir(real):
            raise CwdRefused("cwd is not a folder: " + cwd)
        return real

    def execute(self, body: dict) -> Tuple[int, dict]:
        command = body.get("command")
        if not isinstance(command, str) or not command.strip():
            raise BadRequest("command must be a non-empty string")
        if len(command) > MAX_COMMAND:
            raise BadRequest("command too long")
        if "\0" in command:
            raise BadRequest("command contains a NUL character")
        _os_text(command, "command")
        run_id = _optional_text(body, "run_id") or "run-" + uuid.uuid4().hex
        cwd = _os_text(_optional_text(body, "cwd"), "cwd")
        grant = body.get("grant")
        if grant is not None and not isinstance(grant, str):
            raise BadRequest("grant must be a string")
        timeout = body.get("timeout")
        if timeout is not None and (isinstance(timeout, bool) or not isinstance(timeout, (int, float))
                                    or not 0 < timeout < float("inf")):
            raise BadRequest("timeout must be a positive number of seconds")
        limit = self.exec_timeout if timeout is None else min(float(timeout), self.exec_timeout)

        binding = self.binding
        if binding is None:
            return 409, {"error": "no project bound", "run_id": run_id}
        try:
            workdir = self._resolve_cwd(binding.root, cwd)
        except CwdRefused as exc:
            return 200, _error_run(run_id, str(exc))

        decision = agent_policy.classify(command, binding.root, workdir, windows=WINDOWS)
        env, line = dict(self.child_env), command
        if not decision.needs_approval:
            # A program file written into the project must not stand in for
            # an allowed name through a PATH entry inside the project.
            env["PATH"] = os.pathsep.join(
                p for p in env.get("PATH", "").split(os.pathsep)
                if not agent_files.is_within(os.path.realpath(p), binding.root))
            if decision.argv[0] == "git":
                # What git starts also depends on the repository's settings,
                # read here as the command will see them.
                git = agent_git.prepare(decision.argv, env, binding.root, workdir)
                if git.refusal:
                    decision = agent_policy.Decision(True, git.refusal, decision.argv)
                env, line = git.env, git.line
        if decision.needs_approval:
            if not grant:
                return 200, {"requires_approval": True, "command": command, "run_id": run_id,
                             "reason": decision.reason}
            try:
                self.grants.verify(grant, project=binding.project, command=command, run_id=run_id, cwd=cwd)
            except agent_grants.GrantError as exc:
                return 403, {"error": "grant rejected: " + str(exc), "run_id": run_id}
            # An approved command runs as the person saw it.
            env, line = dict(self.child_env), command

        existing, run = self.registry.claim_run(run_id, command, workdir, MAX_RUNNING)
        if existing is not None:
            if existing.result is None:
                if existing.command != command or existing.cwd != workdir:
                    return 409, {"error": "run_id is in use by another command", "run_id": run_id}
                return 200, {"status": "running", "run_id": run_id}
            return 200, dict(existing.result, repeated=True)
        if run is None:
            return 429, {"error": "too many commands running", "run_id": run_id}

        if WINDOWS:
            # cmd.exe parses its own command line: /s takes everything between
            # the outer quotes literally, as subprocess's shell=True does.
            argv = '%s /d /s /c "%s"' % (env.get("COMSPEC", "cmd.exe"), line)
        else:
            argv = ["/bin/sh", "-c", line]
        result = _error_run(run_id, "internal error")
        try:
            result = agent_runs.execute(run, argv, env, limit, self.output_cap)
            result["run_id"] = run_id
        finally:
            # Even after a bug the run must end, or its id would stay "running".
            self.registry.finish_run(run, result)
        return 200, result

    def cancel(self, body: dict) -> dict:
        run_id = _optional_text(body, "run_id")
        if not run_id:
            raise BadRequest("run_id is required")
        if self.registry.cancel(run_id):
            return {"ok": True, "run_id": run_id}
        return {"ok": False, "run_id": run_id, "error": "no running command with this run_id"}

    # ----- file writes --------------------------------------------------

    def write_file(self, body: dict) -> dict:
        path = body.get("path")
        data_b64 = body.get("data_b64", "")
        append = body.get("append", False)
        run_id = _optional_text(body, "run_id")
        if not isinstance(path, str):
            raise BadRequest("path must be a string")
        if not isinstance(data_b64, str):
            raise BadRequest("data_b64 must be a string")
        if not isinstance(append, bool):
            raise BadRequest("append must be a boolean")
        _os_text(path, "path")
        expected_root = body.get("expect_root")
        if expected_root is not None and not isinstance(expected_root, str):
            raise BadRequest("expect_root must be a string")
        # One binding serves the whole page: the write goes to the root it was
        # meant for, read once here, or nowhere.
        binding = self.binding
        if binding is not None and expected_root is not None and \
                expected_root.replace("\\", "/").rstrip("/") != binding.root.replace(os.sep, "/").rstrip("/"):
            raise BindingChanged()
        if binding is not None:
            try:
                agent_files.check_path_text(binding.root, path)
            except agent_files.PathUnusable as exc:
                raise Unprocessable(str(exc)) from None
        fingerprint = hashlib.sha256(
            json.dumps([path, append]).encode("utf-8") + b"\0" + data_b64.encode("ascii", "replace")
        ).hexdigest()
        record = None
        if run_id:
            record, fresh = self.registry.claim_write(run_id, fingerprint)
            if not fresh:
                # A repeated write (the page retries after a lost answer) must
                # not append twice: the first outcome is the answer.
                if record["fingerprint"] != fingerprint:
                    return {"ok": False, "run_id": run_id, "error": "run_id already used for a different write"}
                if record["status"] == "running":
                    return {"status": "running", "run_id": run_id}
                return dict(record["result"], run_id=run_id, repeated=True)
        result = {"ok": False, "path": path, "error": "internal error"}
        try:
            result = self._do_write(binding, path, data_b64, append)
        finally:
            # Even after a bug the write must end, or /write_status would
            # answer "running" for it until the agent stops.
            if record is not None:
                self.registry.finish_write(record, result)
        return dict(result, run_id=run_id) if run_id else result

    def _do_write(self, binding: Optional[Binding], path: str, data_b64: str, append: bool) -> dict:
        if binding is None:
            return {"ok": False, "path": path, "error": "no project bound"}
        try:
            data = base64.b64decode(data_b64.encode("ascii"), validate=True)
        except (binascii.Error, ValueError, UnicodeEncodeError):
            return {"ok": False, "path": path, "error": "data_b64 is not valid base64"}
        try:
            rel, size = agent_files.write_file(binding.root, path, data, append)
        except agent_files.WriteRefused as exc:
            return {"ok": False, "path": path, "error": str(exc)}
        return {"ok": True, "path": rel, "bytes": size, "error": ""}

    def write_status(self, body: dict) -> dict:
        run_id = _optional_text(body, "run_id")
        if not run_id:
            raise BadRequest("run_id is required")
        record = self.registry.write_record(run_id)
        if record is None:
            return {"found": False, "run_id": run_id}
        if record["status"] == "running":
            return {"found": True, "status": "running", "run_id": run_id}
        result = record["result"]
        return {"found": True, "status": "done", "run_id": run_id,
                "result": {"ok": result["ok"], "path": result.get("path", ""), "error": result.get("error", "")}}

    # ----- folder picker ------------------------------------------------

    def pick_folder(self) -> dict:
        if self.pick_folder_answer is not None:
            if self.pick_folder_answer:
                return {"ok": True, "path": self.pick_folder_answer}
            return {"ok": False, "path": "", "error": "cancelled"}
        argv = _picker_command()
        if argv is None:
            return {"ok": False, "path": "", "error": "no folder picker available (install zenity or kdialog)"}
        if not (WINDOWS or sys.platform == "darwin" or self.child_env.get("DISPLAY")
                or self.child_env.get("WAYLAND_DISPLAY")):
            return {"ok": False, "path": "", "error": "no display for the folder picker"}
        if not self._picker_lock.acquire(blocking=False):
            return {"ok": False, "path": "", "error": "a folder picker is already open"}
        try:
            done = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=PICK_FOLDER_TIMEOUT, env=self.child_env)
        except subprocess.TimeoutExpired:
            return {"ok": False, "path": "", "error": "folder picker timed out"}
        except OSError as exc:
            return {"ok": False, "path": "", "error": "folder picker failed: " + (exc.strerror or str(exc))}
        finally:
            self._picker_lock.release()
        chosen = done.stdout.decode("utf-8", "replace").strip()
        if done.returncode == 0 and chosen:
            return {"ok": True, "path": chosen}
        if done.returncode == 1 and not done.stderr.strip():
            return {"ok": False, "path": "", "error": "cancelled"}
        detail = done.stderr.decode("utf-8", "replace").strip().splitlines()
        return {"ok": False, "path": "", "error": "folder picker failed" + (": " + detail[-1] if detail else "")}

    def kill_all(self) -> None:
        for run in self.registry.running():
            self.registry.cancel(run.run_id)


def _optional_text(body: dict, name: str) -> str:
    value = body.get(name)
    if value is None:
        return ""
    if not isinstance(value, str) or len(value) > MAX_FIELD or "\0" in value:
        raise BadRequest(name + " must be a string of at most %d characters" % MAX_FIELD)
    return value


def _error_run(run_id: str, message: str) -> dict:
    return {"status": "error", "returncode": -1, "stdout": "", "stderr": message, "error": message, "run_id": run_id}


def _picker_command():
    if WINDOWS:
        script = ("Add-Type -AssemblyName System.Windows.Forms;"
                  "$d=New-Object System.Windows.Forms.FolderBrowserDialog;"
                  "if($d.ShowDialog() -eq 'OK'){[Console]::Out.Write($d.SelectedPath)}else{exit 1}")
        return ["powershell", "-NoProfile", "-STA", "-Command", script]
    if sys.platform == "darwin":
        return ["osascript", "-e", "POSIX path of (choose folder)"]
    if shutil.which("zenity"):
        return ["zenity", "--file-selection", "--directory", "--title=QUORIX"]
    if shutil.which("kdialog"):
        return ["kdialog", "--getexistingdirectory", os.path.expanduser("~")]
    return None


# ----- HTTP ----------------------------------------------------------------

JSON_TYPE = "application/json"
_DECIMAL = re.compile(r"[0-9]{1,20}\Z")

POST_ROUTES = {
    "/admin/project": "admin",
    "/execute": "execute",
    "/write_file": "write_file",
    "/write_status": "write_status",
    "/cancel": "cancel",
    "/pick_folder": "pick_folder",
}
# The editor's file calls (reads, checked saves, listings, search, changes).
POST_ROUTES.update(dict.fromkeys(agent_file_api.PATHS, "files"))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QuorixAgent/" + VERSION
    sys_version = ""
    timeout = 60  # seconds an idle keep-alive connection or a slow body may take
    # Buffer each answer so headers and body leave in one segment; with
    # TCP_NODELAY this avoids the Nagle and delayed-ACK stall of ~40 ms.
    wbufsize = 1 << 16

    def setup(self):
        super().setup()
        try:
            self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        except OSError:
            pass

    agent: Agent  # set on the subclass made by make_server

    def version_string(self) -> str:
        return self.server_version

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        # Requests are not logged by default: lines could carry paths the user
        # considers private, and the host only drains this output.
        if self.agent.debug:
            sys.stderr.write("agent: %s %s\n" % (self.command, self.path.split("?", 1)[0]))

    def do_GET(self):
        self._dispatch()

    def do_POST(self):
        self._dispatch()

    def do_OPTIONS(self):
        self._dispatch()

    def do_PUT(self):
        self._dispatch()

    def do_DELETE(self):
        self._dispatch()

    def do_PATCH(self):
        self._dispatch()

    def do_HEAD(self):
        self._dispatch()

    # The checks run in this order: Host (DNS rebinding), Origin (CORS),
    # preflight, token, route, then the body.
    def _dispatch(self) -> None:
        agent = self.agent
        # The handler object serves every request of a keep-alive connection.
        self._cors_origin = None
        self._body_read = False
        host = self.headers.get("Host", "")
        if host not in ("127.0.0.1:%d" % agent.port, "localhost:%d" % agent.port):
            return self._send(403, {"error": "forbidden host"})
        origin = self.headers.get("Origin")
        self._cors_origin = origin if origin in agent.allowed_origins else None
        if origin is not None and self._cors_origin is None:
            return self._send(403, {"error": "origin not allowed"})
        path = self.path.split("?", 1)[0]
        if self.command == "OPTIONS":
            return self._preflight()
        token = self.headers.get("X-Agent-Token", "")
        if not hmac.compare_digest(token.encode("utf-8", "replace"), agent.token.encode("ascii")):
            return self._send(401, {"error": "unauthorized"})
        if path == "/health":
            if self.command not in ("GET", "HEAD"):
                return self._send(405, {"error": "method not allowed"}, allow="GET")
            return self._send(200, {"ok": True, "instance": agent.instance, "version": VERSION})
        route = POST_ROUTES.get(path)
        if route is None:
            return self._send(404, {"error": "not found"})
        if self.command != "POST":
            return self._send(405, {"error": "method not allowed"}, allow="POST")
        if route == "admin":
            admin = self.headers.get("X-Agent-Admin", "")
            if not hmac.compare_digest(admin.encode("utf-8", "replace"), agent.admin_token.encode("ascii")):
                return self._send(403, {"error": "admin token required"})
        body, problem = self._read_json()
        if problem is not None:
            return self._send(*problem)
        try:
            if route == "admin":
                status, answer = 200, agent.bind_project(body)
            elif route == "execute":
                status, answer = agent.execute(body)
            elif route == "write_file":
                status, answer = 200, agent.write_file(body)
            elif route == "write_status":
                status, answer = 200, agent.write_status(body)
            elif route == "cancel":
                status, answer = 200, agent.cancel(body)
            elif route == "files":
                status, answer = agent_file_api.handle(path, agent.binding, body)
            else:
                status, answer = 200, agent.pick_folder()
        except BadRequest as exc:
            status, answer = 400, {"error": str(exc)}
        except Unprocessable as exc:
            status, answer = 422, {"error": str(exc)}
        except BindingChanged:
            status, answer = 409, {"error": "another project folder is bound", "code": "binding_changed"}
        except Exception as exc:  # a bug must not take the agent down
            status, answer = 500, {"error": "internal error: %s" % type(exc).__name__}
            if agent.debug:
                import traceback
                traceback.print_exc()
        self._send(status, answer)

    def _preflight(self) -> None:
        if self._cors_origin is None:
            return self._send(403, {"error": "origin not allowed"})
        self.send_response(204)
        self._cors_headers()
        self.send_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS")
        self.send_header("Access-Control-Allow-Headers", "Content-Type, X-Agent-Token, X-Agent-Admin")
        self.send_header("Access-Control-Max-Age", "600")
        if self.headers.get("Access-Control-Request-Private-Network", "").lower() == "true":
            self.send_header("Access-Control-Allow-Private-Network", "true")
        if not self._body_read and self.headers.get("Content-Length", "0") not in ("", "0"):
            self.close_connection = True
            self.send_header("Connection", "close")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def _read_json(self):
        """The request's JSON object, or (status, answer) saying why not."""
        ctype = self.headers.get("Content-Type", "")
        mime = ctype.split(";", 1)[0].strip().lower()
        if mime != JSON_TYPE:
            # text/plain in particular: a page on another site can send it
            # without a preflight, so it is never accepted as a command.
            return None, (415, {"error": "content type must be application/json"})
        if self.headers.get("Transfer-Encoding"):
            self.close_connection = True
            return None, (411, {"error": "chunked bodies are not accepted; send Content-Length"})
        length_text = self.headers.get("Content-Length")
        if length_text is None:
            self.close_connection = True
            return None, (411, {"error": "Content-Length required"})
        # ASCII digits only: str.isdigit() also takes "²", which int() refuses.
        if not _DECIMAL.match(length_text.strip()):
            self.close_connection = True
            return None, (400, {"error": "invalid Content-Length"})
        length = int(length_text.strip())
        if length > self.agent.max_body:
            self.close_connection = True
            return None, (413, {"error": "request body too large"})
        raw = self.rfile.read(length)
        self._body_read = True
        if len(raw) != length:
            self.close_connection = True
            return None, (400, {"error": "incomplete request body"})
        try:
            body = json.loads(raw.decode("utf-8")) if raw else None
        except (UnicodeDecodeError, ValueError):
            return None, (400, {"error": "invalid JSON"})
        except RecursionError:
            return None, (400, {"error": "JSON nested too deeply"})
        if not isinstance(body, dict):
            return None, (400, {"error": "body must be a JSON object"})
        return body, None


    def send_error(self, code, message=None, explain=None):
        # Requests too broken to reach _dispatch (a bad request line, headers
        # too long) get the same kind of answer as every other: JSON.
        data = json.dumps({"error": message or self.responses.get(code, ("error",))[0]}).encode("ascii")
        self.close_connection = True
        self.send_response(code, message)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Connection", "close")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD" and code >= 200 and code not in (204, 304):
            self.wfile.write(data)

    def _cors_headers(self) -> None:
        self.send_header("Vary", "Origin")
        if self._cors_origin is not None:
            self.send_header("Access-Control-Allow-Origin", self._cors_origin)

    def _send(self, status: int, answer: dict, allow: Optional[str] = None) -> None:
        # ASCII with escapes: file names that are not valid UTF-8 come back
        # from the OS as lone surrogates, which only an escape can carry.
        data = json.dumps(answer).encode("ascii")
        if not self._body_read and (self.headers.get("Transfer-Encoding")
                                    or self.headers.get("Content-Length", "0") not in ("", "0")):
            # A body that was not read would be taken for the next request.
            self.close_connection = True
        self.send_response(status)
        self._cors_headers()
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Cache-Control", "no-store")
        self.send_header("X-Content-Type-Options", "nosniff")
        if allow:
            self.send_header("Allow", allow)
        if self.close_connection:
            self.send_header("Connection", "close")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)


class AgentServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = False
    debug = False

    def handle_error(self, request, client_address):
        # A page that gives up on a request closes the connection while the
        # answer is written; that is routine and not worth a traceback.
        # Anything else is a fault of the agent, shown only when debugging:
        # standard error belongs to the host's warnings.
        if self.debug:
            super().handle_error(request, client_address)


def make_server(agent: Agent) -> AgentServer:
    handler = type("BoundHandler", (Handler,), {"agent": agent})
    server = AgentServer(("127.0.0.1", 0), handler)
    server.debug = agent.debug
    agent.port = server.server_address[1]
    return server


def _stop_at_end_of_input(stop) -> None:
    """The host keeps standard input open and never writes to it; its end
    means the host is gone, and an agent listening with the key after that
    would serve nobody."""

    def watch():
        try:
            while os.read(0, 4096):
                pass
        except OSError:
            return  # no standard input at all: nothing tells of the host's end
        stop(None, None)

    threading.Thread(target=watch, name="stdin-watch", daemon=True).start()


def main() -> int:
    # The restart without the key happened at import; the key came by pipe.
    sys.argv, key_text, _ = agent_key.receive_key(sys.argv)
    agent_key.forbid_memory_reading()
    os.environ.pop(agent_grants.ENV_KEY, None)
    env = dict(os.environ)
    if key_text is not None:
        env[agent_grants.ENV_KEY] = key_text
    agent = Agent(env)
    server = make_server(agent)

    stopping = threading.Event()

    def stop(signum, frame):
        if not stopping.is_set():
            stopping.set()
            # shutdown() waits for serve_forever to return, which runs in this
            # very thread, so it must be called from another one.
            threading.Thread(target=server.shutdown, daemon=True).start()

    for name in ("SIGTERM", "SIGINT", "SIGHUP"):
        if hasattr(signal, name):  # Windows has no SIGHUP
            signal.signal(getattr(signal, name), stop)
    _stop_at_end_of_input(stop)

    handshake = {"port": agent.port, "token": agent.token, "admin_token": agent.admin_token,
                 "instance": agent.instance, "version": VERSION, "pid": os.getpid()}
    sys.stdout.write(json.dumps(handshake, separators=(",", ":")) + "\n")
    sys.stdout.flush()
    if agent.key_problem:
        # Only after the handshake: a line on standard error before it would
        # fail the host's start. Grants are refused until the key is right.
        try:
            sys.stderr.write("agent: warning: %s; commands that need approval cannot run\n" % agent.key_problem)
            sys.stderr.flush()
        except OSError:
            pass

    try:
        server.serve_forever(poll_interval=0.1)
    finally:
        agent.kill_all()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
