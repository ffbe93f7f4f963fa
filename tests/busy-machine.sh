#!/usr/bin/env bash
# Runs the README's test command three times in a row (or the command given, RUNS times) while two
# busy loops keep both of the machine's cores at work, as other work on it would: the checks must
# wait for their states, not sample them once. The loops stop however the runs end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-3}
[ $# -gt 0 ] || set -- "$root/scripts/test"
busy() { while :; do :; done; }
busy &
first=$!
busy &
second=$!
trap 'kill "$first" "$second" 2>/dev/null || true' EXIT
for run in $(seq "$runs"); do
  echo "== run $run of $runs, beside two busy loops"
  "$@"
done
echo "busy-machine: $runs runs passed"
