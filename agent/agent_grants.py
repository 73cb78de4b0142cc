"""Verification of the command grants the desktop host signs.

A grant is ``base64url(claims) "." base64url(mac)``, both without padding,
where mac = HMAC-SHA-256(key, claims bytes) and the claims are compact JSON
with exactly the members command, cwd, exp, instance, nonce, project, run_id.
The key arrives in ``QUORIX_CONSENT_KEY`` as 64 hexadecimal digits.
"""

import base64
import binascii
import hashlib
import hmac
import json
import re
import threading
import time
from typing import Callable, Dict, Optional

from agent_key import ENV_KEY  # noqa: F401 - the name other modules use

CLAIM_MEMBERS = frozenset({"command", "cwd", "exp", "instance", "nonce", "project", "run_id"})

# The host signs grants for 45 seconds. A longer life is refused so that the
# nonce memory, which must keep every nonce until its grant expires, stays small.
MAX_LIFETIME_SECONDS = 600

_B64URL = re.compile(r"[A-Za-z0-9_-]*\Z")
_HEX64 = re.compile(r"[0-9a-fA-F]{64}\Z")


def parse_key(text: Optional[str]) -> Optional[bytes]:
    """The 32-byte grant key from its environment form, or None when unusable."""
    if text is None or not _HEX64.match(text):
        return None
    return bytes.fromhex(text)


def b64url_decode(text: str) -> bytes:
    """Strict base64url without padding: other alphabets and "=" are refused."""
    if not _B64URL.match(text) or len(text) % 4 == 1:
        raise ValueError("not base64url")
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def b64url_encode(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).decode("ascii").rstrip("=")


def sign(key: bytes, claims: dict) -> str:
    """Make a grant exactly as the host does (used by tests and tools)."""
    payload = json.dumps(claims, separators=(",", ":"), sort_keys=True, ensure_ascii=False).encode("utf-8")
    mac = hmac.new(key, payload, hashlib.sha256).digest()
    return b64url_encode(payload) + "." + b64url_encode(mac)


class GrantError(Exception):
    """A refused grant; the message is the reason shown to the client."""


class GrantVerifier:
    """Checks grants for one agent instance and remembers the nonces it accepted."""

    def __init__(self, key: Optional[bytes], instance: str, clock: Callable[[], float] = time.time):
        self._key = key
        self._instance = instance
        self._clock = clock
        self._nonces: Dict[str, int] = {}  # nonce -> exp
        self._lock = threading.Lock()

    @property
    def has_key(self) -> bool:
        return self._key is not None

    def verify(self, grant: str, *, project: str, command: str, run_id: str, cwd: str) -> None:
        """Accept the grant for this request or raise GrantError with the reason.

        The nonce is used up only when every other check has passed, so a grant
        refused for a mismatch cannot be used to burn a valid grant's nonce.
        """
        if self._key is None:
            raise GrantError("grant key not configured")
        if not isinstance(grant, str):
            raise GrantError("malformed grant")
        parts = grant.split(".")
        if len(parts) != 2:
            raise GrantError("malformed grant")
        try:
            payload = b64url_decode(parts[0])
            mac = b64url_decode(parts[1])
        except (ValueError, binascii.Error):
            raise GrantError("malformed grant") from None
        expected = hmac.new(self._key, payload, hashlib.sha256).digest()
        if not hmac.compare_digest(expected, mac):
            raise GrantError("bad signature")
        try:
            claims = json.loads(payload.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            raise GrantError("malformed claims") from None
        if not isinstance(claims, dict) or set(claims) != CLAIM_MEMBERS:
            raise GrantError("malformed claims")
        exp = claims["exp"]
        if not isinstance(exp, int) or isinstance(exp, bool):
            raise GrantError("malformed claims")
        for name in ("command", "cwd", "instance", "nonce", "project", "run_id"):
            if not isinstance(claims[name], str):
                raise GrantError("malformed claims")
        if not claims["nonce"]:
            raise GrantError("malformed claims")
        now = self._clock()
        if exp <= now:
            raise GrantError("expired")
        if exp > now + MAX_LIFETIME_SECONDS:
            raise GrantError("expiry too far in the future")
        if claims["instance"] != self._instance:
            raise GrantError("wrong instance")
        if claims["project"] != project:
            raise GrantError("wrong project")
        if claims["command"] != command:
            raise GrantError("wrong command")
        if claims["run_id"] != run_id:
            raise GrantError("wrong run_id")
        if claims["cwd"] != cwd:
            raise GrantError("wrong cwd")
        with self._lock:
            self._nonces = {n: e for n, e in self._nonces.items() if e > now}
            if claims["nonce"] in self._nonces:
                raise GrantError("nonce already used")
            self._nonces[claims["nonce"]] = exp
