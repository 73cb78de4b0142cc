"""The editor's file calls of the agent's HTTP interface: exact reads,
checked saves, one folder's listing, the whole project's file names, search,
and new file, new folder, rename and delete.

Each call works in the bound root and says which root it means
(``expect_root``, the root the binding answered): the agent has one binding,
and a page that bound another folder meanwhile must not make this call read
or change files of that other project. A mismatch answers 409 and the page
binds again.
"""

import base64
import binascii
import os
from typing import Tuple

import agent_files
import agent_read
import agent_search
import agent_tree
from agent_read import Refused

PATHS = ("/read_file", "/save_file", "/list_folder", "/list_files", "/search", "/file_op")

# How each refusal is answered: the request is wrong (400), the thing named
# is missing (404), it exists already or changed (409), or it cannot be done
# to what is there (422).
_STATUS = {
    "bad_request": 400, "bad_path": 400, "bad_regex": 400,
    "not_found": 404, "exists": 409,
    "git": 422, "outside": 422, "not_file": 422, "not_folder": 422, "io": 422,
}


def _root_for(binding, body: dict):
    if binding is None:
        return None, (409, {"error": "no project bound", "code": "no_binding"})
    expected = body.get("expect_root")
    if expected is not None:
        if not isinstance(expected, str):
            return None, (400, {"error": "expect_root must be a string", "code": "bad_request"})
        if expected.replace("\\", "/").rstrip("/") != binding.root.replace(os.sep, "/").rstrip("/"):
            return None, (409, {"error": "another project folder is bound", "code": "binding_changed"})
    return binding.root, None


def _flag(body: dict, name: str) -> bool:
    value = body.get(name, False)
    if not isinstance(value, bool):
        raise Refused("bad_request", name + " must be a boolean")
    return value


def _save(root: str, body: dict) -> dict:
    data_b64 = body.get("data_b64")
    if not isinstance(data_b64, str):
        raise Refused("bad_request", "data_b64 must be a string")
    try:
        data = base64.b64decode(data_b64.encode("ascii"), validate=True)
    except (binascii.Error, ValueError, UnicodeEncodeError):
        raise Refused("bad_request", "data_b64 is not valid base64") from None
    check = "expected_sha256" in body
    expected = body.get("expected_sha256")
    if expected is not None and not isinstance(expected, str):
        raise Refused("bad_request", "expected_sha256 must be a string or null")
    return agent_read.save_checked(root, body.get("path"), data, expected, check)


def _file_op(root: str, body: dict) -> dict:
    op = body.get("op")
    if op == "create":
        return agent_tree.create(root, body.get("path"), body.get("type"))
    if op == "rename":
        return agent_tree.rename(root, body.get("path"), body.get("to"))
    if op == "delete":
        return agent_tree.delete(root, body.get("path"))
    raise Refused("bad_request", "op must be create, rename or delete")


def handle(path: str, binding, body: dict) -> Tuple[int, dict]:
    """The status and answer of one of the PATHS."""
    root, problem = _root_for(binding, body)
    if problem is not None:
        return problem
    try:
        if path == "/read_file":
            return 200, agent_read.read_file(root, body.get("path"))
        if path == "/save_file":
            return 200, _save(root, body)
        if path == "/list_folder":
            return 200, agent_tree.list_folder(root, body.get("path", ""))
        if path == "/list_files":
            return 200, agent_tree.list_files(root)
        if path == "/search":
            return 200, agent_search.search(root, body.get("query"), _flag(body, "regex"), _flag(body, "case"))
        if path == "/file_op":
            return 200, _file_op(root, body)
    except Refused as exc:
        return _STATUS.get(exc.code, 422), {"error": str(exc), "code": exc.code}
    except agent_files.PathUnusable as exc:
        return 400, {"error": str(exc), "code": "bad_path"}
    except OSError as exc:
        return 422, {"error": "file system error: " + (exc.strerror or str(exc)), "code": "io"}
    return 404, {"error": "not found"}
