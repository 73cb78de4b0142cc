#!/usr/bin/env python3
"""The local agent's editor calls at scale, printed and never asserted: one folder of 10 000
files listed (the tree's first rows on the desktop), the whole project's file names (quick open),
search in a 2 000-file project (budget 1 s), and a 5 MiB read. Each figure is the median of a few
runs over HTTP to the real agent, with the machine's load average beside it.

Usage: python3 bench/agent_files.py
"""

import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "agent"))

from harness import AgentProcess  # noqa: E402

RUNS = 5


def timed(call):
    times = []
    answer = None
    for _ in range(RUNS):
        start = time.perf_counter()
        answer = call()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times), max(times), answer


def main() -> int:
    base = tempfile.mkdtemp(prefix="quorix-bench-agent-files-")
    agent = None
    try:
        wide = os.path.join(base, "wide")
        os.makedirs(wide)
        for i in range(10_000):
            with open(os.path.join(wide, "module-%05d.ts" % i), "w") as out:
                out.write("export const n%d = %d;\n" % (i, i))
        with open(os.path.join(wide, "big.bin"), "wb") as out:
            out.write(os.urandom(5 << 20))
        corpus = os.path.join(base, "corpus")
        for d in range(40):
            folder = os.path.join(corpus, "pkg%d" % d, "src")
            os.makedirs(folder)
            for i in range(50):
                with open(os.path.join(folder, "file%d.py" % i), "w") as out:
                    out.write("\n".join(("needle_%d_%d = compute(%d)" % (d, i, n)) if n == 30 and i % 10 == 0
                                        else "value_%d = compute(%d)  # line %d of file %d" % (n, n, n, i) for n in range(60)) + "\n")

        agent = AgentProcess(env={"QUORIX_AGENT_MAX_BODY": str(64 << 20)})
        print("load average at start: %s" % " ".join("%.1f" % n for n in os.getloadavg()))
        agent.bind(wide)
        median, worst, answer = timed(lambda: agent.post("/list_folder", {"path": ""}))
        print("one folder of 10 000 files listed: median %.1f ms, max %.1f ms (%d entries)" % (median, worst, len(answer.body["entries"])))
        median, worst, answer = timed(lambda: agent.post("/read_file", {"path": "big.bin"}, timeout=120))
        print("5 MiB read whole: median %.1f ms, max %.1f ms (%d bytes)" % (median, worst, answer.body["size"]))

        agent.bind(corpus)
        median, worst, answer = timed(lambda: agent.post("/list_files", {}))
        print("the project's 2 000 file names (quick open): median %.1f ms, max %.1f ms" % (median, worst))
        for query, regex in (("needle_", False), (r"needle_\d+_\d+0 =", True), ("compute(59)", False)):
            median, worst, answer = timed(lambda: agent.post("/search", {"query": query, "regex": regex, "case": False}, timeout=120))
            print("search %r%s over 2 000 files: median %.1f ms, max %.1f ms (%d matches%s; budget 1000 ms)" % (
                query, " (regular expression)" if regex else "", median, worst, answer.body["matches"],
                ", stopped at the bound" if answer.body["truncated"] else ""))
        print("load average at end: %s" % " ".join("%.1f" % n for n in os.getloadavg()))
    finally:
        if agent is not None:
            agent.stop()
        shutil.rmtree(base, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
