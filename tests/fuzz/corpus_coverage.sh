#!/usr/bin/env bash
# The source coverage that a fuzz corpus reaches in each plug-in: every input
# of <corpus dir>/<plug-in> and of the seeds, run once on the fuzz target of a
# tree built with PIXGRAPH_FUZZ_COVERAGE, and the lines, regions and
# functions covered in the plug-in's own code: the functions compiled into it
# from its sources and the repository headers they include, without the own
# host, the system headers and the checked wrappers of include/mex_util
# (shared by several plug-ins, each of which calls only some of them). An
# inline function of a header that the plug-in never uses is not compiled
# into it and does not count. Lines, regions and functions as llvm-cov
# counts them, a line of several instantiations once. The corpus runs twice: with the target's two
# threads, and with OMP_NUM_THREADS unusable, so that the thread count comes
# from the CPUs the process may use, as where the variable is not set.
#
#   corpus_coverage.sh <coverage tree> <corpus dir> <plug-in>...
set -uo pipefail

if [ $# -lt 3 ]; then
  echo "usage: $0 <coverage tree> <corpus dir> <plug-in>..." >&2
  exit 2
fi
tree=$1 corpora=$2
shift 2
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
profiles=$tree/profiles
status=0

printf '%-22s %22s %22s %18s\n' plug-in lines regions functions
for plugin in "$@"; do
  rm -rf "${profiles:?}/$plugin"
  mkdir -p "$profiles/$plugin"
  inputs=()
  [ -d "$corpora/$plugin" ] && inputs+=("$corpora/$plugin")
  [ -d "$here/corpus/$plugin" ] && inputs+=("$here/corpus/$plugin")
  # %m: the executable and each module keep profiles of their own, %p each
  # run. The profile runtime of a plug-in keeps a copy of its file name,
  # which the leak check would take for a leak at exit.
  for threads in 2 none; do
    OMP_NUM_THREADS=$threads ASAN_OPTIONS=detect_leaks=0 \
      LLVM_PROFILE_FILE="$profiles/$plugin/%m-%p.profraw" \
      "$tree/fuzz_plugins" --plugin="$plugin" -runs=0 -artifact_prefix="$profiles/$plugin/" \
      "${inputs[@]}" >"$profiles/$plugin/run-$threads.log" 2>&1 || {
      echo "$plugin: the corpus did not run through (see $profiles/$plugin/run-$threads.log)"
      status=1
      continue 2
    }
  done
  llvm-profdata merge -o "$profiles/$plugin.profdata" "$profiles/$plugin"/*.profraw
  report=(llvm-cov report "$tree/host/$plugin.so" -instr-profile="$profiles/$plugin.profdata"
    -ignore-filename-regex='^/usr/|/host/|/tests/|/include/mex_util/')
  # The TOTAL line: regions, missed, cover, functions, missed, executed, lines, missed, cover.
  read -r -a t < <("${report[@]}" 2>/dev/null | grep '^TOTAL')
  if [ ${#t[@]} -lt 13 ]; then
    echo "$plugin: no coverage report"
    status=1
    continue
  fi
  # The functions compiled into the plug-in have counters in its profile;
  # the others, unused inline functions of its headers, are listed by the
  # report function by function (regions and lines in columns 2 and 5 of
  # 10) and taken off the totals, wholly missed as they are.
  llvm-profdata show --all-functions "$profiles/$plugin.profdata" 2>/dev/null |
    sed -n 's/^  \(.*\):$/\1/p' >"$profiles/$plugin.functions"
  folders=("$root/include")
  for source in $(sed -n "s/^$plugin:\(.*\)/\1/p" "$root/plugins.txt"); do
    folders+=("$root/$(dirname "$source")")
  done
  read -r -a unused < <("${report[@]}" -show-functions $(printf '%s\n' "${folders[@]}" | sort -u) \
    2>/dev/null | awk 'NR == FNR { compiled[$0] = 1; next }
                       NF == 10 && $1 != "Name" && $1 != "TOTAL" && !($1 in compiled) {
                         regions += $2; lines += $5; ++functions
                       }
                       END { print regions + 0, lines + 0, functions + 0 }' \
    "$profiles/$plugin.functions" -)
  regions=$((t[1] - unused[0])) regionsMissed=$((t[2] - unused[0]))
  functions=$((t[4] - unused[2])) functionsMissed=$((t[5] - unused[2]))
  lines=$((t[7] - unused[1])) linesMissed=$((t[8] - unused[1]))
  percent() { awk -v part="$1" -v whole="$2" 'BEGIN { printf "%.2f%%", 100 * part / whole }'; }
  printf '%-22s %8s (%6s of %5s) %8s (%6s of %5s) %6s (%4s of %3s)\n' "$plugin" \
    "$(percent $((lines - linesMissed)) $lines)" $((lines - linesMissed)) $lines \
    "$(percent $((regions - regionsMissed)) $regions)" $((regions - regionsMissed)) $regions \
    "$(percent $((functions - functionsMissed)) $functions)" $((functions - functionsMissed)) \
    $functions
done
exit $status
