#!/usr/bin/env bash
# Builds the outside-input fuzzer with AddressSanitizer and UndefinedBehaviorSanitizer in its own
# folder (build/host-asan) and runs it: `run_sanitized.sh [inputs] [seed]`, 10 000 000 inputs by
# default. Any sanitizer report or escaping exception ends the run with a non-zero status.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build="$root/build/host-asan"
inputs="${1:-10000000}"
seed="${2:-20261213}"
# The build reads the pages' export folder, like every host build: it waits for a web build
# under way to finish, and for its turn at the host build.
flock /tmp/quorix-web.lock flock /tmp/quorix-host.lock bash -c "cmake -S '$root/host' -B '$build' -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORIX_SANITIZE=ON >/dev/null \
  && cmake --build '$build' --target outside_input_fuzzer -j2 -- --no-print-directory >/dev/null"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/tests/outside_input_fuzzer" "$inputs" "$seed"
