#!/usr/bin/env python3
"""Median round trip of POST /execute for the command `true` on the local agent.

Starts the real agent (agent/agent.py) as the host would, binds a temporary
folder, and times RUNS requests over one keep-alive connection. Prints
figures only; budgets are judged by people, not asserted here.
"""

import http.client
import json
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "agent"))

from harness import AgentProcess  # noqa: E402

RUNS = 50


def main() -> int:
    agent = AgentProcess()
    root = tempfile.mkdtemp(prefix="quorix-bench-")
    try:
        agent.bind(root)
        conn = http.client.HTTPConnection("127.0.0.1", agent.port, timeout=30)
        headers = {"X-Agent-Token": agent.token, "Content-Type": "application/json"}
        timings = []
        for i in range(RUNS + 5):
            body = json.dumps({"command": "true", "run_id": "bench-%d" % i})
            started = time.perf_counter()
            conn.request("POST", "/execute", body=body, headers=headers)
            resp = conn.getresponse()
            answer = json.loads(resp.read())
            elapsed = time.perf_counter() - started
            if resp.status != 200 or answer.get("status") != "completed":
                print("unexpected answer: %s %s" % (resp.status, answer), file=sys.stderr)
                return 1
            if i >= 5:  # the first few warm up the interpreter and the connection
                timings.append(elapsed * 1000)
        conn.close()
        timings.sort()
        print("agent /execute `true`: median %.2f ms, p90 %.2f ms, min %.2f ms over %d runs"
              % (statistics.median(timings), timings[int(len(timings) * 0.9) - 1], timings[0], len(timings)))
        return 0
    finally:
        agent.stop()
        os.rmdir(root)


if __name__ == "__main__":
    sys.exit(main())
