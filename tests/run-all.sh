#!/usr/bin/env bash
# Runs every suite, even after one fails, and ends with one line per suite so a red run says
# where to look.
set -u
cd "$(dirname "$0")/.."

declare -a names results
run_suite() {
  local name=$1; shift
  echo
  echo "=== $name: $*"
  local started=$SECONDS
  "$@"
  local code=$?
  names+=("$name")
  results+=("$code $((SECONDS - started))s")
}

run_suite layers   bash tests/layers/check.sh
run_suite host     make --no-print-directory test-host
run_suite agent    make --no-print-directory test-agent
run_suite web      make --no-print-directory test-web
run_suite service  make --no-print-directory test-service
run_suite e2e      make --no-print-directory test-e2e
run_suite desktop  make --no-print-directory test-desktop
run_suite install  make --no-print-directory test-install

echo
echo "=== summary"
passed=0
failed=0
for i in "${!names[@]}"; do
  read -r code took <<<"${results[$i]}"
  if [ "$code" = 0 ]; then
    echo "  ok    ${names[$i]} ($took)"; passed=$((passed + 1))
  else
    echo "  FAIL  ${names[$i]} ($took, exit $code)"; failed=$((failed + 1))
  fi
done
echo "suites: $passed passed, $failed failed"
[ "$failed" = 0 ]
