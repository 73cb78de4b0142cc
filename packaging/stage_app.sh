# Shared by the package builders: lays out the application and its desktop files.
# shellcheck shell=bash

packaging_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo_root="$(cd "$packaging_dir/.." && pwd)"

# stage_app <host build folder> <version> <folder>: the executable and resources/.
stage_app() {
  local build_dir=$1 version=$2 dest=$3
  [[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "packaging: not a version: $version" >&2; return 1; }
  [[ -x "$build_dir/quorix" ]] || { echo "packaging: no executable at $build_dir/quorix" >&2; return 1; }
  [[ -d "$build_dir/resources/agent" ]] || { echo "packaging: no resources/agent in $build_dir" >&2; return 1; }
  mkdir -p "$dest"
  cp "$build_dir/quorix" "$dest/quorix"
  cp -a "$build_dir/resources" "$dest/resources"
}

# write_metainfo <version> <file>
write_metainfo() {
  sed -e "s|@VERSION@|$1|g" -e "s|@DATE@|$(date -u +%Y-%m-%d)|g" \
    "$packaging_dir/ru.quorix.desktop.metainfo.xml.in" >"$2"
}

# stage_icons <folder>: quorix.svg and quorix-<size>.png for every size the page build makes.
stage_icons() {
  local dest=$1 out="$repo_root/web/out"
  mkdir -p "$dest"
  cp "$out/favicon.svg" "$dest/quorix.svg"
  cp "$out/host-icons/32x32.png" "$dest/quorix-32.png"
  cp "$out/host-icons/128x128.png" "$dest/quorix-128.png"
  cp "$out/icons/apple-touch-icon.png" "$dest/quorix-180.png"
  cp "$out/icons/icon-192.png" "$dest/quorix-192.png"
  cp "$out/host-icons/128x128@2x.png" "$dest/quorix-256.png"
  cp "$out/icons/icon-512.png" "$dest/quorix-512.png"
}
