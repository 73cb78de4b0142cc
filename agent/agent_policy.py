"""Approval policy of the local agent: which command lines run at once.

A command line runs without a grant only when it is one plain invocation of a
program that can only read: no shell operators, no expansions, and none of the
options by which an otherwise harmless program writes files or runs others.
Everything else answers ``requires_approval`` and runs only with a grant that
the host signed (see agent_grants.py).

The check is deliberately conservative: a quoted ``|`` in ``grep 'a|b'`` still
asks for approval, because being wrong in the other direction runs a command
the user never saw.
"""

import os
import re
from typing import List, NamedTuple, Optional

# Programs that only read. Each must have no option that writes a file or
# starts another program, or such options are listed in _FORBIDDEN_ARGS.
# Deliberately absent: env/xargs/nice/timeout (run other programs), sed/awk/sort
# and tree/file/tee (can write files), date (can set the clock), printenv
# (exposes the environment).
POSIX_READ_ONLY = frozenset(
    {
        "ls", "cat", "pwd", "echo", "head", "tail", "wc", "find", "grep",
        "stat", "du", "which", "true", "git",
    }
)

# Read-only git subcommands. git itself reads repository configuration that a
# file write could plant; the runner therefore also neutralises the
# configuration keys that run programs (see GIT_SAFETY_CONFIG) and the file
# writer refuses paths inside ".git".
GIT_READ_ONLY = frozenset({"status", "log", "diff", "show"})

_FORBIDDEN_ARGS = {
    "find": frozenset(
        {"-exec", "-execdir", "-ok", "-okdir", "-delete",
         "-fprint", "-fprint0", "-fprintf", "-fls"}
    ),
    "git": frozenset({"--ext-diff", "--textconv", "--output", "--exec", "--upload-pack"}),
}

# Real git options that happen to be prefixes of forbidden ones.
_GIT_EXACT_OPTIONS = frozenset({"--text"})

# Programs that read no file named in their arguments, so a path there is
# harmless: echo prints it, which and true ignore it.
_NO_FILE_ARGS = frozenset({"echo", "which", "true", "pwd"})

# A path argument that leaves the project: absolute (also after "=" or a short
# option's letters, as in --file=/x or -f/x), from the home folder, or
# through "..". Reading such a path is a way to send the user's other files
# (keys, tokens) to the service, so it needs approval like any other command.
_OUTSIDE_PATH = re.compile(r"(^|=|^-[A-Za-z0-9]+)[/~]|(^|[/=])\.\.(/|$)")

# Programs whose options include dangerous ones: for these an unquoted glob or
# brace could be expanded by the shell into such an option (a file named
# "-exec" in the folder), so such words are refused too.
_GLOB_SENSITIVE = frozenset({"find", "git"})

# Characters that make a command line more than one plain invocation: command
# separators, pipes, background jobs, redirections, command substitution and
# every parameter expansion. Checked anywhere in the line, quoted or not.
SHELL_METACHARACTERS = frozenset(";&|<>`$\n\r\0")

# cmd.exe: the same idea for Windows, with its own operators and expansions.
WINDOWS_READ_ONLY = frozenset({"dir", "type", "echo", "cd", "where"})
WINDOWS_METACHARACTERS = frozenset(";&|<>^%!()\"\n\r\0")
_WINDOWS_SWITCH = re.compile(r"/[A-Za-z?](:[^/\\]*)?\Z")  # dir /b, dir /a:h
_WINDOWS_OUTSIDE_PATH = re.compile(r"^[A-Za-z]:|^[/\\]|(^|[/\\])\.\.([/\\]|$)|[A-Za-z]:[/\\]")

# Configuration forced on auto-run git commands through GIT_CONFIG_COUNT so a
# planted repository configuration cannot make them run a program.
GIT_SAFETY_CONFIG = (
    ("core.fsmonitor", "false"),
    ("core.pager", "cat"),
    ("diff.external", ""),
    ("safe.bareRepository", "explicit"),
    ("core.hooksPath", os.devnull),
)


class Decision(NamedTuple):
    """The verdict for one command line."""

    needs_approval: bool
    reason: str  # why approval is needed; "" when the command runs at once
    argv: Optional[List[str]] = None  # the words, when the line parsed


class _Word(NamedTuple):
    text: str
    unquoted_special: bool  # an unquoted glob, brace or tilde character


def split_posix(line: str) -> Optional[List[_Word]]:
    """Split a line into words by POSIX sh quoting rules.

    Returns None for an unterminated quote or a trailing backslash. Metacharacters
    are rejected before this is called, so only blanks separate words here.
    """
    words: List[_Word] = []
    cur: List[str] = []
    special = False
    in_word = False
    i, n = 0, len(line)
    while i < n:
        c = line[i]
        if c in " \t":
            if in_word:
                words.append(_Word("".join(cur), special))
                cur, special, in_word = [], False, False
            i += 1
            continue
        in_word = True
        if c == "'":
            end = line.find("'", i + 1)
            if end < 0:
                return None
            cur.append(line[i + 1:end])
            i = end + 1
        elif c == '"':
            i += 1
            while True:
                if i >= n:
                    return None
                d = line[i]
                if d == '"':
                    i += 1
                    break
                if d == "\\" and i + 1 < n and line[i + 1] in '"\\':
                    cur.append(line[i + 1])
                    i += 2
                    continue
                cur.append(d)
                i += 1
        elif c == "\\":
            if i + 1 >= n:
                return None
            cur.append(line[i + 1])
            i += 2
        else:
            if c in "*?[]{}~":
                special = True
            cur.append(c)
            i += 1
    if in_word:
        words.append(_Word("".join(cur), special))
    return words


def _forbidden_arg(program: str, arg: str) -> bool:
    forbidden = _FORBIDDEN_ARGS.get(program)
    if not forbidden:
        return False
    # "--output=file" and "--output file" are the same option to git.
    name = arg.split("=", 1)[0]
    if name in forbidden:
        return True
    # git accepts any unambiguous abbreviation of a long option ("--outp=x"),
    # so a prefix of a forbidden option is refused unless it is an option of
    # its own that git matches exactly.
    if program == "git" and name.startswith("--") and len(name) > 2:
        if name in _GIT_EXACT_OPTIONS:
            return False
        return any(f.startswith(name) for f in forbidden)
    return False


def classify(line: str, windows: bool = False) -> Decision:
    """Decide whether ``line`` may run without a grant."""
    if windows:
        return _classify_windows(line)
    bad = sorted({c for c in line if c in SHELL_METACHARACTERS})
    if bad:
        return Decision(True, "shell operator or expansion: " + " ".join(repr(c) for c in bad))
    words = split_posix(line)
    if not words:
        return Decision(True, "unparsable command line")
    program = words[0].text
    argv = [w.text for w in words]
    if program not in POSIX_READ_ONLY:
        return Decision(True, "not a read-only command: " + program, argv)
    if program in _GLOB_SENSITIVE and any(w.unquoted_special for w in words[1:]):
        return Decision(True, "unquoted pattern in arguments of " + program, argv)
    if program == "git":
        if len(argv) < 2 or argv[1] not in GIT_READ_ONLY:
            return Decision(True, "not a read-only git command", argv)
    if program not in _NO_FILE_ARGS:
        for arg in argv[1:]:
            if _OUTSIDE_PATH.search(arg):
                return Decision(True, "path outside the project: " + arg, argv)
    for arg in argv[1:]:
        if _forbidden_arg(program, arg):
            return Decision(True, "option " + arg + " of " + program + " needs approval", argv)
    return Decision(False, "", argv)


def _classify_windows(line: str) -> Decision:
    bad = sorted({c for c in line if c in WINDOWS_METACHARACTERS})
    if bad:
        return Decision(True, "shell operator or expansion: " + " ".join(repr(c) for c in bad))
    argv = line.split()
    if not argv:
        return Decision(True, "unparsable command line")
    if argv[0].lower() not in WINDOWS_READ_ONLY:
        return Decision(True, "not a read-only command: " + argv[0], argv)
    if argv[0].lower() != "echo":
        for arg in argv[1:]:
            if _WINDOWS_SWITCH.match(arg):
                continue
            if _WINDOWS_OUTSIDE_PATH.search(arg):
                return Decision(True, "path outside the project: " + arg, argv)
    return Decision(False, "", argv)
