#!/usr/bin/env bash
# Download-and-verify throughput of the host's updater for a 50 MB installer (see update_verify.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."
bench_bin=build/host/update_verify_bench
if [[ ! -x "$bench_bin" ]]; then
  cmake --build build/host --target update_verify_bench >/dev/null
fi
"$bench_bin"
