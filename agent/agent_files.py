"""File writes confined to the bound project root.

A path is taken relative to the root, with "/" or "\\" as separators. Absolute
paths, ".." components and anything that resolves (through symbolic links)
outside the root are refused. Paths inside a ".git" folder are refused too:
repository configuration can name programs that read-only git commands would
then run, and those commands run without approval (see agent_policy.py).
"""

import os
import stat
import tempfile
from typing import List, Tuple


# Code points that macOS file systems ignore in names, so ".g\u200cit" is the
# same folder as ".git" there (the reason for git's own core.protectHFS).
_IGNORABLE = dict.fromkeys(
    [0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E,
     0x206A, 0x206B, 0x206C, 0x206D, 0x206E, 0x206F, 0xFEFF]
)


def _is_git_folder_name(part: str) -> bool:
    """Whether some file system takes this name for ".git": any case, ignorable
    code points (macOS), trailing dots and blanks or the short name (Windows)."""
    name = part.translate(_IGNORABLE).lower().rstrip(". ")
    return name in (".git", "git~1")


class WriteRefused(Exception):
    """The write was refused; the message is the error shown to the client."""


def is_within(path: str, root: str) -> bool:
    """Whether the real path ``path`` is ``root`` or lies under it (both real
    paths; Windows compares without case, as its file systems do)."""
    path, root = os.path.normcase(path), os.path.normcase(root)
    return path == root or path.startswith(root.rstrip(os.sep) + os.sep)


def split_relative(path: str) -> List[str]:
    """The components of a relative path, or WriteRefused with the reason."""
    if not isinstance(path, str) or not path.strip():
        raise WriteRefused("empty path")
    if "\0" in path:
        raise WriteRefused("path contains a NUL character")
    text = path.replace("\\", "/")
    if text.startswith("/") or (len(text) >= 2 and text[1] == ":"):
        raise WriteRefused("absolute path refused: paths are relative to the project root")
    parts = [p for p in text.split("/") if p not in ("", ".")]
    if not parts:
        raise WriteRefused("empty path")
    if any(p == ".." for p in parts):
        raise WriteRefused("path with '..' refused")
    if any(_is_git_folder_name(p) for p in parts):
        raise WriteRefused("writing inside .git is refused")
    if os.name == "nt" and any(":" in p for p in parts):
        raise WriteRefused("path with ':' refused")
    return parts


def resolve_target(root: str, parts: List[str], create_dirs: bool = True) -> str:
    """The real path to write for ``parts`` under ``root`` (a real path).

    Parent folders are created one at a time; each existing one is resolved and
    must stay inside the root, so a symbolic link can point elsewhere inside
    the project but never outside it.
    """
    current = root
    for name in parts[:-1]:
        candidate = os.path.join(current, name)
        if not os.path.lexists(candidate):
            if not create_dirs:
                raise WriteRefused("folder does not exist: " + "/".join(parts[:-1]))
            try:
                os.mkdir(candidate)
            except FileExistsError:
                pass
        real = os.path.realpath(candidate)
        if not is_within(real, root):
            raise WriteRefused("path escapes the project root")
        if not os.path.isdir(real):
            raise WriteRefused("not a folder: " + name)
        current = real
    target = os.path.join(current, parts[-1])
    real = os.path.realpath(target)
    if not is_within(real, root) or os.path.normcase(real) == os.path.normcase(root):
        raise WriteRefused("path escapes the project root")
    if os.path.isdir(real):
        raise WriteRefused("path is a folder")
    return real


def _default_mode() -> int:
    umask = os.umask(0)
    os.umask(umask)
    return 0o666 & ~umask


def write_file(root: str, path: str, data: bytes, append: bool) -> Tuple[str, int]:
    """Write ``data`` to ``path`` inside ``root``; returns (relative path, bytes).

    A plain write goes to a temporary file in the same folder that replaces the
    target in one step, so readers see the old or the new content, never a
    part. An append opens the real target itself, without following a link
    that might have been put there since the check.
    """
    parts = split_relative(path)
    target = resolve_target(root, parts)
    rel = "/".join(parts)
    nofollow = getattr(os, "O_NOFOLLOW", 0)
    binary = getattr(os, "O_BINARY", 0)
    try:
        if append:
            fd = os.open(target, os.O_WRONLY | os.O_APPEND | os.O_CREAT | nofollow | binary, 0o666)
            try:
                view = memoryview(data)
                while view:
                    written = os.write(fd, view)
                    view = view[written:]
            finally:
                os.close(fd)
            return rel, len(data)
        folder = os.path.dirname(target)
        try:
            mode = stat.S_IMODE(os.stat(target).st_mode)
        except FileNotFoundError:
            mode = _default_mode()
        fd, temp = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(target) + ".", suffix=".quorix-tmp")
        try:
            with os.fdopen(fd, "wb") as out:
                out.write(data)
                out.flush()
                os.fsync(out.fileno())
            os.chmod(temp, mode)
            os.replace(temp, target)
        except BaseException:
            try:
                os.unlink(temp)
            except OSError:
                pass
            raise
        return rel, len(data)
    except OSError as exc:
        raise WriteRefused("write failed: " + (exc.strerror or str(exc))) from None
