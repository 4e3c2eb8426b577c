#!/usr/bin/env bash
# Installs the Debian packages the suite needs that are missing on this
# machine. When not root it prints the apt-get line to run and stops.
# Usage: scripts/deps.sh [build|test|all]   (default all)
set -euo pipefail
what=${1:-all}

# package: why (kept in step with the README's list of dependencies)
build=(
  cmake              # the build
  g++                # the compiler (C++20)
  make               # CMake's generator
  libcharls-dev      # JPEG-LS baseline of the experiment runner
  libpng-dev         # PNG input and PNG baseline of the experiment runner
  libjxl-dev         # JPEG XL baseline of the experiment runner
  python3-matplotlib # plots of a sweep (scripts/plot_sweep.py)
)
test=(
  libgtest-dev libgmock-dev  # unit tests
  libbenchmark-dev           # benchmarks
  clang libclang-rt-14-dev   # the clang build and the libFuzzer targets
  parallel                   # fanning shards out over ssh
  openssh-server openssh-client  # the loopback ssh test of sharded sweeps
  util-linux                 # taskset, for the test of the CPUs the runner counts
  slurmctld slurmd slurm-client munge  # the one-node Slurm test of a sweep as a job array
)
case "$what" in
  build) wanted=("${build[@]}") ;;
  test|all) wanted=("${build[@]}" "${test[@]}") ;;
  *) echo "usage: scripts/deps.sh [build|test|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages; as root run:" >&2
  echo "  apt-get update && $line" >&2
  exit 1
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
$line >/dev/null
