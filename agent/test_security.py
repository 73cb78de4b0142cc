"""The agent's start-up line and its HTTP gatekeeping: Host, token, admin
token, CORS, content type, body limits, routes, and a clean stop."""

import json
import os
import re
import shutil
import signal
import tempfile
import time
import unittest

from harness import AgentProcess

SERVICE_ORIGIN = "http://127.0.0.1:8787"


class HandshakeTest(unittest.TestCase):
    def test_first_line_is_the_handshake_and_stderr_stays_empty(self):
        agent = AgentProcess()
        self.addCleanup(agent.stop)
        line = agent.first_line
        self.assertTrue(line.endswith("\n"))
        # The members in this order, as the host documents the line.
        self.assertRegex(line, r'^\{"port":[0-9]+,"token":"[^"]+","admin_token":"[^"]+","instance":"[0-9a-f]+",')
        handshake = json.loads(line)
        self.assertIsInstance(handshake["port"], int)
        self.assertTrue(0 < handshake["port"] < 65536)
        for name in ("token", "admin_token", "instance"):
            self.assertIsInstance(handshake[name], str)
            self.assertGreaterEqual(len(handshake[name]), 16, name)
        self.assertNotEqual(handshake["token"], handshake["admin_token"])
        self.assertEqual(agent.request("GET", "/health").status, 200)
        self.assertEqual(agent.stop(), 0)
        self.assertEqual(agent.stderr_text, "")

    def test_each_start_has_new_tokens_and_instance(self):
        first, second = AgentProcess(), AgentProcess()
        self.addCleanup(first.stop)
        self.addCleanup(second.stop)
        for name in ("token", "admin_token", "instance"):
            self.assertNotEqual(first.handshake[name], second.handshake[name])

    def test_a_missing_key_is_reported_only_after_the_handshake(self):
        agent = AgentProcess(key=None)
        self.addCleanup(agent.stop)
        json.loads(agent.first_line)
        agent.stop()
        self.assertIn("QUORIX_CONSENT_KEY is not set", agent.stderr_text)

    def test_sigterm_ends_the_agent_cleanly(self):
        agent = AgentProcess()
        self.addCleanup(agent.stop)
        self.assertEqual(agent.request("GET", "/health").status, 200)
        agent.proc.send_signal(signal.SIGTERM)
        self.assertEqual(agent.proc.wait(10), 0)

    def test_end_of_standard_input_ends_the_agent_and_its_commands(self):
        # The host keeps the agent's standard input open; a host killed
        # outright closes it, and the agent must not stay behind with the key.
        root = os.path.realpath(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, root, True)
        agent = AgentProcess()
        self.addCleanup(agent.stop)
        project = agent.bind(root)
        command = "sleep 30 & echo $! > bg.pid; wait"
        grant = agent.grant(command, project, "long")
        import threading
        threading.Thread(target=lambda: _ignore_errors(
            agent.post, "/execute", {"command": command, "run_id": "long", "grant": grant}), daemon=True).start()
        pid_file = os.path.join(root, "bg.pid")
        deadline = time.monotonic() + 10
        while not (os.path.exists(pid_file) and os.path.getsize(pid_file)) and time.monotonic() < deadline:
            time.sleep(0.02)
        with open(pid_file) as f:
            child = int(f.read())
        agent.proc.stdin.close()
        self.assertEqual(agent.proc.wait(10), 0)
        deadline = time.monotonic() + 5
        while _alive(child) and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertFalse(_alive(child), "the running command ended with the agent")
        self.assertEqual(agent.stderr_text, "")


def _ignore_errors(call, *args):
    try:
        call(*args)
    except OSError:
        pass


def _alive(pid: int) -> bool:
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[-1].split()[0] != "Z"
    except OSError:
        return False


class GatekeepingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.agent = AgentProcess(env={"QUORIX_AGENT_MAX_BODY": "4096"})
        cls.root = tempfile.mkdtemp()

    @classmethod
    def tearDownClass(cls):
        cls.agent.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_host_header(self):
        port = self.agent.port
        cases = [
            ("127.0.0.1:%d" % port, 200),
            ("localhost:%d" % port, 200),
            ("127.0.0.1", 403),
            ("localhost", 403),
            ("127.0.0.1:%d" % (port + 1), 403),
            ("evil.example:%d" % port, 403),
            ("attacker.localhost:%d" % port, 403),
            ("127.0.0.1:%d.evil.example" % port, 403),
            ("[::1]:%d" % port, 403),
        ]
        for host, status in cases:
            with self.subTest(host=host):
                resp = self.agent.request("GET", "/health", headers={"Host": host})
                self.assertEqual(resp.status, status)
                if status == 403:
                    self.assertEqual(resp.body, {"error": "forbidden host"})

    def test_token(self):
        good = self.agent.token
        cases = [
            (good, 200),
            (None, 401),
            ("", 401),
            (good[:-1], 401),
            (good + "x", 401),
            (good.upper() if good.upper() != good else good.lower(), 401),
            (self.agent.admin_token, 401),
        ]
        for token, status in cases:
            with self.subTest(token=token):
                resp = self.agent.request("GET", "/health", token=token)
                self.assertEqual(resp.status, status)
                if status == 401:
                    self.assertEqual(resp.body, {"error": "unauthorized"})

    def test_every_endpoint_needs_the_token(self):
        for path in ("/admin/project", "/execute", "/write_file", "/write_status", "/cancel", "/pick_folder"):
            with self.subTest(path=path):
                resp = self.agent.post(path, {}, token=None, headers={"X-Agent-Admin": self.agent.admin_token})
                self.assertEqual(resp.status, 401)

    def test_admin_token_is_needed_to_bind(self):
        cases = [(None, 403), ("", 403), (self.agent.token, 403), (self.agent.admin_token, 200)]
        for admin, status in cases:
            with self.subTest(admin=admin):
                headers = {} if admin is None else {"X-Agent-Admin": admin}
                resp = self.agent.post("/admin/project", {"project_id": "local", "dir": self.root}, headers=headers)
                self.assertEqual(resp.status, status)
                if status == 403:
                    self.assertEqual(resp.body, {"error": "admin token required"})

    def test_binding_answers(self):
        real_root = os.path.realpath(self.root)
        ok = self.agent.post("/admin/project", {"project_id": "local", "dir": self.root},
                             headers={"X-Agent-Admin": self.agent.admin_token})
        self.assertEqual(ok.status, 200)
        self.assertTrue(ok.body["ok"])
        self.assertEqual(ok.body["root"], real_root)
        self.assertTrue(ok.body["project"].startswith("local-"))
        again = self.agent.bind(self.root + "/")
        self.assertEqual(again, ok.body["project"], "the same folder gives the same binding id")
        cases = [
            ({"project_id": "local", "dir": "relative/dir"}, "dir must be an absolute path"),
            ({"project_id": "local", "dir": ""}, "dir is required"),
            ({"project_id": "local"}, "dir is required"),
            ({"project_id": "local", "dir": os.path.join(self.root, "missing")},
             "not a folder: " + os.path.join(self.root, "missing")),
            ({"project_id": "local", "dir": "/"}, "refusing to bind the file system root"),
            ({"project_id": "a b", "dir": self.root},
             "project_id must be 1 to 64 letters, digits, '_', '.' or '-'"),
        ]
        for body, error in cases:
            with self.subTest(body=body):
                resp = self.agent.post("/admin/project", body, headers={"X-Agent-Admin": self.agent.admin_token})
                self.assertEqual(resp.status, 200)
                self.assertEqual(resp.body, {"ok": False, "error": error})

    def test_cors(self):
        cases = [
            ("quorix://localhost", True),
            (SERVICE_ORIGIN, True),
            ("http://127.0.0.1:8788", False),
            ("https://evil.example", False),
            ("null", False),
            ("quorix://localhost.evil", False),
        ]
        for origin, allowed in cases:
            with self.subTest(origin=origin, kind="preflight"):
                resp = self.agent.request("OPTIONS", "/execute", token=None, headers={
                    "Origin": origin, "Access-Control-Request-Method": "POST",
                    "Access-Control-Request-Headers": "content-type,x-agent-token",
                })
                cors = {k: v for k, v in resp.headers.items() if k.startswith("access-control-")}
                if allowed:
                    self.assertEqual(resp.status, 204)
                    self.assertEqual(cors["access-control-allow-origin"], origin)
                    self.assertIn("POST", cors["access-control-allow-methods"])
                    self.assertIn("X-Agent-Token", cors["access-control-allow-headers"])
                else:
                    self.assertEqual(resp.status, 403)
                    self.assertEqual(cors, {})
            with self.subTest(origin=origin, kind="request"):
                resp = self.agent.request("GET", "/health", headers={"Origin": origin})
                cors = {k: v for k, v in resp.headers.items() if k.startswith("access-control-")}
                if allowed:
                    self.assertEqual(resp.status, 200)
                    self.assertEqual(cors, {"access-control-allow-origin": origin})
                else:
                    self.assertEqual(resp.status, 403)
                    self.assertEqual(resp.body, {"error": "origin not allowed"})
                    self.assertEqual(cors, {})

    def test_no_cors_headers_without_origin(self):
        resp = self.agent.request("GET", "/health")
        self.assertFalse([k for k in resp.headers if k.startswith("access-control-")])

    def test_private_network_preflight(self):
        resp = self.agent.request("OPTIONS", "/health", token=None, headers={
            "Origin": SERVICE_ORIGIN, "Access-Control-Request-Method": "GET",
            "Access-Control-Request-Private-Network": "true",
        })
        self.assertEqual(resp.headers.get("access-control-allow-private-network"), "true")

    def test_bodies_must_be_json(self):
        raw = json.dumps({"run_id": "ct"}).encode()
        cases = [
            ("text/plain", 415),
            ("text/plain;charset=UTF-8", 415),
            ("application/x-www-form-urlencoded", 415),
            ("multipart/form-data; boundary=x", 415),
            (None, 415),
            ("application/json; charset=utf-8", 200),
            ("application/json", 200),
        ]
        for ctype, status in cases:
            with self.subTest(content_type=ctype):
                resp = self.agent.request("POST", "/write_status", raw=raw, content_type=ctype)
                self.assertEqual(resp.status, status)
                if status == 415:
                    self.assertEqual(resp.body, {"error": "content type must be application/json"})

    def test_malformed_bodies(self):
        cases = [
            (b"{not json", 400, "invalid JSON"),
            (b"[1,2]", 400, "body must be a JSON object"),
            (b"", 400, "body must be a JSON object"),
            (b"\xff\xfe", 400, "invalid JSON"),
            (json.dumps({"x": "y" * 5000}).encode(), 413, "request body too large"),
        ]
        for raw, status, error in cases:
            with self.subTest(raw=raw[:20]):
                resp = self.agent.request("POST", "/cancel", raw=raw)
                self.assertEqual((resp.status, resp.body), (status, {"error": error}))

    def test_hostile_requests_get_a_json_answer_and_leave_no_trace(self):
        import http.client

        root = os.path.realpath(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, root, True)
        agent = AgentProcess()
        self.addCleanup(agent.stop)
        agent.bind(root)
        deep_path = "/".join(["d%02d" % i + "x" * 197 for i in range(30)]) + "/f.txt"
        nested = b"[" * 100000 + b"]" * 100000
        cases = [
            ("non-ASCII digit in Content-Length", {"Content-Length": "\u00b2"}, b"{}", 400),
            ("JSON nested 100000 deep", {}, nested, 400),
            ("lone surrogate in a command", {}, b'{"command": "cat \\ud800", "run_id": "s"}', 400),
            ("lone surrogate in a path", {}, b'{"path": "\\ud800", "data_b64": "", "run_id": "p"}', 400),
            ("30-level path of 200-character names", {},
             json.dumps({"path": deep_path, "data_b64": "", "run_id": "deep"}).encode(), 422),
        ]
        for name, headers, raw, status in cases:
            with self.subTest(name):
                route = "/write_file" if b"path" in raw else "/execute"
                conn = http.client.HTTPConnection("127.0.0.1", agent.port, timeout=30)
                self.addCleanup(conn.close)
                conn.putrequest("POST", route)
                sent = {"Host": "127.0.0.1:%d" % agent.port, "X-Agent-Token": agent.token,
                        "Content-Type": "application/json", "Content-Length": str(len(raw))}
                sent.update(headers)
                for key, value in sent.items():
                    if key != "Host":
                        conn.putheader(key, value.encode("utf-8"))
                conn.endheaders(raw)
                resp = conn.getresponse()
                body = json.loads(resp.read())
                self.assertEqual(resp.status, status, body)
                self.assertIsInstance(body.get("error"), str)
        self.assertEqual(os.listdir(root), [], "no folder of the long path was made")
        self.assertEqual(agent.request("GET", "/health").status, 200)
        agent.stop()
        self.assertEqual(agent.stderr_text, "")

    def test_routes_and_methods(self):
        cases = [
            ("GET", "/nope", 404),
            ("POST", "/health", 405),
            ("GET", "/execute", 405),
            ("PUT", "/write_file", 405),
            ("GET", "/health?x=1", 200),
        ]
        for method, path, status in cases:
            with self.subTest(method=method, path=path):
                body = {} if method in ("POST", "PUT") else None
                self.assertEqual(self.agent.request(method, path, body).status, status)


class ConnectionTest(unittest.TestCase):
    def test_keep_alive_and_close_after_an_unread_body(self):
        import http.client

        agent = AgentProcess()
        self.addCleanup(agent.stop)
        conn = http.client.HTTPConnection("127.0.0.1", agent.port, timeout=10)
        self.addCleanup(conn.close)
        headers = {"X-Agent-Token": agent.token}
        for _ in range(2):
            conn.request("GET", "/health", headers=headers)
            resp = conn.getresponse()
            resp.read()
            self.assertEqual((resp.status, resp.getheader("Connection")), (200, None))
        conn.request("POST", "/execute", body=b"{}", headers=dict(headers, **{"Content-Type": "text/plain"}))
        resp = conn.getresponse()
        resp.read()
        self.assertEqual((resp.status, resp.getheader("Connection")), (415, "close"))


class PickFolderTest(unittest.TestCase):
    def test_fixed_answer_from_the_environment(self):
        agent = AgentProcess(env={"QUORIX_AGENT_PICK_FOLDER": "/home/user/project"})
        self.addCleanup(agent.stop)
        resp = agent.post("/pick_folder", {})
        self.assertEqual((resp.status, resp.body), (200, {"ok": True, "path": "/home/user/project"}))

    def test_empty_fixed_answer_is_a_cancel(self):
        agent = AgentProcess(env={"QUORIX_AGENT_PICK_FOLDER": ""})
        self.addCleanup(agent.stop)
        self.assertEqual(agent.post("/pick_folder", {}).body, {"ok": False, "path": "", "error": "cancelled"})

    def test_without_a_display(self):
        fake_bin = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, fake_bin, True)
        zenity = os.path.join(fake_bin, "zenity")
        with open(zenity, "w") as f:
            f.write("#!/bin/sh\necho /should/not/run\n")
        os.chmod(zenity, 0o755)
        agent = AgentProcess(env={"PATH": fake_bin, "DISPLAY": "", "WAYLAND_DISPLAY": ""})
        self.addCleanup(agent.stop)
        self.assertEqual(agent.post("/pick_folder", {}).body,
                         {"ok": False, "path": "", "error": "no display for the folder picker"})

    def test_with_a_picker_program(self):
        fake_bin = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, fake_bin, True)
        cases = [
            ("echo /home/user/chosen", {"ok": True, "path": "/home/user/chosen"}),
            ("exit 1", {"ok": False, "path": "", "error": "cancelled"}),
            ("echo 'cannot open display' >&2; exit 1",
             {"ok": False, "path": "", "error": "folder picker failed: cannot open display"}),
        ]
        for script, answer in cases:
            with self.subTest(script=script):
                zenity = os.path.join(fake_bin, "zenity")
                with open(zenity, "w") as f:
                    f.write("#!/bin/sh\n" + script + "\n")
                os.chmod(zenity, 0o755)
                agent = AgentProcess(env={"PATH": fake_bin + ":/usr/bin:/bin", "DISPLAY": ":99"})
                self.addCleanup(agent.stop)
                self.assertEqual(agent.post("/pick_folder", {}).body, answer)

    def test_without_a_picker_program(self):
        empty = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, empty, True)
        agent = AgentProcess(env={"PATH": empty})
        self.addCleanup(agent.stop)
        resp = agent.post("/pick_folder", {})
        self.assertEqual(resp.body, {"ok": False, "path": "",
                                     "error": "no folder picker available (install zenity or kdialog)"})


if __name__ == "__main__":
    unittest.main()
