"""Commands that need approval run only with a valid grant, once."""

import os
import secrets
import shutil
import tempfile
import time
import unittest

import agent_grants
from harness import AgentProcess, TEST_KEY

COMMAND = "echo granted > out.txt"


def _tamper_claims(grant: str) -> str:
    """The claims of the grant with the command changed, keeping the old MAC."""
    payload, mac = grant.split(".")
    claims = agent_grants.b64url_decode(payload).replace(b"granted", b"GRANTED")
    return agent_grants.b64url_encode(claims) + "." + mac


def _tamper_mac(grant: str) -> str:
    payload, mac = grant.split(".")
    raw = bytearray(agent_grants.b64url_decode(mac))
    raw[0] ^= 1
    return payload + "." + agent_grants.b64url_encode(bytes(raw))


class GrantTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.agent = AgentProcess()

    @classmethod
    def tearDownClass(cls):
        cls.agent.stop()

    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root, True)
        self.project = self.agent.bind(self.root)

    def execute(self, command=COMMAND, run_id="run-1", grant=None, **extra):
        body = {"command": command, "run_id": run_id}
        if grant is not None:
            body["grant"] = grant
        body.update(extra)
        return self.agent.post("/execute", body)

    def test_without_a_grant_the_answer_asks_for_approval(self):
        resp = self.execute()
        self.assertEqual(resp.status, 200)
        self.assertEqual(resp.body, {
            "requires_approval": True, "command": COMMAND, "run_id": "run-1",
            "reason": "shell operator or expansion: '>'",
        })

    def test_a_valid_grant_runs_the_command(self):
        grant = self.agent.grant(COMMAND, self.project, "run-ok")
        resp = self.execute(run_id="run-ok", grant=grant)
        self.assertEqual(resp.status, 200)
        self.assertEqual(resp.body["status"], "completed")
        self.assertEqual(resp.body["returncode"], 0)
        with open(self.root + "/out.txt") as f:
            self.assertEqual(f.read(), "granted\n")

    def test_refused_grants(self):
        a = self.agent
        now = int(time.time())
        other_key = bytes(32)
        sign = agent_grants.sign

        def claims(**over):
            base = {"command": COMMAND, "cwd": "", "exp": now + 45, "instance": a.instance,
                    "nonce": secrets.token_hex(16), "project": self.project,
                    "run_id": "run-1"}
            base.update(over)
            return base

        cases = [
            ("tampered claims", _tamper_claims(a.grant(COMMAND, self.project, "run-1")), "bad signature"),
            ("tampered mac", _tamper_mac(a.grant(COMMAND, self.project, "run-1")), "bad signature"),
            ("other key", sign(other_key, claims()), "bad signature"),
            ("expired", sign(TEST_KEY, claims(exp=now - 1)), "expired"),
            ("far expiry", sign(TEST_KEY, claims(exp=now + 3600)), "expiry too far in the future"),
            ("other instance", sign(TEST_KEY, claims(instance="other")), "wrong instance"),
            ("empty instance", sign(TEST_KEY, claims(instance="")), "wrong instance"),
            ("other project", sign(TEST_KEY, claims(project="local-0000")), "wrong project"),
            ("other command", sign(TEST_KEY, claims(command="echo other > out.txt")), "wrong command"),
            ("other run id", sign(TEST_KEY, claims(run_id="run-2")), "wrong run_id"),
            ("other cwd", sign(TEST_KEY, claims(cwd="sub")), "wrong cwd"),
            ("extra member", sign(TEST_KEY, dict(claims(), extra=1)), "malformed claims"),
            ("missing member", sign(TEST_KEY, {k: v for k, v in claims().items() if k != "nonce"}), "malformed claims"),
            ("string exp", sign(TEST_KEY, claims(exp=str(now + 45))), "malformed claims"),
            ("empty nonce", sign(TEST_KEY, claims(nonce="")), "malformed claims"),
            ("no dot", "abc", "malformed grant"),
            ("padding", a.grant(COMMAND, self.project, "run-1") + "=", "malformed grant"),
            ("standard alphabet", "a+b/.c+d/", "malformed grant"),
            ("empty", "", None),  # an empty grant counts as none
        ]
        for name, grant, reason in cases:
            with self.subTest(name):
                resp = self.execute(grant=grant)
                if reason is None:
                    self.assertTrue(resp.body["requires_approval"])
                    continue
                self.assertEqual(resp.status, 403)
                self.assertEqual(resp.body, {"error": "grant rejected: " + reason, "run_id": "run-1"})
        self.assertFalse(os.path.exists(self.root + "/out.txt"), "no refused grant ran the command")

    def test_a_nonce_is_used_once(self):
        grant = self.agent.grant(COMMAND, self.project, "run-once")
        self.assertEqual(self.execute(run_id="run-once", grant=grant).status, 200)
        # A second run id in the same grant would fail on run_id; replay the
        # very same request instead, which a stolen grant would do.
        resp = self.execute(run_id="run-once", grant=grant)
        self.assertEqual(resp.status, 403)
        self.assertEqual(resp.body["error"], "grant rejected: nonce already used")

    def test_a_refused_grant_does_not_use_up_its_nonce(self):
        grant = self.agent.grant(COMMAND, self.project, "run-n")
        self.assertEqual(self.execute(run_id="run-other", grant=grant).status, 403)
        self.assertEqual(self.execute(run_id="run-n", grant=grant).status, 200)

    def test_a_grant_for_an_earlier_binding_is_refused(self):
        grant = self.agent.grant(COMMAND, self.project, "run-b")
        other = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, other, True)
        self.agent.bind(other)
        resp = self.execute(run_id="run-b", grant=grant)
        self.assertEqual(resp.body["error"], "grant rejected: wrong project")

    def test_the_grant_key_never_reaches_commands(self):
        command = "printenv QUORIX_CONSENT_KEY; env | grep -c QUORIX_CONSENT_KEY"
        grant = self.agent.grant(command, self.project, "run-env")
        resp = self.execute(command=command, run_id="run-env", grant=grant)
        self.assertEqual(resp.body["stdout"], "0\n")
        self.assertNotIn(TEST_KEY.hex(), resp.body["stdout"] + resp.body["stderr"])


class NoKeyTest(unittest.TestCase):
    def test_without_a_key_no_grant_is_accepted(self):
        agent = AgentProcess(key=None)
        self.addCleanup(agent.stop)
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root, True)
        project = agent.bind(root)
        grant = agent_grants.sign(TEST_KEY, {
            "command": "rm x", "cwd": "", "exp": int(time.time()) + 45, "instance": agent.instance,
            "nonce": "00" * 16, "project": project, "run_id": "r"})
        resp = agent.post("/execute", {"command": "rm x", "run_id": "r", "grant": grant})
        self.assertEqual((resp.status, resp.body["error"]), (403, "grant rejected: grant key not configured"))


class VerifierClockTest(unittest.TestCase):
    """Expiry boundaries and the nonce memory, with a clock the test moves."""

    def setUp(self):
        self.now = 1_000_000
        self.verifier = agent_grants.GrantVerifier(TEST_KEY, "inst", clock=lambda: self.now)

    def check(self, exp, nonce="n1"):
        grant = agent_grants.sign(TEST_KEY, {"command": "c", "cwd": "", "exp": exp, "instance": "inst",
                                             "nonce": nonce, "project": "p", "run_id": "r"})
        try:
            self.verifier.verify(grant, project="p", command="c", run_id="r", cwd="")
        except agent_grants.GrantError as exc:
            return str(exc)
        return "ok"

    def test_expiry_boundaries(self):
        cases = [(-1, "expired"), (0, "expired"), (1, "ok"), (45, "ok"), (600, "ok"),
                 (601, "expiry too far in the future")]
        for i, (offset, outcome) in enumerate(cases):
            with self.subTest(offset=offset):
                self.assertEqual(self.check(self.now + offset, nonce="n%d" % i), outcome)

    def test_nonces_are_forgotten_only_after_their_grant_expired(self):
        self.assertEqual(self.check(self.now + 45), "ok")
        self.now += 44
        self.assertEqual(self.check(self.now + 45), "nonce already used")
        self.now += 2  # the first grant has expired; its nonce may go
        self.assertEqual(self.check(self.now + 45, nonce="other"), "ok")
        self.assertEqual(set(self.verifier._nonces), {"other"})


class SigningTest(unittest.TestCase):
    def test_claims_are_signed_as_compact_sorted_utf8_json(self):
        claims = {"run_id": "r", "project": "p", "nonce": "n", "instance": "i", "exp": 7, "cwd": "",
                  "command": 'echo "é\\"\n'}
        payload, mac = agent_grants.sign(b"k" * 32, claims).split(".")
        self.assertEqual(
            agent_grants.b64url_decode(payload).decode("utf-8"),
            '{"command":"echo \\"é\\\\\\"\\n","cwd":"","exp":7,"instance":"i","nonce":"n","project":"p","run_id":"r"}')
        self.assertEqual(len(mac), 43)


if __name__ == "__main__":
    unittest.main()
