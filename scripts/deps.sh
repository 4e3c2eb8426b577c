#!/usr/bin/env bash
# Installs the Debian packages the suite needs that are missing on this
# machine. When not root it prints the apt-get line to run and stops.
# Usage: scripts/deps.sh [build|python|test|all]   (default all)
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
# The Python module (python/, setup.py), for Debian's /usr/bin/python3.
python=(
  python3-dev        # Python's headers, to build the module
  pybind11-dev       # the C++ binding, with its CMake package
  python3-numpy      # images as arrays
  python3-setuptools python3-wheel  # the build backend behind pip install --no-build-isolation
  python3-venv       # the virtual environment that the module installs into
  python3-pytest     # the module's tests
  python3-pandas     # mojette.sweep_frame (optional for users; its test runs where it is)
)
test=(
  libgtest-dev libgmock-dev  # unit tests
  libbenchmark-dev           # benchmarks
  clang libclang-rt-14-dev   # the clang build and the libFuzzer targets
  parallel                   # fanning shards out over ssh
  openssh-server openssh-client  # the loopback ssh test of sharded sweeps
  util-linux                 # taskset, for the test of the CPUs the runner counts
)
# Test packages whose test skips itself without them: where they cannot be
# installed (another distribution, no network) the other tests still run.
optional=(
  slurmctld slurmd slurm-client munge  # the one-node Slurm test of a sweep as a job array
)
case "$what" in
  build) wanted=("${build[@]}") ;;
  python) wanted=("${build[@]}" "${python[@]}") ;;
  test|all) wanted=("${build[@]}" "${python[@]}" "${test[@]}") ;;
  *) echo "usage: scripts/deps.sh [build|python|test|all]" >&2; exit 2 ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=() missing_optional=()
for p in "${wanted[@]}"; do installed "$p" || missing+=("$p"); done
if [ "$what" != build ]; then
  for p in "${optional[@]}"; do installed "$p" || missing_optional+=("$p"); done
fi

# The optional packages last, and a failure to install them only reported.
install_optional() {
  [ ${#missing_optional[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Not installed (their tests are skipped): ${missing_optional[*]}" >&2
    return 0
  fi
  export DEBIAN_FRONTEND=noninteractive
  [ -n "${updated:-}" ] || apt-get update -qq || true
  apt-get install -y --no-install-recommends "${missing_optional[@]}" >/dev/null ||
    echo "Could not install ${missing_optional[*]}: their tests are skipped" >&2
}
if [ ${#missing[@]} -eq 0 ]; then
  install_optional
  exit 0
fi

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages; as root run:" >&2
  echo "  apt-get update && $line" >&2
  exit 1
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
updated=1
$line >/dev/null
install_optional
