"""Search in the project's files: a plain text or a regular expression, with
or without case, over every file the tree would show that is not ignored.

The search only reads. It is bounded: files over 1 MiB and files that look
binary (a NUL byte near the start) are skipped, at most MAX_MATCHES lines
are answered, each preview is cut around its match, and a search that takes
longer than its time budget answers what it found so far with ``truncated``.
"""

import os
import re
import stat
import time
from typing import List

from agent_read import FILE_FLAGS, Refused, Root
from agent_tree import walk_files

MAX_QUERY = 1000
MAX_MATCHES = 2000
MAX_FILE_BYTES = 1 << 20
PREVIEW_CHARS = 240
TIME_BUDGET_S = 15.0
BINARY_PROBE = 8192


def compile_query(query, regex, case) -> "re.Pattern":
    """The pattern of a request, or Refused with why it is unusable."""
    if not isinstance(query, str) or query == "":
        raise Refused("bad_request", "query must be a non-empty string")
    if len(query) > MAX_QUERY:
        raise Refused("bad_request", "query longer than %d characters" % MAX_QUERY)
    if not isinstance(regex, bool) or not isinstance(case, bool):
        raise Refused("bad_request", "regex and case must be booleans")
    flags = 0 if case else re.IGNORECASE
    try:
        return re.compile(query if regex else re.escape(query), flags)
    except re.error as exc:
        raise Refused("bad_regex", "invalid regular expression: %s" % exc) from None


def _preview(line: str, start: int, end: int) -> dict:
    """The line cut to PREVIEW_CHARS around the match, with the match's place
    in the cut text, so a minified file's one long line stays readable."""
    if len(line) <= PREVIEW_CHARS:
        return {"preview": line, "from": start, "to": end}
    lead = max(0, min(start - 40, len(line) - PREVIEW_CHARS))
    text = line[lead:lead + PREVIEW_CHARS]
    return {"preview": text, "from": start - lead, "to": min(end, lead + PREVIEW_CHARS) - lead}


def _read_text(folder: int, name: str):
    try:
        fd = os.open(name, FILE_FLAGS, dir_fd=folder)
    except OSError:
        return None
    try:
        st = os.fstat(fd)
        if not stat.S_ISREG(st.st_mode) or st.st_size > MAX_FILE_BYTES:
            return None
        data = os.read(fd, MAX_FILE_BYTES + 1)
    finally:
        os.close(fd)
    if len(data) > MAX_FILE_BYTES or b"\0" in data[:BINARY_PROBE]:
        return None
    text = data.decode("utf-8", "replace")
    return text[1:] if text.startswith("\ufeff") else text


def search(root_path: str, query, regex=False, case=False, max_matches: int = MAX_MATCHES,
           budget_s: float = TIME_BUDGET_S) -> dict:
    """Matching lines grouped by file: ``files`` [{path, matches: [{line,
    column, preview, from, to}]}], ``matches`` (count), ``searched`` (files
    read) and ``truncated`` when a bound stopped the search early."""
    pattern = compile_query(query, regex, case)
    deadline = time.monotonic() + budget_s
    files: List[dict] = []
    count = 0
    searched = 0
    truncated = False
    with Root(root_path) as root:
        for rel, folder, name in walk_files(root):
            if count >= max_matches or time.monotonic() > deadline:
                truncated = True
                break
            text = _read_text(folder, name)
            if text is None:
                continue
            searched += 1
            found = []
            for number, line in enumerate(text.split("\n"), 1):
                if line.endswith("\r"):
                    line = line[:-1]
                match = pattern.search(line)
                # An empty match (say "x*") would mark every line; only real hits count.
                while match is not None and match.end() == match.start():
                    if match.end() >= len(line):
                        match = None
                        break
                    match = pattern.search(line, match.end() + 1)
                if match is None:
                    continue
                found.append(dict(_preview(line, match.start(), match.end()), line=number, column=match.start() + 1))
                count += 1
                if count >= max_matches:
                    truncated = True
                    break
            if found:
                files.append({"path": rel, "matches": found})
    return {"ok": True, "files": files, "matches": count, "searched": searched, "truncated": truncated}
