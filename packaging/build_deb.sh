#!/usr/bin/env bash
# Builds the system-wide package for people who install with dpkg or apt.
#
#   build_deb.sh <host build folder> <version> <output .deb file>
#
# The application goes to /usr/lib/quorix with /usr/bin/quorix linked to it; the desktop entry,
# hicolor icons and AppStream metadata go where the desktop looks for system-wide ones.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=stage_app.sh
source "$here/stage_app.sh"

[[ $# -eq 3 ]] || { sed -n '2,8p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2; exit 2; }
build_dir=$1 version=$2 output=$3

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$work/root"
stage_app "$build_dir" "$version" "$root/usr/lib/quorix"
chmod 644 "$root/usr/lib/quorix/resources/agent/"*.py
mkdir -p "$root/usr/bin" "$root/usr/share/applications" "$root/usr/share/metainfo" "$root/usr/share/doc/quorix"
ln -s ../lib/quorix/quorix "$root/usr/bin/quorix"
sed "s|@EXEC@|quorix|g" "$here/quorix.desktop.in" >"$root/usr/share/applications/quorix.desktop"
write_metainfo "$version" "$root/usr/share/metainfo/ru.quorix.desktop.metainfo.xml"
stage_icons "$work/icons"
install -Dm644 "$work/icons/quorix.svg" "$root/usr/share/icons/hicolor/scalable/apps/quorix.svg"
for icon in "$work/icons"/quorix-*.png; do
  size="${icon##*/quorix-}"; size="${size%.png}"
  install -Dm644 "$icon" "$root/usr/share/icons/hicolor/${size}x${size}/apps/quorix.png"
done
cp "$here/debian/copyright" "$root/usr/share/doc/quorix/copyright"
{
  echo "quorix ($version) stable; urgency=medium"
  echo
  echo "  * Release $version."
  echo
  echo " -- QUORIX <support@quorix.ru>  $(date -uR)"
} | gzip -9n >"$root/usr/share/doc/quorix/changelog.gz"
find "$root" -type d -exec chmod 755 {} +

# The libraries the executable links against, as Debian package names.
depends="$(cd "$work" && mkdir -p debian && cp "$here/debian/control" debian/control \
  && dpkg-shlibdeps -O "$root/usr/lib/quorix/quorix" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
[[ -n "$depends" ]] || depends="libc6, libgtk-3-0, libbrotli1, libcurl4, libsodium23"
# The web engine is loaded at run time, after the first window shows, so the executable does not
# link it and the list above does not name it. 2.40 brought the script messages with replies.
depends="$depends, libwebkit2gtk-4.1-0 (>= 2.40)"
mkdir -p "$root/DEBIAN"
cat >"$root/DEBIAN/control" <<CONTROL
Package: quorix
Version: $version
Architecture: amd64
Maintainer: QUORIX <support@quorix.ru>
Installed-Size: $(du -sk "$root/usr" | cut -f1)
Depends: $depends, python3
Section: devel
Priority: optional
Homepage: https://quorix.ru
Description: desktop client of the QUORIX AI development service
 Keep projects, write to the service's AI agents in a chat-like workspace,
 review and apply the code they produce, browse and edit files and work in a
 terminal.
CONTROL
mkdir -p "$(dirname "$output")"
dpkg-deb --root-owner-group -Zxz --build "$root" "$output" >/dev/null
echo "packaging: $output ($(stat -c %s "$output") bytes)" >&2
