#!/usr/bin/env bash
# An interrupted segment_folder leaves no damaged output, and a second run
# completes the folder: a real Octave process (with its worker processes) is
# killed with SIGKILL mid-folder, three times, each time once a few more
# outputs exist; every output then present must equal a clean run's, and a
# last run must complete the folder, equal to the clean run, with nothing
# of the interruptions left behind.
# Usage: test_interrupt.sh <folder of the Octave plug-ins> <workers>
set -euo pipefail
plugins=$1
workers=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
run_pid=
cleanup() {
  if [ -n "$run_pid" ]; then kill -9 -- "-$run_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
octave() { octave-cli --no-gui --norc --no-history --quiet "$@"; }
export PIXGRAPH_PLUGINS=$plugins
input="$work/in put \$x é"
reference="$work/reference"
output="$work/out \"$workers\""
options=(k 4 pictures true verbose false)

# enough images that three interruptions, each after a few more outputs,
# leave some for the last run even when the images go fast
octave "$root/tests/folder/make_scenes.m" "$input" 40 60 80
octave "$root/tools/cluster/segment_folder_run.m" "$input" "$reference" "${options[@]}" workers 1
count_labels() { [ -d "$1" ] && find "$1" -maxdepth 1 -name '[!.]*_labels.png' | wc -l || echo 0; }
total=$(count_labels "$reference")
[ "$total" -eq 40 ] || { echo "FAIL: the clean run wrote $total label images of 40"; exit 1; }

# Every output present is whole: the same bytes as the clean run's.
check_outputs() {
  local f
  for f in "$output"/[!.]*.png; do
    [ -e "$f" ] || continue
    cmp -s "$f" "$reference/$(basename "$f")" ||
      { echo "FAIL: $(basename "$f") differs from the clean run's after $1"; exit 1; }
  done
}

for round in 1 2 3; do
  before=$(count_labels "$output")
  [ "$before" -lt "$total" ] || break
  # a session of its own, so that the kill reaches the workers too; and
  # killed with this script, should the script be killed first
  setsid setpriv --pdeathsig KILL octave-cli --no-gui --norc --no-history --quiet "$root/tools/cluster/segment_folder_run.m" \
    "$input" "$output" "${options[@]}" workers "$workers" &
  run_pid=$!
  deadline=$((SECONDS + 120))
  while kill -0 "$run_pid" 2>/dev/null && [ "$(count_labels "$output")" -lt $((before + 2)) ]; do
    [ $SECONDS -lt $deadline ] || { echo "FAIL: no progress in round $round"; exit 1; }
    sleep 0.1
  done
  # then, if it comes within a few seconds, the moment an output is being
  # written: its temporary file exists
  writing=no
  for _ in $(seq 500); do
    if compgen -G "$output/.*.tmp.png" >/dev/null; then writing=yes; break; fi
    sleep 0.01
  done
  kill -9 -- "-$run_pid" 2>/dev/null || true
  wait "$run_pid" 2>/dev/null || true
  run_pid=
  echo "round $round: killed with $(count_labels "$output") of $total label images, mid-write: $writing"
  check_outputs "kill $round"
done
done_before=$(count_labels "$output")
[ "$done_before" -lt "$total" ] || { echo "FAIL: the runs were not interrupted mid-folder"; exit 1; }

octave "$root/tools/cluster/segment_folder_run.m" "$input" "$output" "${options[@]}" workers "$workers"
check_outputs "the last run"
expected=$(cd "$reference" && ls -A | grep -v '^segment_folder.csv$')
got=$(cd "$output" && ls -A | grep -v '^segment_folder.csv$')
[ "$got" = "$expected" ] || { echo "FAIL: the outputs are not the clean run's:"; echo "$got"; exit 1; }
skipped=$(grep -c ',skipped,' "$output/segment_folder.csv" || true)
segmented=$(grep -c ',segmented,' "$output/segment_folder.csv" || true)
[ "$skipped" -eq "$done_before" ] && [ "$segmented" -eq $((total - done_before)) ] ||
  { echo "FAIL: the last run skipped $skipped and segmented $segmented; $done_before were done"; exit 1; }
echo "PASS: $workers worker(s): interrupted 3 times, completed by a last run ($done_before done before it)"
