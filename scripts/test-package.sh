#!/usr/bin/env bash
# Builds the Debian package and tries it as a user would, as root on this
# machine: its dependencies must resolve on a Debian 12 with nothing installed
# (apt's simulation against an empty package list), it must hold what
# `cmake --install` lays out, `apt install ./lumencerto_*.deb` must give
# programs that run (every library they load from a package it depends on)
# and `apt remove` must take every file back. Refuses to run when a
# lumencerto package is installed already.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export DEBIAN_FRONTEND=noninteractive

fail() { echo "FAIL: $*" >&2; exit 1; }
if dpkg-query -W -f='${Status}' lumencerto 2>/dev/null | grep -q 'install ok installed'; then
  fail "a lumencerto package is installed: remove it first"
fi

scratch="$(mktemp -d)"
chmod 755 "$scratch"  # apt reads the package as its own user
installed=0
cleanup() {
  ((installed)) && apt-get purge -y lumencerto >/dev/null 2>&1
  rm -rf "$scratch"
}
trap cleanup EXIT

rm -f build/lumencerto_*.deb
(cd build && cpack -G DEB >/dev/null) || fail "cpack -G DEB failed"
debs=(build/lumencerto_*.deb)
((${#debs[@]} == 1)) || fail "expected one package, found: ${debs[*]}"
deb="$scratch/$(basename "${debs[0]}")"
cp "${debs[0]}" "$deb"
echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes)"
echo "depends: $(dpkg-deb -f "$deb" Depends)"

# What a fresh system would install: resolved from the archive alone.
[[ -n "$(ls /var/lib/apt/lists/*_Packages* 2>/dev/null)" ]] || apt-get update >/dev/null
: >"$scratch/empty-status"
apt-get install -s --no-install-recommends -o Dir::State::status="$scratch/empty-status" "$deb" \
  >"$scratch/simulation" 2>&1 || { cat "$scratch/simulation" >&2; fail "dependencies do not resolve on an empty system"; }
echo "a fresh system installs $(grep -c '^Inst' "$scratch/simulation") packages with it"

# The package holds what an install lays out.
cmake --install build --prefix "$scratch/prefix" >/dev/null
(cd "$scratch/prefix" && find . -type f | sed 's|^\./|/usr/|' | sort) >"$scratch/layout"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort >"$scratch/contents"
diff -u "$scratch/layout" "$scratch/contents" >&2 || fail "the package differs from the install layout"

apt-get install -y "$deb" >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log" >&2; fail "apt install failed"; }
installed=1
# Every library the programs and Qt's X11 platform plug-in load belongs to a
# package the package depends on, directly or not.
closure="$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
  --no-replaces --no-enhances lumencerto 2>/dev/null | grep -v '^ ' | sed 's/:.*//' | sort -u)"
plugin="$(dpkg -L libqt6gui6 | grep '/platforms/libqxcb.so$')"
for binary in /usr/bin/lumencerto /usr/bin/lumencerto-cli "$plugin"; do
  ldd "$binary" | grep -q 'not found' && fail "$binary: $(ldd "$binary" | grep 'not found')"
  for lib in $(ldd "$binary" | awk '$2 == "=>" { print $3 }'); do
    owner="$(dpkg -S "$(readlink -f "$lib")" 2>/dev/null || dpkg -S "$lib" 2>/dev/null || true)"
    owner="${owner%%:*}"
    grep -qxF "$owner" <<<"$closure" || fail "$lib (${owner:-no package}) is not among the dependencies"
  done
done
# The installed programs run and find their files in /usr/share/lumencerto.
export HOME="$scratch/home"
unset XDG_CONFIG_HOME
mkdir -p "$HOME"
printf '\x12\x03\x84\x1e\x00\x00\x00\x12\x34\x56\x78\x07' >"$scratch/sample.qvt"
lumencerto-cli convert-raw "$scratch/sample.qvt" "LayOut LumenCerto.lsf" --output "$scratch/out.txt" >/dev/null 2>&1 ||
  fail "the installed lumencerto-cli could not convert"
[[ "$(cat "$scratch/out.txt")" == $'16/03/2018 04:30 00000012345678 07E\r' ]] || fail "lumencerto-cli wrote $(cat -A "$scratch/out.txt")"
QT_QPA_PLATFORM=offscreen timeout 60 lumencerto QVT "$scratch/sample.qvt" \
  "$HOME/Documents/LumenCerto/LayOut LumenCerto.lsf" >/dev/null 2>&1 || fail "the installed lumencerto did not convert"
man -w lumencerto-cli >/dev/null || fail "man does not find lumencerto-cli"

apt-get remove -y lumencerto >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log" >&2; fail "apt remove failed"; }
installed=0
dpkg-query -W -f='${Status}' lumencerto 2>/dev/null | grep -q 'install ok installed' && fail "the package is still installed"
while read -r file; do
  [[ ! -e "$file" ]] || fail "$file is left after apt remove"
done <"$scratch/contents"
echo "package: installed, ran and removed cleanly"
