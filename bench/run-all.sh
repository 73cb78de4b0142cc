#!/usr/bin/env bash
# Runs every benchmark and prints its figures; budgets are read by people, not asserted.
set -u
cd "$(dirname "$0")/.."
for script in bench/*; do
  case "$script" in
    */run-all.sh|*/README*|*/bench-options.ts|*/site-service.mjs) continue ;;
    *.py) echo "=== $script"; python3 "$script" ;;
    *.mjs|*.js) echo "=== $script"; node "$script" ;;
    *.ts) echo "=== $script"; npx tsx "$script" ;;
    *.sh) echo "=== $script"; bash "$script" ;;
  esac
done
echo "=== host page serving"
build/host/serve_pages_bench
