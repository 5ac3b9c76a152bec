#!/usr/bin/env bash
# The Windows check: cross-builds the Qt-free libraries, their tests, the
# 32-bit bridge helper and its stand-in libraries with Debian's mingw-w64 for
# i686 (build-win32) and x86_64 (build-win64), runs those tests under Wine in
# a fresh prefix set to Windows 10, then runs the Linux program's parallel
# collection through the helper under Wine (the normal build in ./build, made
# by scripts/build.sh, must exist). Fails on any failure. Installs what it
# needs from Debian's packages.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${LUMEN_JOBS:-2}
started=$SECONDS

phase() { echo "== $1 ($((SECONDS - started)) s)"; }

# ---- Packages: the cross compilers (posix threads, for std::thread), Wine
# for 64-bit and 32-bit programs, GoogleTest's sources.
phase "packages"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  apt-get update
fi
packages=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64 wine32:i386 googletest cmake ninja-build)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# ---- Cross-builds, optimised at -O1: a third quicker to compile than -O2,
# and still optimised code; no debugger information (static programs with it
# link slowly). The native suite covers -O2.
build() {
  local arch=$1 dir=$2
  phase "build $arch"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-$arch.cmake" \
    -DLUMEN_CORE_ONLY=ON -DLUMEN_GTEST_SOURCE_DIR=/usr/src/googletest >/dev/null
  cmake --build "$dir" --parallel "$jobs"
}
build i686 build-win32
build x86_64 build-win64

# ---- A fresh Wine prefix, ended and removed on the way out.
phase "wine prefix"
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEARCH=win64 WINEDEBUG=-all
# No offer to install Wine's .NET and browser components.
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
winecfg -v win10 >/dev/null 2>&1
# One server for the whole run, started apart so that it holds none of the
# test runner's output pipes (after the one that set up the prefix has gone).
wineserver -w
wineserver -p >/dev/null 2>&1 </dev/null
wine cmd /c ver 2>/dev/null | tr -d '\r' | grep . || true

# ---- The tests under Wine. They may write the prefix's registry and system
# folder (LUMEN_SCRATCH_SYSTEM); the 64-bit tests drive the 32-bit helper.
export LUMEN_SCRATCH_SYSTEM=1 LUMEN_WIN32_BUILD_DIR=$root/build-win32
phase "tests i686"
ctest --test-dir build-win32 --output-on-failure --timeout 300
phase "tests x86_64"
ctest --test-dir build-win64 --output-on-failure --timeout 300

# ---- The Linux program through the helper under Wine.
phase "collection through the helper"
if [ ! -f build/CMakeCache.txt ]; then
  echo "test-windows: no normal build in ./build (run scripts/build.sh first)" >&2
  exit 1
fi
cmake --build build --target parallel_bridge_integration_tests --parallel "$jobs"
log=$scratch/integration.log
ctest --test-dir build -R '^BridgeIntegration\.' --output-on-failure --timeout 300 | tee "$log"
if grep -q 'Skipped' "$log" || ! grep -q 'tests passed' "$log"; then
  echo "test-windows: the collection through the helper did not run" >&2
  exit 1
fi
phase "done"
