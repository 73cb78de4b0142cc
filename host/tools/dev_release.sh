#!/usr/bin/env bash
# Development releases for the host's updater.
#
#   dev_release.sh key
#       Makes the development signing key under build/dev-signing/ when it is missing and prints
#       the base64 public key for -DQUORIX_UPDATE_PUBKEY=... (only that line goes to stdout).
#   dev_release.sh release <version> <installer file> [<releases folder>]
#       Signs the installer with the development key and writes the releases folder the reference
#       service serves with --releases: latest.json at its root, the installer and its signature
#       file beside it. The folder defaults to build/dev-releases.
#   dev_release.sh package <version> [<releases folder>]
#       Builds the real installer of that version (`make package` with the development key, so
#       a development host accepts it) and publishes it as above: installing it replaces the
#       running client with the new version, which then reports that version.
#   dev_release.sh demo-installer <output file>
#       Writes a harmless installer script for demonstrations: it records that it ran in
#       build/dev-signing/installed.log and starts the executable it was given again.
#
# Environment: QUORIX_SERVICE_ORIGIN (default http://127.0.0.1:8787) is the origin the installer
# address in latest.json points at; QUORIX_RELEASE_NOTES sets the manifest's notes;
# QUORIX_DEV_SIGNING_DIR moves the key folder. The secret key is made unencrypted (-W) because it
# signs nothing but development builds; it lives only under build/, which git ignores.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
signing_dir="${QUORIX_DEV_SIGNING_DIR:-$repo_root/build/dev-signing}"
secret_key="$signing_dir/dev.key"
public_key="$signing_dir/dev.pub"
origin="${QUORIX_SERVICE_ORIGIN:-http://127.0.0.1:8787}"
origin="${origin%/}"

die() { echo "dev_release.sh: $*" >&2; exit 1; }
usage() { sed -n '2,24p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2; exit 2; }

ensure_key() {
  command -v minisign >/dev/null || die "minisign is not installed (apt-get install minisign)"
  if [[ ! -s "$secret_key" || ! -s "$public_key" ]]; then
    mkdir -p "$signing_dir"
    chmod 700 "$signing_dir"
    rm -f "$secret_key" "$public_key"
    minisign -G -W -p "$public_key" -s "$secret_key" </dev/null >/dev/null
    chmod 600 "$secret_key"
    echo "dev_release.sh: made a development signing key in $signing_dir" >&2
  fi
}

print_public_key() {
  base64 -w0 "$public_key"
  echo
}

make_release() {
  local version="$1" installer="$2" folder="${3:-$repo_root/build/dev-releases}"
  [[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+([-+][0-9A-Za-z.+-]*)?$ ]] || die "not a semantic version: $version"
  [[ -f "$installer" ]] || die "no installer file at $installer"
  local name
  name="$(basename "$installer")"
  [[ "$name" =~ ^[A-Za-z0-9._-]+$ && "$name" != latest.json && "$name" != *.minisig ]] \
    || die "installer file names are letters, digits, '.', '_' and '-' (not latest.json or *.minisig): $name"
  ensure_key
  mkdir -p "$folder"
  if [[ "$(realpath "$installer")" != "$(realpath -m "$folder/$name")" ]]; then
    cp "$installer" "$folder/$name"
  fi
  chmod 755 "$folder/$name"
  minisign -S -s "$secret_key" -m "$folder/$name" -x "$folder/$name.minisig" \
    -t "quorix $version $name" </dev/null >/dev/null
  local signature
  signature="$(base64 -w0 "$folder/$name.minisig")"
  # Written to a temporary name first, so the service never serves half a manifest.
  VERSION="$version" NOTES="${QUORIX_RELEASE_NOTES:-}" URL="$origin/downloads/$name" SIGNATURE="$signature" \
    python3 - "$folder/latest.json.tmp" <<'PY'
import datetime, json, os, sys
manifest = {
    "version": os.environ["VERSION"],
    "pub_date": datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0).isoformat().replace("+00:00", "Z"),
    "platforms": {"linux-x86_64": {"url": os.environ["URL"], "signature": os.environ["SIGNATURE"]}},
}
if os.environ["NOTES"]:
    manifest["notes"] = os.environ["NOTES"]
with open(sys.argv[1], "w", encoding="utf-8") as out:
    json.dump(manifest, out, ensure_ascii=False, indent=2)
    out.write("\n")
PY
  mv "$folder/latest.json.tmp" "$folder/latest.json"
  echo "dev_release.sh: release $version in $folder (installer $origin/downloads/$name)" >&2
}

make_demo_installer() {
  local output="$1"
  mkdir -p "$(dirname "$output")"
  cat >"$output" <<SCRIPT
#!/bin/sh
# QUORIX demonstration installer: installs nothing, records that it ran, starts the client again.
echo "\$(date -u +%Y-%m-%dT%H:%M:%SZ) demo installer ran for \${1:-unknown executable}" >> "$signing_dir/installed.log"
if [ -n "\${1:-}" ] && [ -x "\$1" ]; then
  sleep 1
  exec "\$1"
fi
SCRIPT
  chmod 755 "$output"
}

publish_package() {
  local version="$1" folder="${2:-}"
  [[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || die "not a release version (1.2.3): $version"
  ensure_key
  make -C "$repo_root" --no-print-directory package QUORIX_VERSION="$version" \
    QUORIX_UPDATE_PUBKEY="$(print_public_key)" >&2
  make_release "$version" "$repo_root/build/packages/quorix-$version-linux-x86_64.run" "$folder"
}

case "${1:-}" in
  key) ensure_key; print_public_key ;;
  release) [[ $# -ge 3 ]] || usage; make_release "$2" "$3" "${4:-}" ;;
  package) [[ $# -ge 2 ]] || usage; publish_package "$2" "${3:-}" ;;
  demo-installer) [[ $# -eq 2 ]] || usage; make_demo_installer "$2" ;;
  *) usage ;;
esac
