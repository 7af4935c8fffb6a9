#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and the sanitizers,
# and runs every test; then the Windows build and its tests under Wine
# (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-ci -DCMAKE_BUILD_TYPE=Debug -DSPARREL_WERROR=ON -DSPARREL_SANITIZE=ON
cmake --build build-ci -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-ci --output-on-failure -j"$(nproc)" --timeout 600
bash scripts/test-windows.sh
