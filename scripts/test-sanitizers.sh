#!/usr/bin/env bash
# Builds the core, records, serial and parallel tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into ./build-asan and runs them. Any sanitizer
# report fails the test that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

# Only these tests and what they link are built: the code that reads files,
# records and replies (no windows, no command-line plumbing, no benchmarks).
tests=(app_core_tests language_tests records_core_tests
       serial_core_tests serial_exchange_tests serial_hostile_line_tests clock_file_tests
       parallel_cartridge_tests)

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# -O1 and line tables only: quick to build, still readable stack traces.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DLUMEN_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan --parallel -- "${tests[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd build-asan
# Tests of targets not built here are registered as *_NOT_BUILT, and the tests
# labelled "program" (install, demo) need the whole program: leave them out.
ctest --output-on-failure --parallel 2 --timeout 300 -E '_NOT_BUILT$' -LE '^program$'
