#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are
# missing: through apt-get as root, through sudo otherwise, and when neither
# can be used it prints the one command to run.
set -euo pipefail

packages=(cmake make g++ libgtest-dev libbenchmark-dev octave liboctave-dev libeigen3-dev)
# The help examples run as tests (doctest); the benchmark chart is drawn by gnuplot.
packages+=(octave-doctest gnuplot-nox)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

command="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y ${missing[*]}"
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
