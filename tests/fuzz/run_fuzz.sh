#!/usr/bin/env bash
# Runs the fuzz target on one plug-in and prints one line: executions,
# coverage and whether there was a finding. Used by `make fuzz` (the long
# campaign) and by the fuzz smoke of `make check`.
#
#   run_fuzz.sh <fuzz_plugins binary> <plug-in> <work dir> <seconds> [runs] [libFuzzer flags...]
#
# New inputs go to <work dir>/corpus/<plug-in> (kept from run to run unless
# PIXGRAPH_FUZZ_FRESH=1), findings to <work dir>/findings/<plug-in>, libFuzzer's
# output to <work dir>/logs/<plug-in>.log; the seeds of tests/fuzz/corpus are
# read, never written. runs of -1 (the default) means no limit but the time.
# The exit status is 0 when there was no finding.
set -uo pipefail

if [ $# -lt 4 ]; then
  echo "usage: $0 <fuzz_plugins binary> <plug-in> <work dir> <seconds> [runs] [flags...]" >&2
  exit 2
fi
fuzzer=$1 plugin=$2 work=$3 seconds=$4
runs=${5:--1}
shift $(($# < 5 ? $# : 5))
seeds="$(cd "$(dirname "$0")" && pwd)/corpus/$plugin"

corpus=$work/corpus/$plugin findings=$work/findings/$plugin log=$work/logs/$plugin.log
[ "${PIXGRAPH_FUZZ_FRESH:-0}" = 1 ] && rm -rf "$corpus"
mkdir -p "$corpus" "$findings" "$(dirname "$log")"
[ -d "$seeds" ] || seeds=

# A call may take a second; the host's own limits keep every input small.
"$fuzzer" --plugin="$plugin" -runs="$runs" -max_total_time="$seconds" -timeout=1 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" "$@" \
  "$corpus" $seeds >"$log" 2>&1
status=$?

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)
inputs=$(find "$corpus" -type f | wc -l)
if [ $status -eq 0 ]; then
  echo "$plugin: ${executions:-0} executions, ${coverage:-no coverage}, $inputs inputs in the corpus"
else
  echo "$plugin: FINDING after ${executions:-?} executions (status $status); see $log and $findings"
  echo "  replay: PIXGRAPH_FUZZ_PRINT=1 $fuzzer --plugin=$plugin <file in $findings>"
fi
exit $status
