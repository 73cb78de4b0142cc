#!/usr/bin/env bash
# The host's side of the local agent: start-to-handshake time with the real agent and grant
# signing speed (see host_agent.cpp). Builds the bench program when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bench_bin=build/host/host_agent_bench
if [[ ! -x "$bench_bin" ]]; then
  cmake --build build/host --target host_agent_bench >/dev/null
fi
"$bench_bin"
