"""Exact reads of files inside the bound project root, and the saves that
check the file is still the one the editor read.

A read answers the file's bytes whole (as base64), its size, its modification
time and the SHA-256 of the bytes, or says why it cannot: missing, a folder,
not a regular file, outside the root, larger than the limit. It never answers
part of a file, so an editor can never save a cut copy back over the whole.

Paths are walked the way writes walk them (agent_files.py): one folder at a
time from a descriptor of the root, each opened without following a link; a
link met on the way is read, checked against the root and walked again from
the root along its target. A folder swapped for a link between the check and
the open therefore fails the read instead of leading it outside. Names that
some file system takes for ".git" are refused, as they are for writes.
"""

import base64
import errno
import hashlib
import os
import stat
import threading
from typing import List, Optional, Tuple

import agent_files

# Largest file the editor reads whole; larger ones answer their size only.
MAX_READ_BYTES = 5 << 20

# Links followed in one walk before giving up (the kernel's own limit).
MAX_LINKS = 40

_O_CLOEXEC = getattr(os, "O_CLOEXEC", 0)
_O_NOFOLLOW = getattr(os, "O_NOFOLLOW", 0)
_O_DIRECTORY = getattr(os, "O_DIRECTORY", 0)
# A FIFO opened for reading would wait for a writer for ever; the flag makes
# the open return at once, and the type check below then refuses it.
_O_NONBLOCK = getattr(os, "O_NONBLOCK", 0)
DIR_FLAGS = os.O_RDONLY | _O_DIRECTORY | _O_NOFOLLOW | _O_CLOEXEC
FILE_FLAGS = os.O_RDONLY | _O_NOFOLLOW | _O_CLOEXEC | _O_NONBLOCK


class Refused(Exception):
    """The request names something that cannot be read or changed; ``code``
    is a stable word for the page, the message says it in English."""

    def __init__(self, code: str, message: str):
        super().__init__(message)
        self.code = code


def is_git_name(name: str) -> bool:
    """Whether some file system takes ``name`` for ".git" (shared with writes)."""
    return agent_files._is_git_folder_name(name)


def split_path(path, allow_root: bool = False) -> List[str]:
    """The components of a path relative to the root ("/" or "\\" separators),
    or Refused with the reason. The empty path names the root itself only
    where ``allow_root`` says so (listing the top folder)."""
    if not isinstance(path, str):
        raise Refused("bad_path", "path must be a string")
    if "\0" in path:
        raise Refused("bad_path", "path contains a NUL character")
    try:
        os.fsencode(path)
    except UnicodeError:
        raise Refused("bad_path", "path is not valid text") from None
    text = path.replace("\\", "/")
    if text.startswith("/") or (len(text) >= 2 and text[1] == ":"):
        raise Refused("bad_path", "absolute path refused: paths are relative to the project root")
    parts = [p for p in text.split("/") if p not in ("", ".")]
    if any(p == ".." for p in parts):
        raise Refused("bad_path", "path with '..' refused")
    if any(is_git_name(p) for p in parts):
        raise Refused("git", "paths inside .git are refused")
    if os.name == "nt" and any(":" in p for p in parts):
        raise Refused("bad_path", "path with ':' refused")
    if not parts and not allow_root:
        raise Refused("bad_path", "empty path")
    return parts


def _link_components(root: str, walked: List[str], target: str) -> List[str]:
    """The components from the root of a link's target, the link sitting in
    the real folder ``walked``; Refused when the target leaves the root."""
    if os.path.isabs(target):
        full = os.path.normpath(target)
        if not agent_files.is_within(full, root):
            raise Refused("outside", "path leads outside the project root")
        rel = os.path.relpath(full, root)
    else:
        rel = os.path.normpath(os.path.join(*walked, target)) if walked else os.path.normpath(target)
        if rel == os.pardir or rel.startswith(os.pardir + os.sep) or os.path.isabs(rel):
            raise Refused("outside", "path leads outside the project root")
    return [p for p in rel.split(os.sep) if p not in ("", os.curdir)]


def _link_text(folder_fd: int, name: str) -> Optional[str]:
    try:
        st = os.stat(name, dir_fd=folder_fd, follow_symlinks=False)
    except FileNotFoundError:
        return None
    return os.readlink(name, dir_fd=folder_fd) if stat.S_ISLNK(st.st_mode) else None


class Root:
    """A descriptor of the bound root, opened without following a link, for
    the life of one request."""

    def __init__(self, root: str):
        self.path = root
        try:
            self.fd = os.open(root, DIR_FLAGS)
        except OSError as exc:
            raise Refused("io", "cannot open the project root: " + (exc.strerror or str(exc))) from None

    def close(self) -> None:
        os.close(self.fd)

    def __enter__(self) -> "Root":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def open_folder(self, names: List[str], make: bool = False) -> Tuple[int, List[str]]:
        """A descriptor of the folder ``names`` names (links inside the root
        followed) and its real components; missing folders are made when
        ``make`` says so. The caller closes the descriptor."""
        fd = os.dup(self.fd)
        walked: List[str] = []
        pending = list(names)
        links = 0
        try:
            while pending:
                name = pending.pop(0)
                if is_git_name(name):
                    raise Refused("git", "paths inside .git are refused")
                try:
                    inner = os.open(name, DIR_FLAGS, dir_fd=fd)
                except FileNotFoundError:
                    if not make:
                        raise Refused("not_found", "no such folder: " + "/".join(walked + [name])) from None
                    try:
                        os.mkdir(name, 0o777, dir_fd=fd)
                    except FileExistsError:
                        pass
                    inner = os.open(name, DIR_FLAGS, dir_fd=fd)
                except OSError as exc:
                    if exc.errno not in (errno.ELOOP, errno.ENOTDIR, errno.EMLINK):
                        raise
                    target = _link_text(fd, name)
                    if target is None:
                        raise Refused("not_folder", "not a folder: " + "/".join(walked + [name])) from None
                    links += 1
                    if links > MAX_LINKS:
                        raise Refused("io", "too many symbolic links") from None
                    pending = _link_components(self.path, walked, target) + pending
                    os.close(fd)
                    fd = os.dup(self.fd)
                    walked = []
                    continue
                os.close(fd)
                fd = inner
                walked.append(name)
        except BaseException:
            os.close(fd)
            raise
        return fd, walked

    def open_parent(self, parts: List[str], follow_leaf: bool = True, make: bool = False) -> Tuple[int, str, List[str]]:
        """The folder holding the last component, that component's name and
        the folder's real components. With ``follow_leaf`` a link at the end
        is followed (inside the root only), so reading a link reads its file;
        without it the link itself is named (renaming or deleting a link
        touches the link, never what it points to)."""
        names = parts
        links = 0
        while True:
            fd, walked = self.open_folder(names[:-1], make=make)
            name = names[-1]
            if is_git_name(name):
                os.close(fd)
                raise Refused("git", "paths inside .git are refused")
            target = _link_text(fd, name) if follow_leaf else None
            if target is None:
                return fd, name, walked
            os.close(fd)
            links += 1
            if links > MAX_LINKS:
                raise Refused("io", "too many symbolic links")
            names = _link_components(self.path, walked, target)
            if not names:
                raise Refused("not_file", "path is a folder")


def _read_all(fd: int, limit: int) -> bytes:
    chunks = []
    total = 0
    while total <= limit:
        chunk = os.read(fd, min(1 << 20, limit + 1 - total))
        if not chunk:
            break
        chunks.append(chunk)
        total += len(chunk)
    return b"".join(chunks)


def _mtime_ms(st: os.stat_result) -> int:
    return st.st_mtime_ns // 1_000_000


def _open_regular(root: Root, parts: List[str]) -> Tuple[int, os.stat_result]:
    """An open descriptor of the regular file ``parts`` names, and its status."""
    folder, name, _ = root.open_parent(parts)
    try:
        try:
            fd = os.open(name, FILE_FLAGS, dir_fd=folder)
        except FileNotFoundError:
            raise Refused("not_found", "no such file: " + "/".join(parts)) from None
        except OSError as exc:
            if exc.errno == errno.ELOOP:
                raise Refused("io", "the file was replaced by a link while it was opened") from None
            raise
    finally:
        os.close(folder)
    st = os.fstat(fd)
    if stat.S_ISDIR(st.st_mode):
        os.close(fd)
        raise Refused("not_file", "path is a folder")
    if not stat.S_ISREG(st.st_mode):
        os.close(fd)
        raise Refused("not_file", "not a regular file")
    return fd, st


def read_file(root_path: str, path, limit: int = MAX_READ_BYTES) -> dict:
    """The whole file, or its size and ``too_large`` when it is over ``limit``."""
    parts = split_path(path)
    with Root(root_path) as root:
        fd, st = _open_regular(root, parts)
        try:
            rel = "/".join(parts)
            if st.st_size > limit:
                return {"ok": True, "path": rel, "too_large": True, "size": st.st_size, "mtime_ms": _mtime_ms(st)}
            data = _read_all(fd, limit)
        finally:
            os.close(fd)
    if len(data) > limit:  # grew while it was read
        return {"ok": True, "path": rel, "too_large": True, "size": len(data), "mtime_ms": _mtime_ms(st)}
    return {"ok": True, "path": rel, "too_large": False, "size": len(data), "mtime_ms": _mtime_ms(st),
            "sha256": hashlib.sha256(data).hexdigest(), "data_b64": base64.b64encode(data).decode("ascii")}


def current_hash(root: Root, parts: List[str]) -> Optional[str]:
    """The SHA-256 of the file now, or None when it does not exist."""
    try:
        fd, _ = _open_regular(root, parts)
    except Refused as exc:
        if exc.code == "not_found":
            return None
        raise
    digest = hashlib.sha256()
    try:
        while True:
            chunk = os.read(fd, 1 << 20)
            if not chunk:
                break
            digest.update(chunk)
    finally:
        os.close(fd)
    return digest.hexdigest()


# One checked save at a time, so two editors saving the same file cannot both
# pass the check and the second silently replace the first.
_SAVE_LOCK = threading.Lock()


def save_checked(root_path: str, path, data: bytes, expected: Optional[str], check: bool) -> dict:
    """Writes ``data`` when the file is still the one the editor read.

    With ``check`` the file's hash now must equal ``expected`` (None: the file
    must not exist); otherwise the answer is ``conflict`` with the hash now
    (None when the file is gone) and nothing is written. The write itself is
    the agent's confined atomic write (agent_files.write_file)."""
    parts = split_path(path)
    rel = "/".join(parts)
    with _SAVE_LOCK:
        if check:
            with Root(root_path) as root:
                now = current_hash(root, parts)
            if now != expected:
                return {"ok": False, "conflict": True, "path": rel, "sha256": now}
        try:
            agent_files.write_file(root_path, rel, data, False)
        except agent_files.WriteRefused as exc:
            raise Refused("io", str(exc)) from None
        except agent_files.PathUnusable as exc:
            raise Refused("bad_path", str(exc)) from None
        with Root(root_path) as root:
            fd, st = _open_regular(root, parts)
            os.close(fd)
    return {"ok": True, "conflict": False, "path": rel, "size": len(data), "mtime_ms": _mtime_ms(st),
            "sha256": hashlib.sha256(data).hexdigest()}
