#!/usr/bin/env bash
# An image too large for the memory fails alone: segment_folder runs in an
# address space of 4 GB (prlimit) on a folder with small images and one of
# 2000 x 2000, whose graph would take some 16 GB. The large one must be
# recorded as failed for want of memory, the others segmented, on one
# worker and on two. One thread: OpenBLAS, short of address space for the
# buffers of many, retries forever.
# Usage: test_out_of_memory.sh <folder of the Octave plug-ins>
set -euo pipefail
plugins=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PIXGRAPH_PLUGINS=$plugins OMP_NUM_THREADS=2 OPENBLAS_NUM_THREADS=1
input="$work/in"
octave-cli --no-gui --norc --no-history --quiet "$root/tests/folder/make_scenes.m" "$input" 3 30 40
LARGE="$input/02 large.png" octave-cli --no-gui --norc --no-history --quiet --eval \
  "imwrite (uint8 (255 * (mod ((1:2000)' + (1:2000), 7) > 3)), getenv ('LARGE'))"
for workers in 1 2; do
  output="$work/out $workers"
  timeout 300 prlimit --as=4000000000 octave-cli --no-gui --norc --no-history --quiet \
    "$root/tools/cluster/segment_folder_run.m" "$input" "$output" k 3 workers "$workers" verbose false
  csv="$output/segment_folder.csv"
  grep -q '^"02 large.png",,[0-9.]*,failed,"[^"]*memory' "$csv" ||
    { echo "FAIL: the large image did not fail for want of memory ($workers workers):"; cat "$csv"; exit 1; }
  [ "$(grep -c ',segmented,' "$csv")" -eq 3 ] ||
    { echo "FAIL: the small images were not all segmented ($workers workers):"; cat "$csv"; exit 1; }
done
echo "PASS: the large image failed for want of memory, the others were segmented, on 1 and 2 workers"
