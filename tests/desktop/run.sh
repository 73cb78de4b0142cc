#!/usr/bin/env bash
# `make run`: the reference service with a demo account on 127.0.0.1:8787, then the desktop host.
set -u
host_bin=$1
data_dir=$2
releases_dir=$3
cd "$(dirname "$0")/../.."

npx tsx service/src/main.ts --port 8787 --dev --seed-demo --web web/out --data "$data_dir" --releases "$releases_dir" &
service=$!
trap 'kill $service 2>/dev/null; wait $service 2>/dev/null' EXIT INT TERM

# Wait until the service answers before the host's pages ask it anything.
for _ in $(seq 1 100); do
  curl -s -o /dev/null http://127.0.0.1:8787/ 2>/dev/null && break
  kill -0 $service 2>/dev/null || { echo "The service did not start."; exit 1; }
  sleep 0.1
done

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$host_bin"
else
  echo
  echo "No display here, so the desktop window cannot open."
  echo "The website is served at http://127.0.0.1:8787/ — open it in a browser; Ctrl+C stops it."
  wait $service
fi
