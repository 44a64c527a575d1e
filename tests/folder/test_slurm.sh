#!/usr/bin/env bash
# The Slurm job-array script on a real Slurm: a one-node cluster on this
# machine from Debian's packages (munged with a key and socket of its own,
# slurmctld and slurmd with a slurm.conf of the test's own: ports, state,
# spool and logs in a temporary folder, the node's real name and CPUs). The
# array of 3 tasks over 9 small generated images must write every output
# once, each equal to a single-process run's, and a second submission must
# skip everything. The daemons are stopped at the end, also on a failure or
# a timeout. Exits 77 (skipped) where Slurm is not installed.
# Usage: test_slurm.sh <folder of the Octave plug-ins>
set -euo pipefail
plugins=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
limit=${SLURM_TEST_SECONDS:-150}   # the whole test; CTest's timeout is above it

for program in munged slurmctld slurmd sbatch squeue scontrol scancel sinfo octave-cli setpriv; do
  if ! command -v "$program" >/dev/null; then
    echo "SKIP: $program is not installed (Debian packages munge, slurmctld, slurmd;" \
         "tools/install_deps.sh installs them)"
    exit 77
  fi
done
SECONDS=0
fail() { echo "FAIL: $*" >&2; exit 1; }
# A client command, which waits for a controller that has gone, bounded.
client() { timeout 20 "$@"; }
remaining() { echo $((limit - SECONDS)); }

# munged insists that the folders up to its socket are searchable by all and
# writable by none but their owner, and that its key is its owner's alone.
work=$(mktemp -d /tmp/pixgraph-slurm.XXXXXX)
chmod 755 "$work"
mkdir -m 755 "$work/run" "$work/state" "$work/spool" "$work/log" "$work/jobs"
mkdir -m 700 "$work/munge"
user=$(id -un)

daemons=()
cleanup() {
  local status=$?
  set +e
  if [ -n "${SLURM_CONF:-}" ] && [ -f "$SLURM_CONF" ]; then
    client scancel --quiet --user="$user" 2>/dev/null
    for _ in $(seq 50); do
      [ -z "$(client squeue -h 2>/dev/null)" ] && break
      sleep 0.2
    done
  fi
  # slurmd first, then the controller, munged last: each still has its peers
  local i
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
    kill -TERM "${daemons[i]}" 2>/dev/null
  done
  for pid in "${daemons[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  if [ $status -ne 0 ] && [ $status -ne 77 ]; then
    for f in "$work"/log/*; do
      [ -f "$f" ] && { echo "---- $(basename "$f") (last lines)"; tail -n 15 "$f"; }
    done
  fi
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# A daemon in the foreground, as a child of this script that dies with it
# (--pdeathsig), should the script itself be killed.
start() {
  local name=$1
  shift
  setpriv --pdeathsig KILL "$@" >"$work/log/$name.out" 2>&1 &
  daemons+=($!)
}

dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge/munge.key"
socket=$work/run/munge.socket
start munged munged --foreground --force --key-file="$work/munge/munge.key" --socket="$socket" \
  --pid-file="$work/run/munged.pid" --log-file="$work/log/munged.log" \
  --seed-file="$work/munge/munged.seed"
for _ in $(seq 100); do [ -S "$socket" ] && break; sleep 0.1; done
if ! munge -n -S "$socket" 2>/dev/null | unmunge -S "$socket" >/dev/null 2>&1; then
  echo "SKIP: munged does not run here as $user (log: $(tail -n 1 "$work/log/munged.out"))"
  exit 77
fi

# Two free ports, the controller's and the node daemon's: nothing answers there.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 30000))
    [ "$port" != "${1:-}" ] && ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && { echo $port; return; }
  done
}
ctld_port=$(free_port)
slurmd_port=$(free_port "$ctld_port")
node=$(slurmd -C | sed -n 's/^NodeName=\([^ ]*\).*/\1/p')
cpus=$(slurmd -C | sed -n 's/.* CPUs=\([0-9]*\).*/\1/p')
[ -n "$node" ] && [ -n "$cpus" ] || fail "slurmd -C did not describe this node"
export SLURM_CONF=$work/slurm.conf
# Addresses are given, so nothing depends on the machine's name resolving.
cat >"$SLURM_CONF" <<EOF
ClusterName=pixgraph-test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/run/slurmctld.pid
SlurmdPidFile=$work/run/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/pgid
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
MailProg=/bin/true
ReturnToService=2
MinJobAge=600
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
start slurmctld slurmctld -D -f "$SLURM_CONF"
start slurmd slurmd -D -f "$SLURM_CONF" -N "$node"
until [ "$(client sinfo -h -n "$node" -o %t 2>/dev/null)" = idle ]; do
  [ "$(remaining)" -gt 0 ] || fail "the node did not come up: $(client sinfo -h -o '%t %E' 2>&1)"
  for pid in "${daemons[@]}"; do
    kill -0 "$pid" 2>/dev/null || fail "a daemon ended at its start"
  done
  sleep 0.2
done
echo "one-node cluster up on $node ($cpus CPUs) in $SECONDS s"

input="$work/in put \$x é"
octave-cli --no-gui --norc --no-history --quiet "$root/tests/folder/make_scenes.m" "$input" 9 30 40
export PIXGRAPH_PLUGINS=$plugins
octave-cli --no-gui --norc --no-history --quiet "$root/tools/cluster/segment_folder_run.m" "$input" \
  "$work/reference" k 3 pictures true verbose false
output="$work/out 'array'"

# Submits the array and waits for every task to end; prints the job id.
submit() {
  local job
  job=$(cd "$work/jobs" && PIXGRAPH_ROOT=$root client sbatch --parsable --array=0-2 \
        --output="$work/log/task_%A_%a.log" "$root/tools/cluster/segment_folder.sbatch" \
        "$input" "$output" k 3 pictures true)
  [ -n "$job" ] || fail "sbatch gave no job id"
  while [ -n "$(client squeue -h -j "$job" 2>/dev/null)" ]; do
    [ "$(remaining)" -gt 0 ] || fail "the job array $job did not end in time"
    sleep 0.5
  done
  local states
  states=$(client scontrol show job "$job" | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' | sort | uniq -c)
  [ "$(echo "$states" | awk '{print $1 " " $2}')" = "3 COMPLETED" ] ||
    fail "the tasks of job $job ended as: $states; $(cat "$work"/log/task_"${job}"_*.log)"
  echo "$job"
}
job=$(submit)
echo "job array $job: 3 tasks completed"

# Every output once, equal to the single process's; each task's summary
# lists its 3 images, and the 9 together.
expected=$(cd "$work/reference" && ls -A | grep -v '\.csv$')
got=$(cd "$output" && ls -A | grep -v '\.csv$')
[ "$got" = "$expected" ] || fail "the outputs are not the single process's: $got"
while IFS= read -r f; do
  cmp -s "$output/$f" "$work/reference/$f" || fail "$f differs from the single process's"
done <<<"$expected"
for i in 1 2 3; do
  csv="$output/segment_folder_${i}_of_3.csv"
  [ "$(grep -c ',segmented,' "$csv")" -eq 3 ] || fail "share $i did not segment 3 images: $(cat "$csv")"
done
listed=$(tail -q -n +2 "$output"/segment_folder_*_of_3.csv | cut -d, -f1 | sort)
[ "$listed" = "$(tail -n +2 "$work/reference/segment_folder.csv" | cut -d, -f1 | sort)" ] ||
  fail "the shares do not list every image once: $listed"

# A second submission skips everything and leaves the outputs untouched.
stamps=$(cd "$output" && stat -c '%n %Y %s' -- *.png)
job=$(submit)
for i in 1 2 3; do
  csv="$output/segment_folder_${i}_of_3.csv"
  [ "$(grep -c ',skipped,' "$csv")" -eq 3 ] || fail "share $i did not skip its images: $(cat "$csv")"
done
[ "$(cd "$output" && stat -c '%n %Y %s' -- *.png)" = "$stamps" ] || fail "the second submission wrote outputs"
echo "PASS: job array $job skipped all 9 images; the whole test took $SECONDS s"
