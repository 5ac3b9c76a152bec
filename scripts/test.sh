#!/usr/bin/env bash
# Every suite: the program's tests (CTest), the Debian package, the Windows
# core under Wine, the sanitizer build and the fuzz targets over their seeds.
#   scripts/test.sh            all of them, in that order; stops at the first red one
#   scripts/test.sh --native   only the program's tests (CTest in ./build)
set -euo pipefail
cd "$(dirname "$0")/.."

native_only=0
case "${1:-}" in
  --native) native_only=1 ;;
  "") ;;
  -h|--help) sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "test.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
esac

step() {
  local name=$1; shift
  local start=$SECONDS
  echo "== $name"
  "$@"
  echo "== $name: passed in $((SECONDS - start)) s"
}

native() {
  bash scripts/build.sh
  local jobs; jobs=$(nproc); (( jobs > 8 )) && jobs=8
  (cd build && ctest --output-on-failure --parallel "$jobs" --timeout 300)
}

step "program tests" native
[[ $native_only == 1 ]] && exit 0
# The Debian package: built, resolved on an empty system, installed, run, removed.
step "package" bash scripts/test-package.sh
step "windows" bash scripts/test-windows.sh
# The core, records, serial and parallel tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then every fuzz target over its seeds.
step "sanitizers" bash scripts/test-sanitizers.sh
step "fuzz seeds" bash tools/fuzz/run.sh --ci
echo "== every suite passed in $SECONDS s"
