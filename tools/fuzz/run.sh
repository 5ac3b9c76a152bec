#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# into ./build-fuzz and runs them one at a time.
#
#   tools/fuzz/run.sh [--seconds N] [TARGET...]   fuzz each target for N seconds (default 60)
#   tools/fuzz/run.sh --ci [TARGET...]            run each target over its seeds only
#
# TARGET is a name such as layout or serialreply (default: all). Seeds live in
# tools/fuzz/corpus/TARGET and are never written; inputs found while fuzzing go
# to build-fuzz/corpus/TARGET, crashing inputs to build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."

targets_all=(layout rawcopy padraonormal language decryption schedules serialreply clockfile)
mode=fuzz
seconds=60
targets=()
while (($#)); do
  case "$1" in
    --ci) mode=ci ;;
    --seconds) seconds="$2"; shift ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) targets+=("$1") ;;
  esac
  shift
done
((${#targets[@]})) || targets=("${targets_all[@]}")

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [[ ! -f build-fuzz/build.ninja ]]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
    -DLUMEN_BUILD_FUZZ=ON -DLUMEN_BUILD_TESTS=OFF -DLUMEN_BUILD_BENCH=OFF >/dev/null
fi
ninja -C build-fuzz "${targets[@]/%/_fuzz}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p build-fuzz/artifacts
status=0
for t in "${targets[@]}"; do
  exe=build-fuzz/fuzz/${t}_fuzz
  seeds=tools/fuzz/corpus/$t
  if [[ $mode == ci ]]; then
    # -runs=0: every seed is run once, nothing new is tried.
    if ! "$exe" -runs=0 -artifact_prefix="build-fuzz/artifacts/$t-" "$seeds" >"build-fuzz/$t.log" 2>&1; then
      echo "$t: FAILED (build-fuzz/$t.log)"; status=1; continue
    fi
    echo "$t: $(find "$seeds" -type f | wc -l) seeds ok"
  else
    mkdir -p "build-fuzz/corpus/$t"
    if ! "$exe" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
         -artifact_prefix="build-fuzz/artifacts/$t-" "build-fuzz/corpus/$t" "$seeds" >"build-fuzz/$t.log" 2>&1; then
      echo "$t: CRASHED (build-fuzz/$t.log, inputs in build-fuzz/artifacts/)"; status=1; continue
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/$t.log")
    echo "$t: ${runs:-?} executions in ${seconds} s, no crash"
  fi
done
exit $status
