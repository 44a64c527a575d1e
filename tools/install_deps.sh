#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are
# missing: through apt-get as root, through sudo otherwise, and when neither
# can be used it prints the one command to run. With the argument "demo" it
# installs only what the segmentation example needs (no other platforms);
# with "quality", that and the peer of the quality report (scikit-learn).
set -euo pipefail

packages=(cmake make g++ libgtest-dev libbenchmark-dev octave liboctave-dev libeigen3-dev)
# clang and its sanitizer and libFuzzer runtimes: the fuzz target and the
# ThreadSanitizer tree of make check.
packages+=(clang libclang-rt-dev)
# The help examples run as tests (doctest); the benchmark chart is drawn by gnuplot.
packages+=(octave-doctest gnuplot-nox)
# segment_folder's worker processes (parcellfun).
packages+=(octave-parallel)

# The other platforms of `make check`: 32-bit Linux (-m32), and Windows cross-
# built with MinGW-w64 and run under Wine; 32-bit Wine is an i386 package.
# And the one-node Slurm cluster that tests segment_folder's job-array script.
if [ "${1:-}" = quality ]; then
  packages+=(python3-sklearn)
elif [ "${1:-}" != demo ]; then
  packages+=(g++-multilib g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64 wine32:i386)
  packages+=(slurmctld slurmd slurm-client munge)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

command="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y ${missing[*]}"
if [[ " ${missing[*]} " == *:i386\ * ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  command="dpkg --add-architecture i386 && $command"
fi
echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  bash -c "$command"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo bash -c "$command"
else
  echo "Cannot install as this user. Run as root:" >&2
  echo "  sudo bash -c '$command'" >&2
  exit 1
fi
