"""Running command lines: one process group per run, capped output, time
limit, cancel by run id, and a short memory of finished runs and writes so a
request repeated with the same run id gets the same answer."""

import os
import signal
import subprocess
import threading
import time
from typing import Callable, Dict, List, Optional, Union

WINDOWS = os.name == "nt"


def truncate_utf8(data: bytes, limit: int) -> bytes:
    """At most ``limit`` bytes of ``data``, cut at a UTF-8 character boundary."""
    if len(data) <= limit:
        return data
    cut = limit
    # Step back over continuation bytes so no character is split.
    while cut > 0 and cut > limit - 4 and (data[cut] & 0xC0) == 0x80:
        cut -= 1
    return data[:cut]


class _Capture(threading.Thread):
    """Reads one pipe to its end, keeping the first ``cap`` bytes.

    Reading goes on past the cap (the bytes are counted, not kept) so that a
    talkative program never blocks on a full pipe. A few bytes beyond the cap
    are kept so the cut can be moved back to a character boundary.
    """

    def __init__(self, stream, cap: int):
        super().__init__(daemon=True)
        self._stream = stream
        self._cap = cap
        self._keep = cap + 4
        self._chunks: List[bytes] = []
        self._kept = 0
        self.total = 0

    def run(self) -> None:
        read = getattr(self._stream, "read1", self._stream.read)
        try:
            while True:
                chunk = read(65536)
                if not chunk:
                    break
                self.total += len(chunk)
                room = self._keep - self._kept
                if room > 0:
                    self._chunks.append(chunk[:room])
                    self._kept += min(room, len(chunk))
        except (OSError, ValueError):
            pass
        finally:
            try:
                self._stream.close()
            except OSError:
                pass

    def text(self) -> str:
        data = b"".join(self._chunks)
        if self.total <= self._cap:
            return data.decode("utf-8", errors="replace")
        kept = truncate_utf8(data, self._cap)
        text = kept.decode("utf-8", errors="replace")
        return text + "\n[output truncated: %d more bytes]" % (self.total - len(kept))


class Run:
    """One command run, known by its run id."""

    def __init__(self, run_id: str, command: str, cwd: str):
        self.run_id = run_id
        self.command = command
        self.cwd = cwd
        self.proc: Optional[subprocess.Popen] = None
        self.cancelled = False
        self.result: Optional[dict] = None  # set when finished
        self.finished_at = 0.0
        self.lock = threading.Lock()


def kill_tree(proc: subprocess.Popen) -> None:
    """End the run's whole process group at once (it was started in its own).

    On POSIX the group is signalled even when the shell itself has ended,
    since programs it left in the background are still members. Windows has
    no such group once the parent is gone, so taskkill needs it alive.
    """
    try:
        if WINDOWS:
            if proc.poll() is not None:
                return
            subprocess.run(
                ["taskkill", "/T", "/F", "/PID", str(proc.pid)],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False,
            )
        else:
            os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError, OSError):
        pass


def execute(run: Run, argv: Union[List[str], str], env: Dict[str, str], timeout: float, cap: int,
            on_start: Callable[[Run], None] = lambda run: None) -> dict:
    """Run ``argv`` for ``run`` and return the /execute answer fields."""
    started = time.monotonic()
    kwargs = {}
    if WINDOWS:
        kwargs["creationflags"] = subprocess.CREATE_NEW_PROCESS_GROUP | getattr(subprocess, "CREATE_NO_WINDOW", 0)
    else:
        kwargs["start_new_session"] = True
    try:
        proc = subprocess.Popen(
            argv, cwd=run.cwd, env=env, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs,
        )
    except OSError as exc:
        message = "failed to start command: " + (exc.strerror or str(exc))
        return {"status": "error", "returncode": -1, "stdout": "", "stderr": message, "error": message}
    out, err = _Capture(proc.stdout, cap), _Capture(proc.stderr, cap)
    out.start()
    err.start()
    with run.lock:
        run.proc = proc
        cancelled_early = run.cancelled
    if cancelled_early:
        kill_tree(proc)
    on_start(run)
    # Popen.wait(timeout) polls with sleeps of up to 50 ms; a thread blocked in
    # a plain wait() wakes the moment the process ends.
    ended = threading.Event()
    threading.Thread(target=lambda: (proc.wait(), ended.set()), daemon=True).start()
    timed_out = not ended.wait(timeout)
    if timed_out:
        kill_tree(proc)
    returncode = proc.wait()
    # A program left running in the background may hold the pipes open after
    # the shell ended; its output after this grace period is not waited for.
    deadline = time.monotonic() + 2.0
    for capture in (out, err):
        capture.join(max(0.0, deadline - time.monotonic()))
    answer = {
        "returncode": returncode,
        "stdout": out.text(),
        "stderr": err.text(),
        "duration_ms": int((time.monotonic() - started) * 1000),
    }
    with run.lock:
        cancelled = run.cancelled
    if cancelled:
        answer.update(status="cancelled", returncode=-1, error="cancelled")
    elif timed_out:
        answer.update(status="timeout", returncode=-1, error="command timed out after %g s" % timeout)
    else:
        answer["status"] = "completed"
    return answer


class Registry:
    """Runs and writes by run id, kept for ``retention`` seconds after they end."""

    def __init__(self, retention: float = 600.0, run_limit: int = 64, write_limit: int = 2000):
        self._retention = retention
        # Finished runs keep their output (up to two capped streams each), so
        # far fewer of them are kept than of writes, which keep no data.
        self._limits = {"runs": run_limit, "writes": write_limit}
        self._lock = threading.Lock()
        self.runs: Dict[str, Run] = {}
        self.writes: Dict[str, dict] = {}

    def _prune(self) -> None:
        now = time.monotonic()
        for name, table in (("runs", self.runs), ("writes", self.writes)):
            stale = [k for k, v in table.items() if _finished_at(v) and now - _finished_at(v) > self._retention]
            for k in stale:
                del table[k]
            limit = self._limits[name]
            if len(table) >= limit:
                done = sorted((k for k, v in table.items() if _finished_at(v)), key=lambda k: _finished_at(table[k]))
                for k in done[: len(table) - limit + 1]:
                    del table[k]

    def lock(self):
        return self._lock

    def claim_run(self, run_id: str, command: str, cwd: str, max_running: int):
        """Under the lock: (existing run, None) for a repeat, (None, new run) to
        start one, or (None, None) when too many runs are going on."""
        with self._lock:
            self._prune()
            existing = self.runs.get(run_id)
            if existing is not None and (existing.result is None or
                                         (existing.command == command and existing.cwd == cwd)):
                return existing, None
            running = sum(1 for r in self.runs.values() if r.result is None)
            if running >= max_running:
                return None, None
            run = Run(run_id, command, cwd)
            self.runs[run_id] = run
            return None, run

    def finish_run(self, run: Run, result: dict) -> None:
        with self._lock:
            run.result = result
            run.finished_at = time.monotonic()

    def running(self) -> List[Run]:
        with self._lock:
            return [r for r in self.runs.values() if r.result is None]

    def cancel(self, run_id: str) -> bool:
        with self._lock:
            run = self.runs.get(run_id)
            if run is None or run.result is not None:
                return False
        with run.lock:
            proc = run.proc
            if proc is not None and proc.returncode is not None:
                return False  # it ended by itself; its answer is on its way
            run.cancelled = True
        if proc is not None:
            kill_tree(proc)
        return True

    def claim_write(self, run_id: str, fingerprint: str):
        """(existing record, False) for a repeat, or (new record, True)."""
        with self._lock:
            self._prune()
            existing = self.writes.get(run_id)
            if existing is not None:
                return existing, False
            record = {"status": "running", "fingerprint": fingerprint, "result": None, "finished_at": 0.0}
            self.writes[run_id] = record
            return record, True

    def finish_write(self, record: dict, result: dict) -> None:
        with self._lock:
            record.update(status="done", result=result, finished_at=time.monotonic())

    def write_record(self, run_id: str) -> Optional[dict]:
        with self._lock:
            record = self.writes.get(run_id)
            return dict(record) if record is not None else None


def _finished_at(entry) -> float:
    if isinstance(entry, Run):
        return entry.finished_at if entry.result is not None else 0.0
    return entry["finished_at"] if entry["status"] == "done" else 0.0
