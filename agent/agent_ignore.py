"""The patterns of .gitignore files, so the tree, quick open and search leave
out what the project itself says is not its own (build output, caches,
installed packages).

The rules follow git's: blank lines and lines starting with "#" are skipped,
"!" takes a path back in, a trailing "/" matches folders only, a pattern with
a "/" before its end is anchored to the folder of its .gitignore, "*" and "?"
stay within one name, "**" crosses folders, and "[...]" is a set of
characters. A file inside an ignored folder is ignored whatever later lines
say, since git never looks inside that folder either.
"""

import re
from typing import List, Optional, Tuple

# A .gitignore larger than this is read only this far; nobody writes one so
# long by hand, and a huge one must not slow every listing.
MAX_IGNORE_BYTES = 256 << 10


def _translate(pattern: str) -> str:
    """The regular expression of one glob, matched against a whole path."""
    out = []
    i = 0
    n = len(pattern)
    while i < n:
        c = pattern[i]
        if c == "*":
            if pattern.startswith("**", i):
                before = i == 0 or pattern[i - 1] == "/"
                after = i + 2 == n or pattern[i + 2] == "/"
                if before and after:
                    if i + 2 == n:
                        out.append(".*")
                        i += 2
                    else:
                        out.append("(?:.*/)?")
                        i += 3
                    continue
            out.append("[^/]*")
        elif c == "?":
            out.append("[^/]")
        elif c == "[":
            end = pattern.find("]", i + 2 if pattern.startswith("[!", i) or pattern.startswith("[^", i) else i + 1)
            if end < 0:
                out.append(re.escape(c))
            else:
                body = pattern[i + 1:end]
                if body[:1] in ("!", "^"):
                    body = "^" + body[1:].replace("\\", "\\\\")
                else:
                    body = body.replace("\\", "\\\\")
                out.append("[" + body + "]")
                i = end + 1
                continue
        elif c == "\\" and i + 1 < n:
            out.append(re.escape(pattern[i + 1]))
            i += 2
            continue
        else:
            out.append(re.escape(c))
        i += 1
    return "".join(out)


class Rule:
    __slots__ = ("regex", "negated", "folders_only")

    def __init__(self, regex, negated: bool, folders_only: bool):
        self.regex = regex
        self.negated = negated
        self.folders_only = folders_only


def parse(text: str) -> List[Rule]:
    """The rules of one .gitignore file's text."""
    rules = []
    for raw in text.splitlines():
        line = raw.rstrip("\r")
        # Trailing blanks are dropped unless escaped with a backslash.
        while line.endswith(" ") and not line.endswith("\\ "):
            line = line[:-1]
        if not line or line.startswith("#"):
            continue
        negated = line.startswith("!")
        if negated:
            line = line[1:]
        elif line.startswith("\\!") or line.startswith("\\#"):
            line = line[1:]
        folders_only = line.endswith("/")
        line = line.rstrip("/")
        if not line:
            continue
        anchored = "/" in line
        line = line.lstrip("/")
        body = _translate(line)
        if not anchored:
            body = "(?:.*/)?" + body
        try:
            rules.append(Rule(re.compile(body + r"\Z", re.DOTALL), negated, folders_only))
        except re.error:
            continue  # a pattern git would take but we cannot: it simply does not hide anything
    return rules


class Ignore:
    """The rules in force in one folder: those of every .gitignore from the
    root down to it, each with the folder it was found in, and whether the
    folder itself is ignored (then everything in it is)."""

    def __init__(self, layers: Optional[List[Tuple[str, List[Rule]]]] = None, ignored: bool = False):
        self.layers = layers or []
        self.ignored = ignored

    def child(self, folder_rel: str, text: Optional[str], ignored: bool) -> "Ignore":
        """The rules inside the sub-folder ``folder_rel`` (relative to the
        root), which holds a .gitignore with ``text`` (None when it has none)."""
        layers = self.layers
        if text:
            layers = layers + [(folder_rel, parse(text))]
        return Ignore(layers, self.ignored or ignored)

    def matches(self, rel: str, is_dir: bool) -> bool:
        """Whether the entry at ``rel`` (relative to the root) is ignored."""
        if self.ignored:
            return True
        verdict = False
        for base, rules in self.layers:
            if base:
                if not rel.startswith(base + "/"):
                    continue
                sub = rel[len(base) + 1:]
            else:
                sub = rel
            for rule in rules:
                if rule.folders_only and not is_dir:
                    continue
                if rule.regex.match(sub):
                    verdict = not rule.negated
        return verdict
