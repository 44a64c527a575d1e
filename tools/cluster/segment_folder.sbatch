#!/bin/bash
# Segments a folder of images as a Slurm job array: each task runs
# segment_folder on its own interleaved share of the sorted file list
# (option 'shard'), so the tasks cover the folder exactly once between them,
# and a second submission skips what the first one did. Submit from the root
# of this tree (or set PIXGRAPH_ROOT to it), one task per share:
#
#   sbatch --array=0-9 tools/cluster/segment_folder.sbatch INPUT OUTPUT [NAME VALUE ...]
#
# NAME VALUE pairs go to segment_folder ("k 6", "pictures true"). A task
# takes the CPUs Slurm gives it (--cpus-per-task, 1 by default) for the
# plug-ins' threads, or for workers ("workers 4" with --cpus-per-task=4).
# Logs: segment_folder_<job>_<task>.log in the folder submitted from; each
# share's summary: OUTPUT/segment_folder_<i>_of_<n>.csv.
#SBATCH --job-name=segment_folder
#SBATCH --output=segment_folder_%A_%a.log
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: sbatch --array=0-<n-1> segment_folder.sbatch INPUT OUTPUT [NAME VALUE ...]" >&2
  exit 2
fi
# Slurm runs a copy of this script from its spool folder, so the tree is
# found from where the job was submitted.
root=${PIXGRAPH_ROOT:-${SLURM_SUBMIT_DIR:-$PWD}}
if [ ! -f "$root/tools/cluster/segment_folder_run.m" ]; then
  echo "segment_folder.sbatch: $root is not the pixgraph tree: submit from its root or set PIXGRAPH_ROOT" >&2
  exit 2
fi
# The task's place in the array, 1-based, whatever the array's first index
# and step (--array=0-9, 1-10 or 0-18:2 alike); a plain job is the one share.
task=1
count=1
if [ -n "${SLURM_ARRAY_TASK_ID:-}" ]; then
  task=$(( (SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN) / ${SLURM_ARRAY_TASK_STEP:-1} + 1 ))
  count=$SLURM_ARRAY_TASK_COUNT
fi
# The plug-ins' and OpenBLAS's threads within the task's CPUs: Slurm binds
# no threads unless its task plug-in does.
threads=${SLURM_CPUS_PER_TASK:-1}
export OMP_NUM_THREADS=$threads OPENBLAS_NUM_THREADS=$threads
echo "segment_folder.sbatch: share $task of $count on $(hostname), $threads thread(s)"
exec octave-cli --no-gui --norc --no-history --quiet "$root/tools/cluster/segment_folder_run.m" \
  "$1" "$2" shard "$task $count" "${@:3}"
