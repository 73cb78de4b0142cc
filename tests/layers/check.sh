#!/usr/bin/env bash
# The import rules of ARCHITECTURE.md: first against a small tree that breaks each rule once (so a
# rule that stopped catching anything fails here), then over the interface, the service and the
# wire types, printing every broken rule with the import that breaks it.
set -euo pipefail
cd "$(dirname "$0")/../.."
node --test tests/layers/rules.test.mjs
# Every source file is named: the check cannot be told which extensions Babel reads for it.
mapfile -t files < <(find web/app web/components web/lib service/src protocol -type f \( -name '*.ts' -o -name '*.tsx' \) \
  -not -path '*/node_modules/*' | sort)
exec npx --no-install depcruise --config tests/layers/dependency-cruiser.cjs --output-type err-long "${files[@]}"
