#!/usr/bin/env bash
# Builds the one-user installer: installer.sh with a gzip tar of the application appended.
#
#   build_run.sh <host build folder> <version> <output .run file>
#
# The build folder holds the executable `quorix` and its `resources/` (the local agent and the
# interpreter link). The desktop entry, AppStream metadata and icons (from the page build's
# web/out) go into share/ inside the version folder; the installer copies them to their places.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=stage_app.sh
source "$here/stage_app.sh"

[[ $# -eq 3 ]] || { sed -n '2,9p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2; exit 2; }
build_dir=$1 version=$2 output=$3

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
stage_app "$build_dir" "$version" "$work/app"
mkdir -p "$work/app/share"
cp "$here/quorix.desktop.in" "$work/app/share/quorix.desktop.in"
write_metainfo "$version" "$work/app/share/ru.quorix.desktop.metainfo.xml"
stage_icons "$work/app/share/icons"

mkdir -p "$(dirname "$output")"
{
  sed "s|@VERSION@|$version|g" "$here/installer.sh"
  echo "__QUORIX_PAYLOAD_BELOW__"
  # Fixed owner and times, so the same build gives the same package.
  tar --owner=0 --group=0 --numeric-owner --mtime=@0 --sort=name -C "$work/app" -czf - .
} >"$output.tmp"
chmod 755 "$output.tmp"
mv -f "$output.tmp" "$output"
echo "packaging: $output ($(stat -c %s "$output") bytes)" >&2
