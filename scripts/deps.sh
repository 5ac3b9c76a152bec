#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
set -euo pipefail
# clang and its runtime libraries build the fuzz targets (libFuzzer) of tools/fuzz.
# desktop-file-utils checks the installed desktop entry, man-db the manual
# pages (install test); dpkg-dev gives cpack -G DEB the packages' dependencies.
# qt6-translations-l10n: Qt's own texts (question boxes, file dialogs) in Portuguese and Spanish.
packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libqt6serialport6-dev
          libgl-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
          clang libclang-rt-14-dev desktop-file-utils man-db dpkg-dev qt6-translations-l10n)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
