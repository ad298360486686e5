#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   scripts/test.sh             normal build in build/
#   scripts/test.sh address     AddressSanitizer + UBSan build in build-asan/
#   scripts/test.sh thread      ThreadSanitizer build in build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

mode=${1:-}
case "$mode" in
  "")      dir=build;      extra=() ;;
  address) dir=build-asan; extra=(-DTARVIX_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug) ;;
  thread)  dir=build-tsan; extra=(-DTARVIX_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug) ;;
  *) echo "usage: $0 [address|thread]" >&2; exit 2 ;;
esac

jobs=$(nproc)
cmake -S . -B "$dir" "${extra[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
