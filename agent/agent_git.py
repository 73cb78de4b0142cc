"""Auto-run git: which git command lines run without approval, and how.

git reads, but it also starts programs: the signature checker for a signed
commit, "git describe" for a format placeholder, the clean and smudge filters
and diff drivers that .gitattributes names, an fsmonitor hook, a pager, a
merge driver for a re-merged view, a second git inside a nested repository,
a fetch in a partial clone. Both the repository's attributes and its
configuration may come from whoever made the folder, so a read that runs at
once is held to two rules here:

* its options are taken from a list of options known to start nothing, per
  subcommand; anything else (an unknown option, an abbreviation, a global
  option before the subcommand, an alias) asks for approval;
* it runs with settings that switch off what the configuration could start:
  fixed overrides, the filters the configuration defines emptied by name,
  and options that turn off diff drivers and nested repositories. A
  configuration that cannot be made harmless that way (it includes other
  files, moves the work tree, or fetches on demand) makes the command ask.
"""

import os
import re
import shlex
import subprocess
from typing import Dict, FrozenSet, List, NamedTuple, Optional, Tuple

from agent_files import is_within

SUBCOMMANDS = frozenset({"status", "log", "diff", "show", "blame", "branch"})

# Global options allowed before the subcommand. Without a terminal git starts
# no pager anyway, so this only accepts what people type.
_GLOBAL_FLAGS = frozenset({"--no-pager"})


class _Grammar(NamedTuple):
    """The options of one subcommand that start no program.

    flags: bare words. values: options with a value, as "--x=v", "--x v",
    "-xv" or "-x v". optional: options with an optional value, given only as
    "--x=v" or "-xv". cluster: letters of bare short flags that may be
    grouped ("-sb"), for subcommands whose parser groups them.
    """

    flags: FrozenSet[str]
    values: FrozenSet[str]
    optional: FrozenSet[str]
    cluster: str = ""


_DIFF_FLAGS = frozenset({
    "-p", "-u", "--patch", "-s", "--no-patch", "--raw", "--patch-with-raw", "--patch-with-stat", "-z",
    "--numstat", "--shortstat", "--summary", "--name-only", "--name-status", "--compact-summary",
    "--cumulative", "--no-color", "--no-color-moved", "--no-color-moved-ws", "--full-index", "--binary",
    "--no-renames", "--rename-empty", "--no-rename-empty", "--check", "--text", "-a", "-R",
    "--ignore-cr-at-eol", "--ignore-space-at-eol", "-b", "--ignore-space-change", "-w",
    "--ignore-all-space", "--ignore-blank-lines", "--minimal", "--patience", "--histogram",
    "--indent-heuristic", "--no-indent-heuristic", "--irreversible-delete", "-D", "--pickaxe-all",
    "--pickaxe-regex", "--no-prefix", "--function-context", "-W", "--exit-code", "--quiet",
    "--no-relative", "--ita-invisible-in-index", "--ita-visible-in-index", "--no-ext-diff",
    "--no-textconv", "--no-stat",
})
_DIFF_VALUES = frozenset({
    "--inter-hunk-context", "--diff-algorithm", "--stat-width", "--stat-name-width",
    "--stat-graph-width", "--stat-count", "--word-diff-regex", "--anchored", "-S", "-G", "--find-object",
    "-l", "--src-prefix", "--dst-prefix", "--line-prefix", "--rotate-to", "--skip-to", "--diff-filter",
    "--color-moved-ws", "--ws-error-highlight",
})
_DIFF_OPTIONAL = frozenset({
    "--stat", "--dirstat", "--color", "--color-moved", "--color-words", "--word-diff", "--abbrev",
    "--find-renames", "--find-copies", "--break-rewrites", "--relative", "--unified", "-U", "-M", "-C",
    "-B", "--find-copies-harder",
})

_LOG_FLAGS = frozenset({
    "--oneline", "--graph", "--all", "--branches", "--tags", "--remotes", "--no-decorate",
    "--abbrev-commit", "--no-abbrev-commit", "--full-history", "--first-parent", "--no-merges",
    "--merges", "--reverse", "--date-order", "--author-date-order", "--topo-order", "--relative-date",
    "--follow", "--parents", "--children", "--left-right", "--left-only", "--right-only", "--boundary",
    "--cherry-pick", "--cherry-mark", "--cherry", "--walk-reflogs", "-g", "--simplify-by-decoration",
    "--simplify-merges", "--ancestry-path", "--dense", "--sparse", "--full-diff", "--regexp-ignore-case",
    "-i", "--invert-grep", "--all-match", "-E", "-F", "-P", "--basic-regexp", "--extended-regexp",
    "--fixed-strings", "--perl-regexp", "--do-walk", "--source", "--log-size", "--use-mailmap",
    "--mailmap", "--no-mailmap", "--no-use-mailmap", "--no-notes", "--clear-decorations", "-m", "-c",
    "--cc", "--combined-all-paths", "--no-diff-merges", "--no-max-parents", "--no-min-parents",
    "--single-worktree", "--reflog", "--no-expand-tabs", "--show-pulls", "--not", "--no-show-signature",
})
_LOG_VALUES = frozenset({
    "--max-count", "-n", "--skip", "--since", "--after", "--until", "--before", "--author", "--committer",
    "--grep", "--grep-reflog", "--max-age", "--min-age", "--max-parents", "--min-parents", "--date",
    "--glob", "--exclude", "--decorate-refs", "--decorate-refs-exclude", "-L", "--diff-merges",
})
_LOG_OPTIONAL = frozenset({
    "--decorate", "--expand-tabs", "--branches", "--tags", "--remotes", "--no-walk", "--pretty",
    "--format", "--show-linear-break", "--notes",
})

_GRAMMARS: Dict[str, _Grammar] = {
    "diff": _Grammar(
        _DIFF_FLAGS | {"--cached", "--staged", "--merge-base", "--no-index", "-0", "-1", "-2", "-3",
                       "--base", "--ours", "--theirs"},
        _DIFF_VALUES, _DIFF_OPTIONAL),
    "log": _Grammar(_LOG_FLAGS | _DIFF_FLAGS, _LOG_VALUES | _DIFF_VALUES, _LOG_OPTIONAL | _DIFF_OPTIONAL),
    "show": _Grammar(_LOG_FLAGS | _DIFF_FLAGS, _LOG_VALUES | _DIFF_VALUES, _LOG_OPTIONAL | _DIFF_OPTIONAL),
    "status": _Grammar(
        frozenset({"-s", "--short", "-b", "--branch", "--long", "--show-stash", "-z", "--null",
                   "--ahead-behind", "--no-ahead-behind", "--renames", "--no-renames", "--no-column"}),
        frozenset(),
        frozenset({"--porcelain", "--untracked-files", "-u", "--ignored", "--find-renames", "-M"}),
        cluster="sbz"),
    "blame": _Grammar(
        frozenset({"-b", "--root", "--show-stats", "--score-debug", "-f", "--show-name", "-n",
                   "--show-number", "-p", "--porcelain", "--line-porcelain", "--incremental", "-l", "-t",
                   "-s", "-e", "--show-email", "-w", "--minimal", "-c", "--reverse", "--first-parent",
                   "--no-progress", "--color-lines", "--color-by-age", "--no-textconv"}),
        frozenset({"-L", "--date"}),
        frozenset({"--abbrev", "-M", "-C"}),
        cluster="bfnpltsewc"),
    "branch": _Grammar(
        frozenset({"-a", "--all", "-r", "--remotes", "-l", "--list", "-v", "-vv", "--verbose",
                   "--show-current", "--no-color", "--no-column", "-i", "--ignore-case", "--no-abbrev"}),
        frozenset({"--contains", "--no-contains", "--merged", "--no-merged", "--points-at", "--sort",
                   "--format"}),
        frozenset({"--color", "--abbrev"}),
        cluster="arlvi"),
}

# "git log -5": a count as an option of its own.
_COUNT = re.compile(r"-[0-9]+\Z")

# Formats git knows by name. Any other name may be a "pretty.<name>" of the
# repository's configuration, so it is refused like a format that shows a
# signature (%G...) or a description (%(describe), which starts "git
# describe"), also behind the "+", "-" and " " modifiers ("%+GS"). Branch
# formats also know %(signature) and %(describe), "*" before a name for the
# tagged object. "%g..." (lower case) shows the reflog and starts nothing.
_BUILTIN_FORMATS = frozenset({"oneline", "short", "medium", "full", "fuller", "reference", "email",
                              "raw", "mboxrd"})
_STARTING_PLACEHOLDER = re.compile(r"%[-+ ]?(G|\(\s*\*?(?i:describe|signature))")
_FORMAT_OPTIONS = frozenset({"--format", "--pretty"})

# "--diff-merges=remerge" merges again, through the merge driver the
# attributes name.
_SAFE_DIFF_MERGES = frozenset({"off", "none", "on", "first-parent", "1", "separate", "m", "combined",
                               "c", "dense-combined", "cc"})


def _format_refusal(value: str) -> Optional[str]:
    if _STARTING_PLACEHOLDER.search(value):
        return "shows a signature or description"
    if "%" not in value and value not in _BUILTIN_FORMATS:
        return "names a format of the repository's configuration"
    return None


def _value_refusal(name: str, value: str) -> Optional[str]:
    if name in _FORMAT_OPTIONS:
        return _format_refusal(value)
    if name == "--sort" and re.search("describe|signature", value, re.IGNORECASE):
        return "sorts by a signature or description"
    if name == "--diff-merges" and value not in _SAFE_DIFF_MERGES:
        return "merges again"
    return None


def _subcommand_at(argv: List[str]) -> int:
    at = 1
    while at < len(argv) and argv[at] in _GLOBAL_FLAGS:
        at += 1
    return at


def operands_at(argv: List[str]) -> int:
    """Where the words after the subcommand of the git command ``argv`` begin."""
    return _subcommand_at(argv) + 1


def refusal(argv: List[str]) -> Optional[str]:
    """Why the git command line ``argv`` (its first word is "git") needs
    approval, or None when every word is known to start nothing."""
    start = _subcommand_at(argv)
    if start >= len(argv) or argv[start] not in SUBCOMMANDS:
        return "not a read-only git command"
    sub = argv[start]
    grammar = _GRAMMARS[sub]
    operands = 0
    listing = False
    words = argv[start + 1:]
    i = 0
    while i < len(words):
        word = words[i]
        i += 1
        if word == "--":
            operands += len(words) - i
            break
        if not word.startswith("-") or word == "-":
            operands += 1
            continue
        if word in grammar.flags or (sub in ("log", "show") and _COUNT.match(word)):
            listing = listing or word in ("-l", "--list")
            continue
        name, has_value, value = word.partition("=") if word.startswith("--") else (word[:2], len(word) > 2, word[2:])
        if name in grammar.values or (name in grammar.optional and has_value):
            if not has_value and name in grammar.values:
                if i >= len(words):
                    continue  # git itself reports the missing value
                value = words[i]
                i += 1
                if value.startswith("-"):
                    return "option %s of git needs approval" % word
            why = _value_refusal(name, value)
            if why:
                return "option %s of git %s" % (word, why)
            continue
        if name in grammar.optional:
            continue
        if grammar.cluster and not word.startswith("--") and all(c in grammar.cluster for c in word[1:]):
            listing = listing or "l" in word
            continue
        return "option %s of git needs approval" % word
    if sub == "branch" and operands and not listing:
        return "git branch with a name makes a branch"
    return None


# Settings forced on every auto-run git through GIT_CONFIG_COUNT, above any
# file's: no fsmonitor hook, pager, hooks, signature program, submodule summary
# (a second git), nested diff, re-merge, or network transport.
FIXED_SETTINGS: Tuple[Tuple[str, str], ...] = (
    ("core.fsmonitor", "false"),
    ("core.pager", "cat"),
    ("core.hooksPath", os.devnull),
    ("safe.bareRepository", "explicit"),
    ("log.showSignature", "false"),
    ("gpg.program", os.devnull),
    ("gpg.openpgp.program", os.devnull),
    ("gpg.x509.program", os.devnull),
    ("gpg.ssh.program", os.devnull),
    ("status.submoduleSummary", "false"),
    ("diff.submodule", "short"),
    ("log.diffMerges", "separate"),
    ("protocol.allow", "never"),
)

# Put right after the subcommand: no diff or text-conversion driver, and no
# second git looking into nested repositories (changed commits still show).
# blame also forgets the configured files of revisions to skip: such a file
# may be any file outside, and git quotes a line it cannot read as a revision.
_SUBCOMMAND_OPTIONS = {
    "diff": ("--no-ext-diff", "--no-textconv", "--ignore-submodules=dirty"),
    "log": ("--no-ext-diff", "--no-textconv"),
    "show": ("--no-ext-diff", "--no-textconv"),
    "blame": ("--no-textconv", "--no-ignore-revs-file"),
    "status": ("--ignore-submodules=dirty",),
    "branch": (),
}

_FILTER_KEYS = (("clean", ""), ("smudge", ""), ("process", ""), ("required", "false"))
CONFIG_TIMEOUT = 10.0  # seconds for reading the configuration


class Prepared(NamedTuple):
    """How an auto-run git command runs, or why it must ask instead."""

    refusal: str  # "" when it may run at once
    line: str  # the command line for the shell, every word quoted
    env: Dict[str, str]


def _with_settings(env: Dict[str, str], pairs) -> Dict[str, str]:
    env = dict(env)
    count = env.get("GIT_CONFIG_COUNT", "")
    base = int(count) if count.isdigit() else 0
    for i, (key, value) in enumerate(pairs):
        env["GIT_CONFIG_KEY_%d" % (base + i)] = key
        env["GIT_CONFIG_VALUE_%d" % (base + i)] = value
    env["GIT_CONFIG_COUNT"] = str(base + len(pairs))
    return env


class _Setting(NamedTuple):
    scope: str  # "system", "global", "local", "worktree", "command"
    origin: str  # "file:<path>" for a setting read from a file
    key: str
    value: Optional[str]  # None for a bare key ("[core] bare")


def _read_configuration(env: Dict[str, str], cwd: str) -> Optional[List[_Setting]]:
    """Every setting git sees from ``cwd``, or None when git cannot say."""
    try:
        done = subprocess.run(["git", "config", "--null", "--list", "--show-scope", "--show-origin"], cwd=cwd,
                              env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=CONFIG_TIMEOUT)
    except (OSError, subprocess.TimeoutExpired):
        return None
    if done.returncode != 0:
        return None
    fields = done.stdout.decode("utf-8", "surrogateescape").split("\0")
    settings = []
    for scope, origin, item in zip(fields[0::3], fields[1::3], fields[2::3]):
        key, newline, value = item.partition("\n")
        settings.append(_Setting(scope, origin, key, value if newline else None))
    return settings


def _included_file(setting: _Setting, env: Dict[str, str], cwd: str) -> Optional[str]:
    """The path of the file an include setting names, as git finds it: "~/"
    from HOME, a relative path from the including file's folder."""
    path = setting.value or ""
    if path.startswith("~/"):
        path = os.path.join(env.get("HOME", ""), path[2:])
    elif path.startswith("~"):
        return None  # another user's home: not worth resolving
    if not os.path.isabs(path):
        if not setting.origin.startswith("file:"):
            return None  # git itself refuses a relative include outside a file
        # The repository's own files are named from its top folder, which is
        # the working folder or one above it in the project. Starting from
        # the working folder can only put a path that leaves the project
        # back inside it, which asks for approval: the safe side.
        path = os.path.join(cwd, os.path.dirname(setting.origin[len("file:"):]), path)
    return os.path.normpath(path)


def _neutralising_settings(settings: List[_Setting], env: Dict[str, str], root: str,
                           cwd: str) -> Tuple[Optional[str], List[Tuple[str, str]]]:
    """The settings that switch off what ``settings`` would start, or the
    reason the configuration cannot be made harmless."""
    pairs: List[Tuple[str, str]] = []
    filters = set()
    risky_format = False
    for setting in settings:
        key, value, lower = setting.key, setting.value, setting.key.lower()
        if lower == "include.path" or (lower.startswith("includeif.") and lower.endswith(".path")):
            included = _included_file(setting, env, cwd)
            # A file in the project may be rewritten between this reading
            # and the command, with settings this reading did not see; so
            # may a link in the project, wherever it leads now.
            if included is None or is_within(included, root) or is_within(os.path.realpath(included), root):
                return "the git configuration includes a file in the project", []
        if lower == "core.worktree":
            return "the repository's work tree is set elsewhere", []
        if lower == "extensions.partialclone" or (lower.startswith("remote.") and lower.endswith(".promisor")
                                                  and (value or "").lower() in ("true", "yes", "on", "1")):
            return "the repository fetches missing objects on demand", []
        if lower.startswith("filter.") and lower.count(".") >= 2:
            filters.add(key[len("filter."):key.rindex(".")])
        if (lower == "format.pretty" or lower.startswith("pretty.")) and _STARTING_PLACEHOLDER.search(value or ""):
            risky_format = True
    for name in sorted(filters):
        pairs += [("filter.%s.%s" % (name, setting), value) for setting, value in _FILTER_KEYS]
    if risky_format:
        pairs.append(("format.pretty", "medium"))
    return None, pairs


def base_environment(env: Dict[str, str], root: str) -> Dict[str, str]:
    """``env`` with the fixed settings, and git kept from reading a
    repository above the project (a home folder kept in git, say)."""
    env = _with_settings(env, FIXED_SETTINGS)
    for name in ("GIT_EXTERNAL_DIFF", "GIT_PAGER"):
        env.pop(name, None)
    env["GIT_CEILING_DIRECTORIES"] = os.path.dirname(root)
    env["GIT_OPTIONAL_LOCKS"] = "0"  # "git status" would otherwise rewrite the index
    env["GIT_TERMINAL_PROMPT"] = "0"
    env["GIT_NO_LAZY_FETCH"] = "1"
    return env


def prepare(argv: List[str], env: Dict[str, str], root: str, cwd: str) -> Prepared:
    """The line and environment an auto-run git command ``argv`` (already
    passed by ``refusal``) runs with in ``cwd``, after reading the
    configuration it will see."""
    env = base_environment(env, root)
    entries = _read_configuration(env, cwd)
    if entries is None:
        return Prepared("the repository's configuration could not be read", "", env)
    why, pairs = _neutralising_settings(entries, env, root, cwd)
    if why:
        return Prepared(why, "", env)
    env = _with_settings(env, pairs)
    at = _subcommand_at(argv)
    words = argv[:at + 1] + list(_SUBCOMMAND_OPTIONS[argv[at]]) + argv[at + 1:]
    return Prepared("", " ".join(shlex.quote(word) for word in words), env)
