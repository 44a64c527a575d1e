#!/usr/bin/env bash
# Assembles the Octave package: <folder>/pixgraph-<version>.tar.gz (folder:
# the first argument, build/ by default), which `pkg install` builds and
# installs. Its inst/ holds the help files, the segmentation example and its
# sample image; its src/ the sources that plugins.txt names, the headers and
# the build script and its flags, run by src/Makefile.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build}" && cd "${1:-$root/build}" && pwd)
version=$(sed -n 's/^Version: *//p' "$root/tools/package/DESCRIPTION")
stage=$out/package/pixgraph-$version
rm -rf "$out/package"
mkdir -p "$stage/inst" "$stage/src/matlab/private"
cd "$root"

cp tools/package/DESCRIPTION "$stage/"
cp LICENSE "$stage/COPYING"
names=$(sed -n 's/^\([a-z_0-9]*\):.*/\1/p' plugins.txt)
for name in $names; do
  cp "matlab/$name.m" "$stage/inst/"
done
shopt -s nullglob
# The example's functions, not the scripts that drive it (make demo's).
for f in examples/*.m; do
  if grep -q '^function' <(grep -v '^\s*\(%.*\)\?$' "$f" | head -n 1); then cp "$f" "$stage/inst/"; fi
done
for f in examples/*.png; do cp "$f" "$stage/inst/"; done
[ -d examples/private ] && cp -r examples/private "$stage/inst/"

# Every folder that holds a plug-in source, whole (its headers too), and the
# shared headers.
dirs=$(sed -n 's/^[a-z_0-9]*:\(.*\)/\1/p' plugins.txt | tr ' ' '\n' | sed -n 's|/.*||p' | sort -u)
for d in $dirs include; do
  mkdir -p "$stage/src/$d" && cp -r "$d/." "$stage/src/$d/"
done
mkdir -p "$stage/src/host"
cp host/plugin_version.cpp host/plugin.map "$stage/src/host/"
cp plugins.txt octave_flags.txt "$stage/src/"
cp matlab/pixgraph_build.m "$stage/src/matlab/"
cp matlab/private/*.m "$stage/src/matlab/private/"
cp tools/package/Makefile "$stage/src/Makefile"
find "$stage" \( -name '*.mex*' -o -name '*.o' \) -delete

tar -C "$out/package" -czf "$out/pixgraph-$version.tar.gz" "pixgraph-$version"
echo "$out/pixgraph-$version.tar.gz"
