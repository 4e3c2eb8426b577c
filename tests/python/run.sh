#!/usr/bin/env bash
# The Python module's tests, as a user installs it: a virtual environment of
# Debian's python3 that sees Debian's packages, the module built and
# installed into it from this tree with no package index, then pytest.
# The module is built without sanitizers (Python itself is not), in the
# environment's own setuptools build folder.
# Usage: tests/python/run.sh WORK_DIR PROGRAM_DIR
#   WORK_DIR     the folder of the environment (made or reused)
#   PROGRAM_DIR  the built programs, whose figures the module's must equal
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
mkdir -p "${1:?usage: tests/python/run.sh WORK_DIR PROGRAM_DIR}"
work=$(cd "$1" && pwd)
bin=$(cd "${2:?usage: tests/python/run.sh WORK_DIR PROGRAM_DIR}" && pwd)
python=/usr/bin/python3  # the interpreter that Debian's python3-* packages belong to

missing=$($python - <<'PY'
import importlib.util, pathlib, sysconfig
wanted = {"numpy": "python3-numpy", "pytest": "python3-pytest", "setuptools": "python3-setuptools",
          "wheel": "python3-wheel", "ensurepip": "python3-venv"}
gone = [package for module, package in wanted.items() if importlib.util.find_spec(module) is None]
if not (pathlib.Path(sysconfig.get_paths()["include"]) / "Python.h").exists():
    gone.append("python3-dev")
if not any(pathlib.Path(p, "cmake/pybind11/pybind11Config.cmake").exists() for p in ("/usr/lib", "/usr/share")):
    gone.append("pybind11-dev")
print(" ".join(gone))
PY
)
if [ -n "$missing" ]; then
    echo "== Python module: skipped, missing Debian packages: $missing (scripts/deps.sh python installs them)"
    exit 0
fi

[ -x "$work/venv/bin/python" ] || $python -m venv --system-site-packages "$work/venv"
MOJETTE_JOBS=${MOJETTE_JOBS:-$(nproc 2>/dev/null || echo 2)} MOJETTE_WERROR=1 \
    "$work/venv/bin/python" -m pip install --no-index --no-build-isolation --quiet --force-reinstall --no-deps .
status=0
# From the work folder, so that the module imported is the installed one.
(cd "$work" && MOJETTE_BIN="$bin" "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$root/tests/python") ||
    status=$?
if [ "$status" -eq 5 ]; then
    echo "ERROR: pytest found no test under tests/python" >&2
fi
exit "$status"
