"""The project's folders as the editor's tree sees them, and the changes the
tree makes: new file, new folder, rename, delete.

A listing answers one folder at a time, so a tree of any size opens at once
and each folder loads when it is opened. Only ".git" itself is hidden; what
the project's .gitignore files name is listed with ``ignored`` set, so the
tree can show it dimmed while quick open and search leave it out.

Every path is confined to the bound root the way reads and writes are
(agent_read.py): walked from a descriptor of the root without following a
link out of it, and nothing inside ".git" is touched.
"""

import os
import shutil
import stat
from typing import Iterator, List, Optional, Tuple

import agent_ignore
from agent_read import DIR_FLAGS, FILE_FLAGS, Refused, Root, is_git_name, split_path

# Most entries one folder listing answers; a folder with more says so.
MAX_FOLDER_ENTRIES = 20000
# Most file paths the whole-project listing (quick open) answers.
MAX_PROJECT_FILES = 50000
# Deepest folder the whole-project walk enters; deeper ones are cycles or generated.
MAX_DEPTH = 64


def _gitignore_text(folder_fd: int) -> Optional[str]:
    try:
        fd = os.open(".gitignore", FILE_FLAGS, dir_fd=folder_fd)
    except OSError:
        return None
    try:
        if not stat.S_ISREG(os.fstat(fd).st_mode):
            return None
        return os.read(fd, agent_ignore.MAX_IGNORE_BYTES).decode("utf-8", "replace")
    finally:
        os.close(fd)


def _rules_down_to(root: Root, walked: List[str]) -> agent_ignore.Ignore:
    """The ignore rules in force inside the real folder ``walked``."""
    rules = agent_ignore.Ignore().child("", _gitignore_text(root.fd), False)
    fd = os.dup(root.fd)
    try:
        for depth, name in enumerate(walked):
            inner = os.open(name, DIR_FLAGS, dir_fd=fd)
            os.close(fd)
            fd = inner
            rel = "/".join(walked[:depth + 1])
            rules = rules.child(rel, _gitignore_text(fd), rules.matches(rel, True))
    finally:
        os.close(fd)
    return rules


def _kind(entry: os.DirEntry) -> Tuple[str, bool]:
    """("dir" or "file", whether it is a link). A link is shown as what it
    points to; one whose end cannot be reached is shown as a file."""
    if entry.is_symlink():
        try:
            return ("dir" if entry.is_dir(follow_symlinks=True) else "file"), True
        except OSError:
            return "file", True
    return ("dir" if entry.is_dir(follow_symlinks=False) else "file"), False


def list_folder(root_path: str, path) -> dict:
    """The entries of one folder: name, path, type, and the ``ignored`` and
    ``link`` marks; folders first, then files, by name."""
    parts = split_path(path, allow_root=True)
    with Root(root_path) as root:
        fd, walked = root.open_folder(parts)
        try:
            rules = _rules_down_to(root, walked)
            shown = "/".join(parts)
            entries = []
            truncated = False
            with os.scandir(fd) as found:
                for entry in found:
                    if is_git_name(entry.name):
                        continue
                    if len(entries) >= MAX_FOLDER_ENTRIES:
                        truncated = True
                        break
                    kind, link = _kind(entry)
                    real_rel = "/".join(walked + [entry.name])
                    # No size: one status call per entry would double the time a big folder
                    # takes, and a read answers the size of the file it opens anyway.
                    item = {"name": entry.name, "path": (shown + "/" if shown else "") + entry.name, "type": kind}
                    if link:
                        item["link"] = True
                    if rules.matches(real_rel, kind == "dir"):
                        item["ignored"] = True
                    entries.append(item)
        finally:
            os.close(fd)
    entries.sort(key=lambda item: (item["type"] != "dir", item["name"].casefold(), item["name"]))
    return {"ok": True, "path": shown, "entries": entries, "truncated": truncated}


def walk_files(root: Root) -> Iterator[Tuple[str, int, str]]:
    """Every file of the project that is not ignored, in the tree's order
    (folders first, then files, each by name): (relative path, descriptor of its folder, name). Links to folders
    are not entered (they could loop or lead out); ".git" is never entered."""

    def visit(fd: int, rel: str, rules: agent_ignore.Ignore, depth: int):
        with os.scandir(fd) as found:
            items = sorted(found, key=lambda entry: entry.name)
        folders = []
        files = []
        for entry in items:
            if is_git_name(entry.name):
                continue
            child = rel + "/" + entry.name if rel else entry.name
            if entry.is_dir(follow_symlinks=False):
                if depth < MAX_DEPTH and not rules.matches(child, True):
                    folders.append((entry.name, child))
            elif not rules.matches(child, False):
                files.append((child, entry.name))
        # Folders before files, as the tree shows them.
        for name, child in folders:
            try:
                inner = os.open(name, DIR_FLAGS, dir_fd=fd)
            except OSError:
                continue  # gone or unreadable meanwhile
            try:
                yield from visit(inner, child, rules.child(child, _gitignore_text(inner), False), depth + 1)
            finally:
                os.close(inner)
        for child, name in files:
            yield child, fd, name

    yield from visit(root.fd, "", agent_ignore.Ignore().child("", _gitignore_text(root.fd), False), 0)


def list_files(root_path: str, limit: int = MAX_PROJECT_FILES) -> dict:
    """The paths of every file of the project that is not ignored (quick open)."""
    paths = []
    truncated = False
    with Root(root_path) as root:
        for rel, _fd, _name in walk_files(root):
            if len(paths) >= limit:
                truncated = True
                break
            paths.append(rel)
    return {"ok": True, "files": paths, "truncated": truncated}


# ----- changes -----------------------------------------------------------


def create(root_path: str, path, kind) -> dict:
    """Makes a new empty file or a new folder; missing folders on the way are
    made too. An existing entry of that name is never replaced."""
    if kind not in ("file", "dir"):
        raise Refused("bad_request", "type must be \"file\" or \"dir\"")
    parts = split_path(path)
    with Root(root_path) as root:
        folder, name, _ = root.open_parent(parts, follow_leaf=False, make=True)
        try:
            if kind == "dir":
                os.mkdir(name, 0o777, dir_fd=folder)
            else:
                os.close(os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL | getattr(os, "O_NOFOLLOW", 0)
                                 | getattr(os, "O_CLOEXEC", 0), 0o666, dir_fd=folder))
        except FileExistsError:
            raise Refused("exists", "already exists: " + "/".join(parts)) from None
        finally:
            os.close(folder)
    return {"ok": True, "path": "/".join(parts), "type": kind}


def _exists(folder: int, name: str) -> bool:
    try:
        os.stat(name, dir_fd=folder, follow_symlinks=False)
        return True
    except FileNotFoundError:
        return False


def rename(root_path: str, source, target) -> dict:
    """Renames or moves an entry inside the root; the target must not exist
    and its folder must. A link is renamed itself, never what it names."""
    src_parts = split_path(source)
    dst_parts = split_path(target)
    if dst_parts[:len(src_parts)] == src_parts:
        raise Refused("bad_path", "a folder cannot move into itself")
    with Root(root_path) as root:
        src_folder, src_name, _ = root.open_parent(src_parts, follow_leaf=False)
        try:
            if not _exists(src_folder, src_name):
                raise Refused("not_found", "no such file or folder: " + "/".join(src_parts))
            dst_folder, dst_name, _ = root.open_parent(dst_parts, follow_leaf=False)
            try:
                # Only the same name in another case may already be there: the
                # same entry on a file system that ignores case.
                if _exists(dst_folder, dst_name) and not (
                        src_parts[:-1] == dst_parts[:-1] and src_name.casefold() == dst_name.casefold()):
                    raise Refused("exists", "already exists: " + "/".join(dst_parts))
                os.rename(src_name, dst_name, src_dir_fd=src_folder, dst_dir_fd=dst_folder)
            finally:
                os.close(dst_folder)
        finally:
            os.close(src_folder)
    return {"ok": True, "path": "/".join(dst_parts)}


def delete(root_path: str, path) -> dict:
    """Removes a file, a link or a whole folder. A folder is removed through
    descriptors without following links inside it, so a link in it to a
    folder elsewhere loses only the link."""
    parts = split_path(path)
    with Root(root_path) as root:
        folder, name, _ = root.open_parent(parts, follow_leaf=False)
        try:
            try:
                st = os.stat(name, dir_fd=folder, follow_symlinks=False)
            except FileNotFoundError:
                raise Refused("not_found", "no such file or folder: " + "/".join(parts)) from None
            if stat.S_ISDIR(st.st_mode):
                if shutil.rmtree.avoids_symlink_attacks:
                    shutil.rmtree(name, dir_fd=folder)
                else:
                    raise Refused("io", "removing folders is not supported on this system")
            else:
                os.unlink(name, dir_fd=folder)
        finally:
            os.close(folder)
    return {"ok": True, "path": "/".join(parts)}
