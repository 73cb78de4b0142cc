"""The local agent never outlives the host when the host ends normally: by its last window
closing, or by a polite termination signal."""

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


if __name__ == "__main__":
    unittest.main()
