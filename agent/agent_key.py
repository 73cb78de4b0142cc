"""Keeping the grant key away from every program the agent runs.

The host hands the key over in QUORIX_CONSENT_KEY. Removing it from
os.environ is not enough: /proc/<pid>/environ shows the environment a process
was started with, for its whole life, to every program of the same user. So
the agent starts itself afresh once (same pid, same standard streams) without
the variable and passes the key to the new image through a pipe, which it
reads to the end and closes before doing anything else.

On Linux the process is also made non-dumpable: the programs it starts run as
the same user and could otherwise read the key out of its memory through
/proc/<pid>/mem or ptrace.
"""

import os
import sys
from typing import List, Optional, Tuple

# Named here rather than taken from agent_grants, so that the restart happens
# before that module's imports.
ENV_KEY = "QUORIX_CONSENT_KEY"

# Marks the re-executed image and names the pipe's read end. Only the agent
# itself adds it; the host starts the agent without arguments.
KEY_FD_OPTION = "--consent-key-fd="

# A valid key is 64 characters; anything much longer is refused anyway, and a
# pipe takes this much without blocking the writer.
MAX_KEY_TEXT = 4096

_PR_SET_DUMPABLE = 4


def _restart_argv(fd: int) -> List[str]:
    """The interpreter, its own options and the script, as this process was
    started, plus -S: the agent needs only the standard library, and the
    site start-up (.pth files of installed packages) is the slow part of a
    second start."""
    orig = getattr(sys, "orig_argv", None)  # Python 3.10+
    if orig:
        return [sys.executable, "-S"] + list(orig[1:]) + [KEY_FD_OPTION + str(fd)]
    return [sys.executable, "-S", os.path.abspath(sys.argv[0])] + sys.argv[1:] + [KEY_FD_OPTION + str(fd)]


def restart_without_key_in_environment() -> None:
    """Replace this process with a fresh image of itself whose environment has
    no key, the key following through a pipe. Returns only when there is
    nothing to hide (no key, Windows) or the restart failed, in which case the
    caller goes on with the key it has."""
    if os.name == "nt" or ENV_KEY not in os.environ or not sys.executable:
        return
    if any(arg.startswith(KEY_FD_OPTION) for arg in sys.argv[1:]):
        return  # already restarted once; a key in the environment now was put there by no host
    data = os.fsencode(os.environ[ENV_KEY])[:MAX_KEY_TEXT]
    read_end, write_end = os.pipe()
    try:
        os.write(write_end, data)
    finally:
        os.close(write_end)
    os.set_inheritable(read_end, True)
    env = {k: v for k, v in os.environ.items() if k != ENV_KEY}
    try:
        os.execve(sys.executable, _restart_argv(read_end), env)
    except OSError:
        os.close(read_end)


def receive_key(argv: List[str]) -> Tuple[List[str], Optional[str], bool]:
    """(argv without the pipe option, key text, whether it came by pipe).

    Without the option the key is taken from the environment, as on Windows
    or when the restart failed."""
    rest = [a for a in argv if not a.startswith(KEY_FD_OPTION)]
    options = [a for a in argv if a.startswith(KEY_FD_OPTION)]
    if not options:
        return rest, os.environ.get(ENV_KEY), False
    try:
        fd = int(options[-1][len(KEY_FD_OPTION):])
    except ValueError:
        return rest, None, True
    chunks = []
    total = 0
    try:
        while total <= MAX_KEY_TEXT:
            chunk = os.read(fd, MAX_KEY_TEXT + 1)
            if not chunk:
                break
            chunks.append(chunk)
            total += len(chunk)
    except OSError:
        return rest, None, True
    finally:
        try:
            os.close(fd)
        except OSError:
            pass
    return rest, os.fsdecode(b"".join(chunks)), True


def forbid_memory_reading() -> None:
    """Make this process non-dumpable (Linux): its /proc files and memory are
    then out of reach of other processes of the same user, its children
    included. Programs it starts are dumpable again after their exec."""
    if not sys.platform.startswith("linux"):
        return
    try:
        import ctypes

        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(_PR_SET_DUMPABLE, 0, 0, 0, 0)
    except (OSError, AttributeError):
        pass
