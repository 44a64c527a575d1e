#!/usr/bin/env bash
# The source coverage that a fuzz corpus reaches in each plug-in: every input
# of <corpus dir>/<plug-in> and of the seeds, run once on the fuzz target of a
# tree built with PIXGRAPH_FUZZ_COVERAGE, and the lines, regions and
# functions covered in the plug-in's own files: its sources and the
# repository headers it includes, without the own host, the system headers
# and the checked wrappers of include/mex_util (shared by several plug-ins,
# each of which calls only some of them).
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
profiles=$tree/profiles
status=0

printf '%-22s %22s %22s %18s\n' plug-in lines regions functions
for plugin in "$@"; do
  rm -rf "${profiles:?}/$plugin"
  mkdir -p "$profiles/$plugin"
  inputs=()
  [ -d "$corpora/$plugin" ] && inputs+=("$corpora/$plugin")
  [ -d "$here/corpus/$plugin" ] && inputs+=("$here/corpus/$plugin")
  # %m: the executable and each module keep profiles of their own. The
  # profile runtime of a plug-in keeps a copy of its file name, which the
  # leak check would take for a leak at exit.
  ASAN_OPTIONS=detect_leaks=0 LLVM_PROFILE_FILE="$profiles/$plugin/%m.profraw" \
    "$tree/fuzz_plugins" --plugin="$plugin" -runs=0 -artifact_prefix="$profiles/$plugin/" \
    "${inputs[@]}" >"$profiles/$plugin/run.log" 2>&1 || {
    echo "$plugin: the corpus did not run through (see $profiles/$plugin/run.log)"
    status=1
    continue
  }
  llvm-profdata merge -o "$profiles/$plugin.profdata" "$profiles/$plugin"/*.profraw
  # The TOTAL line: regions, missed, cover, functions, missed, executed, lines, missed, cover.
  read -r -a t < <(llvm-cov report "$tree/host/$plugin.so" -instr-profile="$profiles/$plugin.profdata" \
    -ignore-filename-regex='^/usr/|/host/|/tests/|/include/mex_util/' 2>/dev/null | grep '^TOTAL')
  if [ ${#t[@]} -lt 13 ]; then
    echo "$plugin: no coverage report"
    status=1
    continue
  fi
  printf '%-22s %8s (%6s of %5s) %8s (%6s of %5s) %6s (%4s of %3s)\n' "$plugin" \
    "${t[9]}" $((t[7] - t[8])) "${t[7]}" "${t[3]}" $((t[1] - t[2])) "${t[1]}" \
    "${t[6]}" $((t[4] - t[5])) "${t[4]}"
done
exit $status
