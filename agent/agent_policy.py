"""Approval policy of the local agent: which command lines run at once.

A command line runs without a grant only when it is one plain invocation of a
program that can only read, and what it reads is what its words say: files
inside the bound project. That rules out shell operators and expansions
(patterns like ``.?`` become ``..`` only after this check), options that read
a list of file names from a file, options that follow symbolic links while
reading, and any path word that, with its links resolved, lies outside the
project. Everything else answers ``requires_approval`` and runs only with a
grant that the host signed (see agent_grants.py).

The check is deliberately conservative: a quoted ``|`` in ``grep 'a|b'`` still
asks for approval, because being wrong in the other direction runs a command
the user never saw.
"""

import os
import re
from typing import Dict, FrozenSet, List, NamedTuple, Optional

import agent_git
from agent_files import is_within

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

# git's subcommands and options are checked against its own allow-list in
# agent_git.py, which also says how an auto-run git command is run.

# Long options refused per program: they write files or run programs, read a
# list of file names from a file (so the words no longer say what is read),
# or follow symbolic links while walking folders. GNU programs accept any
# unambiguous abbreviation, so a prefix of one of these is refused too.
_FORBIDDEN_LONG: Dict[str, FrozenSet[str]] = {
    "grep": frozenset({"--file", "--exclude-from", "--dereference-recursive"}),
    "wc": frozenset({"--files0-from"}),
    "du": frozenset({"--files0-from", "--exclude-from", "--dereference"}),
    "ls": frozenset({"--dereference"}),
    "stat": frozenset({"--dereference"}),
}

# Real options that happen to be prefixes of refused ones: an exact name wins
# over an abbreviation.
_EXACT_LONG: Dict[str, FrozenSet[str]] = {
    "grep": frozenset({"--exclude"}),
    "du": frozenset({"--exclude"}),
}

# Short option letters refused per program, alone or glued into a cluster
# ("-rf list", "-f../x"): grep -f/du -X read a list, -R/-L follow links.
_FORBIDDEN_SHORT: Dict[str, str] = {"grep": "fR", "du": "XL", "ls": "L", "stat": "L"}

# find's options are whole words.
_FIND_FORBIDDEN = frozenset(
    {"-exec", "-execdir", "-ok", "-okdir", "-delete", "-fprint", "-fprint0", "-fprintf", "-fls",
     "-files0-from", "-L", "-follow"}
)

# Programs that open no file named in their arguments: echo prints its words,
# pwd and true ignore them, and which looks a bare name up on PATH. Still, an
# absolute path outside the project needs approval with these too (which
# tells whether such a file exists and may run), and which's words with a
# "/" are paths it looks at, checked like any other.
_NO_FILE_ARGS = frozenset({"echo", "which", "true", "pwd"})

# An option word that names a path outside: absolute or from the home folder
# (after "=" or a short option's letters, as in --x=/y or -I/y) or through "..".
_OUTSIDE_OPTION = re.compile(r"(=|^-[A-Za-z0-9]+)[/~]|(^|[/=])\.\.(/|$)")

# Characters that make a command line more than one plain invocation: command
# separators, pipes, background jobs, redirections, command substitution and
# every parameter expansion. Checked anywhere in the line, quoted or not.
SHELL_METACHARACTERS = frozenset(";&|<>`$\n\r\0")

# Unquoted, these make the shell expand a word into other words: file-name
# patterns, and brace lists in shells that are bash underneath.
_PATTERN_CHARACTERS = frozenset("*?[{")

# cmd.exe: the same idea for Windows, with its own operators and expansions.
# The Windows branch resolves no links (junctions included) and no working
# folder, so it cannot tell where a path leads: any path operand, and a
# recursive listing (which walks into junctions), needs approval there.
# Only cmd's built-in commands qualify: for a program file such as where.exe,
# cmd looks in the working folder before PATH, so a "where.bat" committed to
# the project would run in its place.
WINDOWS_READ_ONLY = frozenset({"dir", "type", "echo", "cd"})
WINDOWS_METACHARACTERS = frozenset(";&|<>^%!()\"\n\r\0")
# cmd separates a built-in's arguments at these as well as at blanks, so
# "dir /a:h,.." lists the parent folder: the words are split where cmd splits.
_WINDOWS_SEPARATORS = re.compile(r"[ \t,;=\x0b\x0c]+")
# Switches of dir only (type and cd take none, and read "/x" as a path on the
# drive's root): one letter, and for /a, /o and /t a value made of letters.
_WINDOWS_SWITCH = re.compile(r"/[A-Za-z?](:-?[A-Za-z]+)?\Z")  # dir /b, dir /a:h, dir /o:-n
_WINDOWS_RECURSIVE_SWITCH = re.compile(r"/s(:|\Z)", re.IGNORECASE)
# What echo prints is only text, unless it reads like a path: a drive, a
# root, a share, a parent folder or a folder separator.
_WINDOWS_PATH_LIKE = re.compile(r"^[A-Za-z]:|[/\\]|(^|[/\\])\.\.([/\\]|$)")


class Decision(NamedTuple):
    """The verdict for one command line."""

    needs_approval: bool
    reason: str  # why approval is needed; "" when the command runs at once
    argv: Optional[List[str]] = None  # the words, when the line parsed


class _Word(NamedTuple):
    text: str
    pattern: bool  # holds an unquoted pattern character the shell expands
    home: bool  # holds an unquoted "~" where a shell puts a home folder


def split_posix(line: str) -> Optional[List[_Word]]:
    """Split a line into words by POSIX sh quoting rules.

    Returns None for an unterminated quote or a trailing backslash. Metacharacters
    are rejected before this is called, so only blanks separate words here.
    """
    words: List[_Word] = []
    cur: List[str] = []
    pattern = home = False
    in_word = False
    # The last character taken unquoted, for tilde expansion after "=" or ":".
    last_unquoted = ""
    i, n = 0, len(line)
    while i < n:
        c = line[i]
        if c in " \t":
            if in_word:
                words.append(_Word("".join(cur), pattern, home))
                cur, pattern, home, in_word, last_unquoted = [], False, False, False, ""
            i += 1
            continue
        if c == "'":
            end = line.find("'", i + 1)
            if end < 0:
                return None
            cur.append(line[i + 1:end])
            last_unquoted = "'"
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
            last_unquoted = '"'
        elif c == "\\":
            if i + 1 >= n:
                return None
            cur.append(line[i + 1])
            last_unquoted = "\\"
            i += 2
        else:
            if c in _PATTERN_CHARACTERS:
                pattern = True
            # sh expands "~" at the start of a word; bash also after "=" or ":".
            if c == "~" and (not in_word or last_unquoted in ("=", ":")):
                home = True
            cur.append(c)
            last_unquoted = c
            i += 1
        in_word = True
    if in_word:
        words.append(_Word("".join(cur), pattern, home))
    return words


def _forbidden_option(program: str, arg: str) -> bool:
    """Whether the option word ``arg`` is one ``program`` may not run with."""
    if program == "find":
        return arg in _FIND_FORBIDDEN
    if arg.startswith("--"):
        forbidden = _FORBIDDEN_LONG.get(program, frozenset())
        name = arg.split("=", 1)[0]
        if name in forbidden:
            return True
        if len(name) <= 2 or name in _EXACT_LONG.get(program, frozenset()):
            return False
        return any(f.startswith(name) for f in forbidden)
    letters = _FORBIDDEN_SHORT.get(program, "")
    # A glued argument may hide a letter ("-e" then "f"); refusing such a
    # cluster too costs an approval, never a wrong run.
    return any(c in letters for c in arg[1:])


def _outside(word: str, root: str, cwd: str) -> bool:
    """Whether the path ``word``, resolved from ``cwd`` with its links, leaves ``root``."""
    try:
        real = os.path.realpath(os.path.join(cwd, word))
    except (OSError, ValueError):
        return True
    return not is_within(real, root)


def classify(line: str, root: str, cwd: Optional[str] = None, windows: bool = False) -> Decision:
    """Decide whether ``line`` may run without a grant in the bound folder
    ``root`` (a real path), from the working folder ``cwd`` (default: root)."""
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
    if any(w.pattern for w in words[1:]):
        return Decision(True, "unquoted pattern in arguments of " + program, argv)
    for word in words[1:]:
        if word.home:
            return Decision(True, "path outside the project: " + word.text, argv)
    if program == "git":
        why = agent_git.refusal(argv)
        if why:
            return Decision(True, why, argv)
    if program in _NO_FILE_ARGS:
        for arg in argv[1:]:
            if (arg.startswith("/") or (program == "which" and "/" in arg)) and _outside(arg, root, cwd or root):
                return Decision(True, "path outside the project: " + arg, argv)
        return Decision(False, "", argv)
    args = argv[agent_git.operands_at(argv):] if program == "git" else argv[1:]
    options_end = False
    for arg in args:
        is_option = not options_end and arg.startswith("-") and arg != "-"
        if is_option and arg == "--" and program != "find":
            options_end = True
            continue
        if is_option:
            if _OUTSIDE_OPTION.search(arg):
                return Decision(True, "path outside the project: " + arg, argv)
            if _forbidden_option(program, arg):
                return Decision(True, "option " + arg + " of " + program + " needs approval", argv)
        elif _outside(arg, root, cwd or root):
            # Every other word may be a file to read: a pattern, a count or a
            # revision that happens to resolve outside costs an approval.
            return Decision(True, "path outside the project: " + arg, argv)
    return Decision(False, "", argv)


def _classify_windows(line: str) -> Decision:
    bad = sorted({c for c in line if c in WINDOWS_METACHARACTERS})
    if bad:
        return Decision(True, "shell operator or expansion: " + " ".join(repr(c) for c in bad))
    argv = [word for word in _WINDOWS_SEPARATORS.split(line) if word]
    if not argv:
        return Decision(True, "unparsable command line")
    program = argv[0].lower()
    if program not in WINDOWS_READ_ONLY:
        return Decision(True, "not a read-only command: " + argv[0], argv)
    for arg in argv[1:]:
        if program == "echo":
            if _WINDOWS_PATH_LIKE.search(arg):
                return Decision(True, "path operand needs approval: " + arg, argv)
        elif program != "dir" or not _WINDOWS_SWITCH.match(arg):
            return Decision(True, "path operand needs approval: " + arg, argv)
        elif _WINDOWS_RECURSIVE_SWITCH.match(arg):
            return Decision(True, "option " + arg + " of " + program + " needs approval", argv)
    return Decision(False, "", argv)
