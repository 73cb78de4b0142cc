#!/bin/sh
# QUORIX installer for one user; no root needed, so the running application's updater can run it.
#
#   quorix-<version>-linux-x86_64.run                 install (or update) and leave it
#   quorix-<version>-linux-x86_64.run <executable>    install beside that running executable and
#                                                     start the new version (what the updater does)
#   quorix-<version>-linux-x86_64.run --uninstall     remove every file an install wrote
#
# Layout: $XDG_DATA_HOME/quorix/<version>/ with a `current` link switched in one rename, the
# previous version kept for one rollback; ~/.local/bin/quorix; the desktop entry, hicolor icons and
# AppStream metadata under $XDG_DATA_HOME. The user's own data (settings, sign-in) is left alone.
set -eu
umask 022

VERSION='@VERSION@'
PAYLOAD_MARK='__QUORIX_PAYLOAD_BELOW__'

die() { echo "quorix installer: $*" >&2; exit 1; }

[ -n "${HOME:-}" ] && [ -d "$HOME" ] || die "HOME is not a folder"
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
bin_dir=$HOME/.local/bin
root=$data_home/quorix
self=$0

# Every file outside the version folders, so uninstall removes exactly what install wrote.
ICON_SIZES='32 128 180 192 256 512'
shared_files() {
  echo "$bin_dir/quorix"
  echo "$data_home/applications/quorix.desktop"
  echo "$data_home/metainfo/ru.quorix.desktop.metainfo.xml"
  echo "$data_home/icons/hicolor/scalable/apps/quorix.svg"
  for size in $ICON_SIZES; do echo "$data_home/icons/hicolor/${size}x${size}/apps/quorix.png"; done
}

# Removes the now-empty folders above a removed file, never $HOME or above it.
prune_up() {
  dir=$1
  while [ "$dir" != "$HOME" ] && [ "$dir" != / ] && [ "${dir#"$HOME"/}" != "$dir" ] && rmdir "$dir" 2>/dev/null; do
    dir=$(dirname "$dir")
  done
}

# Writes a file beside its place and renames it in, so a reader never sees half of it.
put() { # <source> <destination> <mode>
  mkdir -p "$(dirname "$2")"
  cp "$1" "$2.new.$$"
  chmod "$3" "$2.new.$$"
  mv -f "$2.new.$$" "$2"
}

uninstall() {
  shared_files | while read -r file; do
    rm -f "$file"
    prune_up "$(dirname "$file")"
  done
  rm -rf "$root"
  prune_up "$(dirname "$root")"
  echo "QUORIX removed."
}

# The updater names the executable it runs from; a real installation's executable sits in
# <root>/<version>/quorix beside a `current` link, and that root is the one to update.
root_of_executable() {
  exe_dir=$(dirname "$1")
  candidate=$(dirname "$exe_dir")
  if [ -L "$candidate/current" ] && [ -f "$candidate/current/quorix" ]; then
    echo "$candidate"
  fi
}

install_version() {
  mkdir -p "$root"
  staging=$root/.incoming.$$
  rm -rf "$staging"
  mkdir "$staging"
  trap 'rm -rf "$staging"' EXIT
  line=$(awk -v mark="$PAYLOAD_MARK" '$0 == mark { print NR + 1; exit }' "$self")
  [ -n "$line" ] || die "the package has no payload"
  tail -n +"$line" "$self" | tar -xzf - -C "$staging" || die "the package is damaged"
  [ -x "$staging/quorix" ] || die "the package has no executable"

  # Re-installing the running version replaces its folder under a new name, so the running
  # process keeps its files until it ends.
  if [ -e "$root/$VERSION" ]; then
    rm -rf "$root/.replaced.$$"
    mv "$root/$VERSION" "$root/.replaced.$$"
  fi
  mv "$staging" "$root/$VERSION"
  trap - EXIT

  previous=$(readlink "$root/current" 2>/dev/null || true)
  ln -sfn "$VERSION" "$root/.current.$$"
  mv -Tf "$root/.current.$$" "$root/current"

  # One rollback: the version that was current before this one stays, older ones go.
  for dir in "$root"/*/ "$root"/.replaced.*; do
    [ -e "$dir" ] || continue
    name=$(basename "$dir")
    [ "$name" = "$VERSION" ] || [ "$name" = current ] || [ "$name" = "$previous" ] || rm -rf "$dir"
  done

  share=$root/$VERSION/share
  launcher=$root/.launcher.$$
  printf '#!/bin/sh\nexec "%s/current/quorix" "$@"\n' "$root" >"$launcher"
  put "$launcher" "$bin_dir/quorix" 755
  rm -f "$launcher"
  entry=$root/.entry.$$
  sed "s|@EXEC@|$bin_dir/quorix|g" "$share/quorix.desktop.in" >"$entry"
  put "$entry" "$data_home/applications/quorix.desktop" 644
  rm -f "$entry"
  put "$share/ru.quorix.desktop.metainfo.xml" "$data_home/metainfo/ru.quorix.desktop.metainfo.xml" 644
  put "$share/icons/quorix.svg" "$data_home/icons/hicolor/scalable/apps/quorix.svg" 644
  for size in $ICON_SIZES; do
    put "$share/icons/quorix-$size.png" "$data_home/icons/hicolor/${size}x${size}/apps/quorix.png" 644
  done
}

case "${1:-}" in
  --uninstall) uninstall ;;
  --help|-h) sed -n '2,12p' "$self" | sed 's/^# \{0,1\}//' ;;
  -*) die "unknown option: $1" ;;
  "")
    install_version
    echo "QUORIX $VERSION installed in $root/$VERSION; start it with $bin_dir/quorix"
    ;;
  *)
    found=$(root_of_executable "$1")
    if [ -n "$found" ]; then
      root=$found
    fi
    install_version
    # The new version starts in its own session; the old one is ending as this runs.
    if command -v setsid >/dev/null 2>&1; then
      setsid "$root/current/quorix" </dev/null >/dev/null 2>&1 &
    else
      "$root/current/quorix" </dev/null >/dev/null 2>&1 &
    fi
    ;;
esac
exit 0
