"""The local agent never outlives the host: not when its last window closes, not on a polite
termination signal, and not when the host is killed outright (the agent then sees its standard
input end)."""

import os
import signal
import socket
import subprocess
import unittest

from harness import Display, WebDriver, request_close, wait_for

START_AGENT = """
const done = arguments[0];
window.__QUORIX__.invoke("start_local_agent", {}).then(
  (handshake) => done({ ok: true, handshake }),
  (error) => done({ ok: false, error: String(error && error.message || error) }));
"""


def port_open(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.5):
            return True
    except OSError:
        return False


def process_alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().split()[2] != "Z"
    except OSError:
        return False


class AgentLifecycle(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.addCleanup(self.display.close)
        self.driver = WebDriver(self.display)
        self.addCleanup(self.driver.close)

    def start_agent(self):
        self.driver.navigate("quorix://localhost/workspace/")
        answer = self.driver.execute_async(START_AGENT)
        self.assertTrue(answer["ok"], answer)
        handshake = answer["handshake"]
        self.assertEqual(sorted(handshake), ["admin_token", "instance", "port", "token"])
        self.assertTrue(port_open(handshake["port"]), "the agent listens")
        return handshake["port"]

    def host_pid(self):
        children = subprocess.run(["pgrep", "-P", str(self.driver.process.pid)], capture_output=True, text=True).stdout.split()
        self.assertEqual(len(children), 1, "the driver started one host")
        return int(children[0])

    def agent_pid(self, host):
        found = subprocess.run(["pgrep", "-P", str(host), "-f", "agent.py"], capture_output=True, text=True).stdout.split()
        self.assertEqual(len(found), 1, "the host started one agent")
        return int(found[0])

    def test_closing_the_main_window_stops_the_agent(self):
        port = self.start_agent()
        windows = wait_for(self.display.windows, 10)
        self.assertTrue(windows)
        for window, _, _ in windows:
            request_close(self.display, window)
        self.assertTrue(wait_for(lambda: not port_open(port), 10), "the agent stopped with the host")

    def test_a_termination_signal_stops_the_agent(self):
        port = self.start_agent()
        pid = self.host_pid()
        os.kill(pid, signal.SIGTERM)
        self.assertTrue(wait_for(lambda: not process_alive(pid), 10), "the host ended")
        self.assertTrue(wait_for(lambda: not port_open(port), 10), "the agent stopped with the host")

    def test_a_killed_host_leaves_no_agent_after_two_seconds(self):
        port = self.start_agent()
        host = self.host_pid()
        agent = self.agent_pid(host)
        os.kill(host, signal.SIGKILL)
        self.assertTrue(wait_for(lambda: not process_alive(host), 10), "the host ended")
        self.assertTrue(wait_for(lambda: not process_alive(agent), 2.0), "the agent ended within 2 s of the host")
        self.assertFalse(port_open(port), "nothing listens with the agent's key any more")


if __name__ == "__main__":
    unittest.main()
