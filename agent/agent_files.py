"""File writes confined to the bound project root.

A path is taken relative to the root, with "/" or "\\" as separators. Absolute
paths, ".." components and anything that resolves (through symbolic links)
outside the root are refused. Paths that resolve inside a ".git" folder are
refused too, a link to one included: repository configuration can name
programs that read-only git commands would then run, and those commands run
without approval (see agent_policy.py).

The path is walked one folder at a time from a descriptor of the root, each
opened without following a link (O_NOFOLLOW, O_DIRECTORY), and the file is
created and renamed relative to the last folder's descriptor. A folder
swapped for a link between a check and the write therefore fails the write
instead of leading it outside. A link found on the way is read, checked, and
the walk starts again from the root along its target.
"""

import errno
import os
import secrets
import shutil
import stat
from typing import List, Optional, Tuple


# Code points that macOS file systems ignore in names, so ".g\u200cit" is the
# same folder as ".git" there (the reason for git's own core.protectHFS).
_IGNORABLE = dict.fromkeys(
    [0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E,
     0x206A, 0x206B, 0x206C, 0x206D, 0x206E, 0x206F, 0xFEFF]
)

# Longest name and path that other programs can still open (NAME_MAX and
# PATH_MAX less its NUL); a longer one would be made only to be unusable.
MAX_NAME_BYTES = 255
MAX_PATH_BYTES = 4095

# Links followed in one write before giving up (the kernel's own limit).
MAX_LINKS = 40

_O_CLOEXEC = getattr(os, "O_CLOEXEC", 0)
_O_NOFOLLOW = getattr(os, "O_NOFOLLOW", 0)
_O_DIRECTORY = getattr(os, "O_DIRECTORY", 0)
_DIR_FLAGS = os.O_RDONLY | _O_DIRECTORY | _O_NOFOLLOW | _O_CLOEXEC


def _is_git_folder_name(part: str) -> bool:
    """Whether some file system takes this name for ".git": any case, ignorable
    code points (macOS), trailing dots and blanks or the short name (Windows)."""
    name = part.translate(_IGNORABLE).lower().rstrip(". ")
    return name in (".git", "git~1")


class WriteRefused(Exception):
    """The write was refused; the message is the error shown to the client."""


class PathUnusable(Exception):
    """The path cannot name a file at all (too long, not encodable): the
    request is malformed rather than refused."""


def is_within(path: str, root: str, paths=os.path) -> bool:
    """Whether the real path ``path`` is ``root`` or lies under it (both real
    paths; Windows compares without case, as its file systems do). ``paths``
    is the system's path module (``ntpath`` or ``posixpath``)."""
    path, root = paths.normcase(path), paths.normcase(root)
    return path == root or path.startswith(root.rstrip(paths.sep) + paths.sep)


def split_relative(path: str, windows: bool = os.name == "nt") -> List[str]:
    """The components of a relative path, or WriteRefused with the reason.
    On Windows a ":" names a drive or an alternate data stream of a file."""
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
    if windows and any(":" in p for p in parts):
        raise WriteRefused("path with ':' refused")
    return parts


def check_path_text(root: str, path: str) -> None:
    """PathUnusable when ``path`` under ``root`` could not be a usable file
    name: text the file system cannot encode, or names or a whole path longer
    than the system allows. Checked before anything is made."""
    try:
        encoded = [os.fsencode(p) for p in path.replace("\\", "/").split("/")]
        root_bytes = os.fsencode(root)
    except UnicodeError:
        raise PathUnusable("path is not valid text") from None
    if any(len(p) > MAX_NAME_BYTES for p in encoded):
        raise PathUnusable("file or folder name longer than %d bytes" % MAX_NAME_BYTES)
    if len(root_bytes) + 1 + len(b"/".join(encoded)) > MAX_PATH_BYTES:
        raise PathUnusable("path longer than %d bytes" % MAX_PATH_BYTES)


def _link_target(root: str, walked: List[str], target: str) -> List[str]:
    """The components, from the root, of the link ``target`` found in the real
    folder ``walked`` (components from the root, no links among them)."""
    if os.path.isabs(target):
        full = os.path.normpath(target)
        if not is_within(full, root):
            raise WriteRefused("path escapes the project root")
        rel = os.path.relpath(full, root)
    else:
        # The walked folders are real, so ".." in the target is their parent.
        rel = os.path.normpath(os.path.join(*walked, target)) if walked else os.path.normpath(target)
        if rel == os.pardir or rel.startswith(os.pardir + os.sep) or os.path.isabs(rel):
            raise WriteRefused("path escapes the project root")
    return [p for p in rel.split(os.sep) if p not in ("", os.curdir)]


def _read_link(folder_fd: int, name: str) -> Optional[str]:
    """The link text when ``name`` in the folder is a symbolic link, else None."""
    try:
        st = os.stat(name, dir_fd=folder_fd, follow_symlinks=False)
    except FileNotFoundError:
        return None
    if not stat.S_ISLNK(st.st_mode):
        return None
    return os.readlink(name, dir_fd=folder_fd)


class _Walk:
    """The descriptor of the folder that holds the file, and what was made on the way."""

    def __init__(self, root_fd: int):
        self.root_fd = root_fd
        self.fd = os.dup(root_fd)
        self.walked: List[str] = []  # real components from the root
        self.made_in: Optional[int] = None  # descriptor of the folder the first new one was made in
        self.made: List[str] = []  # the new folders, outermost first

    def restart(self) -> None:
        os.close(self.fd)
        self.fd = os.dup(self.root_fd)
        self.walked = []

    def close(self) -> None:
        os.close(self.fd)
        if self.made_in is not None:
            os.close(self.made_in)

    def remove_made(self) -> None:
        """Remove the folders this write made (a failed write leaves nothing),
        deepest first, each reached again without following links."""
        if self.made_in is None:
            return
        for depth in range(len(self.made), 0, -1):
            fd = os.dup(self.made_in)
            try:
                for name in self.made[:depth - 1]:
                    inner = os.open(name, _DIR_FLAGS, dir_fd=fd)
                    os.close(fd)
                    fd = inner
                os.rmdir(self.made[depth - 1], dir_fd=fd)
            except OSError:
                pass
            finally:
                os.close(fd)


def _walk_folders(root: str, walk: _Walk, names: List[str], links: int) -> int:
    """Open ``names`` one by one below the walk's folder, making missing ones;
    returns the count of links followed so far."""
    pending = list(names)
    while pending:
        name = pending.pop(0)
        if _is_git_folder_name(name):
            raise WriteRefused("writing inside .git is refused")
        try:
            inner = os.open(name, _DIR_FLAGS, dir_fd=walk.fd)
        except FileNotFoundError:
            try:
                os.mkdir(name, 0o777, dir_fd=walk.fd)
            except FileExistsError:
                pass  # made meanwhile by someone else: opened as it is
            else:
                if walk.made_in is None:
                    walk.made_in = os.dup(walk.fd)
                walk.made.append(name)
            inner = os.open(name, _DIR_FLAGS, dir_fd=walk.fd)
        except OSError as exc:
            if exc.errno not in (errno.ELOOP, errno.ENOTDIR, errno.EMLINK):
                raise
            target = _read_link(walk.fd, name)
            if target is None:
                raise WriteRefused("not a folder: " + name) from None
            links += 1
            if links > MAX_LINKS:
                raise WriteRefused("too many symbolic links") from None
            pending = _link_target(root, walk.walked, target) + pending
            walk.restart()
            continue
        os.close(walk.fd)
        walk.fd = inner
        walk.walked.append(name)
    return links


def _open_parent(root: str, walk: _Walk, parts: List[str]) -> Tuple[str, Optional[os.stat_result]]:
    """Walk to the folder of the file ``parts`` names, following links inside
    the root; returns the file's name there and its status (None when new)."""
    names = parts
    links = 0
    while True:
        links = _walk_folders(root, walk, names[:-1], links)
        name = names[-1]
        if _is_git_folder_name(name):
            raise WriteRefused("writing inside .git is refused")
        target = _read_link(walk.fd, name)
        if target is None:
            break
        links += 1
        if links > MAX_LINKS:
            raise WriteRefused("too many symbolic links")
        names = _link_target(root, walk.walked, target)
        if not names:
            raise WriteRefused("path is a folder")
        walk.restart()
    try:
        st = os.stat(name, dir_fd=walk.fd, follow_symlinks=False)
    except FileNotFoundError:
        st = None
    if st is not None and stat.S_ISDIR(st.st_mode):
        raise WriteRefused("path is a folder")
    return name, st


def _write_all(fd: int, data: bytes) -> None:
    view = memoryview(data)
    while view:
        written = os.write(fd, view)
        view = view[written:]


def _appended_in_place(folder_fd: int, name: str, data: bytes) -> bool:
    """Append ``data`` to ``name`` in the folder, creating it when missing;
    False, with nothing written, when the file has another name too. The link
    count is read from the opened file, so a name swapped meanwhile is seen."""
    fd = os.open(name, os.O_WRONLY | os.O_APPEND | os.O_CREAT | _O_NOFOLLOW | _O_CLOEXEC, 0o666,
                 dir_fd=folder_fd)
    try:
        if os.fstat(fd).st_nlink > 1:
            return False
        _write_all(fd, data)
        return True
    finally:
        os.close(fd)


def _copy_content(folder_fd: int, name: str, out_fd: int) -> os.stat_result:
    """Copy the content of ``name`` in the folder to ``out_fd``; returns the
    copied file's status, read from the file that was copied."""
    fd = os.open(name, os.O_RDONLY | _O_NOFOLLOW | _O_CLOEXEC, dir_fd=folder_fd)
    try:
        while True:
            chunk = os.read(fd, 1 << 20)
            if not chunk:
                return os.fstat(fd)
            _write_all(out_fd, chunk)
    finally:
        os.close(fd)


def _replace_in_folder(folder_fd: int, name: str, data: bytes, old: Optional[os.stat_result],
                       keep_content: bool) -> None:
    """Replace ``name`` in the folder in one step by a new file holding
    ``data``, after the old content when ``keep_content``; the new file takes
    the old one's mode. Other names of the old file keep the old content."""
    temp = ".quorix-%s.tmp" % secrets.token_hex(8)
    fd = os.open(temp, os.O_WRONLY | os.O_CREAT | os.O_EXCL | _O_NOFOLLOW | _O_CLOEXEC, 0o666,
                 dir_fd=folder_fd)
    try:
        try:
            if keep_content:
                old = _copy_content(folder_fd, name, fd)
            _write_all(fd, data)
            if old is not None:
                os.fchmod(fd, stat.S_IMODE(old.st_mode))
            os.fsync(fd)
        finally:
            os.close(fd)
        os.replace(temp, name, src_dir_fd=folder_fd, dst_dir_fd=folder_fd)
    except BaseException:
        try:
            os.unlink(temp, dir_fd=folder_fd)
        except OSError:
            pass
        raise


def write_file(root: str, path: str, data: bytes, append: bool) -> Tuple[str, int]:
    """Write ``data`` to ``path`` inside ``root``; returns (relative path, bytes).

    A plain write goes to a temporary file in the same folder that replaces the
    target in one step, so readers see the old or the new content, never a
    part. An append opens the target itself, without following a link, and
    writes to it only when the file has no other name: a hard link shares its
    content with a file elsewhere (package stores such as pnpm's and uv's are
    full of them), so an append to one is made to a copy that then replaces
    the name. New files and folders get the process's umask from the kernel;
    a replaced file keeps its mode.
    """
    parts = split_relative(path)
    check_path_text(root, path)
    if any(_is_git_folder_name(p) for p in root.split(os.sep)):
        raise WriteRefused("writing inside .git is refused")
    rel = "/".join(parts)
    if not hasattr(os, "O_NOFOLLOW") or os.open not in os.supports_dir_fd:
        return _write_by_path(root, parts, data, append), len(data)
    try:
        # The bound folder itself replaced by a link since binding is refused too.
        root_fd = os.open(root, _DIR_FLAGS)
    except OSError as exc:
        raise WriteRefused("write failed: " + (exc.strerror or str(exc))) from None
    walk = _Walk(root_fd)
    done = False
    try:
        name, old = _open_parent(root, walk, parts)
        if not append or not _appended_in_place(walk.fd, name, data):
            _replace_in_folder(walk.fd, name, data, old, keep_content=append)
        done = True
        return rel, len(data)
    except OSError as exc:
        raise WriteRefused("write failed: " + (exc.strerror or str(exc))) from None
    finally:
        if not done:
            walk.remove_made()
        walk.close()
        os.close(root_fd)


def _write_by_path(root: str, parts: List[str], data: bytes, append: bool) -> str:
    """Where descriptors cannot name folders (Windows): each folder resolved
    and checked, then the file written by its path."""
    current = root
    try:
        for name in parts[:-1]:
            candidate = os.path.join(current, name)
            if not os.path.lexists(candidate):
                os.makedirs(candidate, exist_ok=True)
            real = os.path.realpath(candidate)
            if not is_within(real, root) or any(_is_git_folder_name(p) for p in real[len(root):].split(os.sep)):
                raise WriteRefused("path escapes the project root")
            if not os.path.isdir(real):
                raise WriteRefused("not a folder: " + name)
            current = real
        target = os.path.realpath(os.path.join(current, parts[-1]))
        if not is_within(target, root) or os.path.normcase(target) == os.path.normcase(root):
            raise WriteRefused("path escapes the project root")
        if _is_git_folder_name(os.path.basename(target)):
            raise WriteRefused("writing inside .git is refused")
        if os.path.isdir(target):
            raise WriteRefused("path is a folder")
        old = os.stat(target) if os.path.isfile(target) else None
        if append and (old is None or old.st_nlink <= 1):
            with open(target, "ab") as out:
                out.write(data)
                out.flush()
                os.fsync(out.fileno())
        else:
            # A plain write, or an append to a file with another name (a hard
            # link), replaces the name so the other name keeps its content.
            temp = os.path.join(os.path.dirname(target), ".quorix-%s.tmp" % secrets.token_hex(8))
            try:
                with open(temp, "wb") as out:
                    if append:
                        with open(target, "rb") as src:
                            shutil.copyfileobj(src, out)
                    out.write(data)
                    out.flush()
                    os.fsync(out.fileno())
                if old is not None:
                    os.chmod(temp, stat.S_IMODE(old.st_mode))
                os.replace(temp, target)
            except BaseException:
                try:
                    os.unlink(temp)
                except OSError:
                    pass
                raise
    except OSError as exc:
        raise WriteRefused("write failed: " + (exc.strerror or str(exc))) from None
    return "/".join(parts)
