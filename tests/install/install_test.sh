#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a user gets: the
# tree (nothing more, nothing less: no simulator, no stand-in library), the
# desktop entry, icons and manual pages, and the installed programs finding
# their language files and layout in share/lumencerto.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source_dir="$2"

fail() { echo "FAIL: $*" >&2; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

# The tree.
expected="$scratch/expected"
{
  printf '%s\n' bin/lumencerto bin/lumencerto-cli share/applications/lumencerto.desktop \
    share/man/man1/lumencerto.1.gz share/man/man1/lumencerto-cli.1.gz
  for size in 48 128 256; do echo "share/icons/hicolor/${size}x${size}/apps/lumencerto.png"; done
  for f in "$source_dir"/data/*.rez "$source_dir"/data/*.lsf; do echo "share/lumencerto/$(basename "$f")"; done
} | sort >"$expected"
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$scratch/installed"
diff -u "$expected" "$scratch/installed" >&2 || fail "the installed tree differs (- missing, + not expected)"
for f in "$source_dir"/data/*.rez "$source_dir"/data/*.lsf; do
  cmp -s "$f" "$prefix/share/lumencerto/$(basename "$f")" || fail "share/lumencerto/$(basename "$f") is not the shipped file"
done

# Desktop entry: valid, starting an installed program, naming the installed icon.
desktop="$prefix/share/applications/lumencerto.desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop entry is not valid"
else
  echo "desktop-file-validate is not installed: the entry's syntax is not checked" >&2
fi
exec_name="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
[[ -x "$prefix/bin/$exec_name" ]] || fail "Exec=$exec_name is not an installed program"
[[ "$(sed -n 's/^Icon=//p' "$desktop")" == lumencerto ]] || fail "Icon= does not name the installed icon"
# Each icon is as large as the folder it sits in says (PNG header: width, height).
for size in 48 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/lumencerto.png"
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{ print $3 * 256 + $4, $7 * 256 + $8 }')
  [[ "$w $h" == "$size $size" ]] || fail "the ${size}x${size} icon is ${w}x${h}"
done

# Manual pages: the command-line program's page lists every command its help lists.
cli="$prefix/bin/lumencerto-cli"
man1="$prefix/share/man/man1"
for page in lumencerto lumencerto-cli; do
  gzip -t "$man1/$page.1.gz" || fail "$page.1.gz is not a gzip file"
  if command -v man >/dev/null; then
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$man1/$page.1.gz" 2>&1 >/dev/null)"
    [[ -z "$warnings" ]] || fail "$page.1: $warnings"
  fi
done
page="$(gzip -dc "$man1/lumencerto-cli.1.gz")"
commands="$("$cli" --help | awk '/^commands:/ { on = 1; next } on && /^$/ { exit } on { print $1 }')"
[[ -n "$commands" ]] || fail "lumencerto-cli --help lists no command"
for c in $commands; do
  grep -qxF ".SS ${c//-/\\-}" <<<"$page" || fail "the manual page has no section for $c"
done

# The installed command-line program, in a home of its own.
export HOME="$scratch/home"
unset XDG_CONFIG_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME/.config/Tarko"
workdir="$HOME/Documents/LumenCerto"
"$cli" --help | grep -q '^usage: lumencerto-cli' || fail "lumencerto-cli --help"
# English, from the language file in share/ (the working folder holds none).
printf '[General]\nArquivoIdioma=eng.rez\n' >"$HOME/.config/Tarko/LumenCerto.conf"
# Two records (16/03/2018 04:30 in, 17/03/2018 12:05 out) of clock 7.
printf '\x12\x03\x84\x1e\x00\x00\x00\x12\x34\x56\x78\x92\x13\x8c\x05\x00\x00\x00\x00\x00\x00\x42\x07' >"$scratch/sample.qvt"
want=$'16/03/2018 04:30 00000012345678 07E\r\n17/03/2018 12:05 00000000000042 07S\r'
"$cli" convert-raw "$scratch/sample.qvt" "LayOut LumenCerto.lsf" --output "$scratch/cli.txt" >/dev/null 2>&1 ||
  fail "convert-raw through the installed layout gave status $?"
[[ "$(cat "$scratch/cli.txt")" == "$want" ]] || fail "convert-raw wrote: $(cat -A "$scratch/cli.txt")"
cmp -s "$prefix/share/lumencerto/LayOut LumenCerto.lsf" "$workdir/LayOut LumenCerto.lsf" ||
  fail "the working folder's layout is not the installed one"
printf 'ab' >"$scratch/short.qvt"
status=0
message="$("$cli" convert-raw "$scratch/short.qvt" "LayOut LumenCerto.lsf" 2>&1 >/dev/null)" || status=$?
((status == 16)) || fail "a short raw copy gave status $status"
[[ "$message" == *"Invalid data"* ]] || fail "the message is not the English text: $message"
[[ ! -e "$workdir/eng.rez" ]] || fail "eng.rez came from the working folder"

# The installed desktop program, offscreen, in a fresh home: it copies its
# language files from share/ into the new working folder (without them it
# stops at a message box, and the time-out fails the test), re-converts the
# raw copy through the installed layout and ends on its own.
export HOME="$scratch/home2"
mkdir -p "$HOME"
workdir="$HOME/Documents/LumenCerto"
status=0
QT_QPA_PLATFORM=offscreen timeout 60 "$prefix/bin/lumencerto" QVT "$scratch/sample.qvt" "$workdir/LayOut LumenCerto.lsf" \
  >/dev/null 2>&1 || status=$?
((status == 0)) || fail "the installed lumencerto gave status $status"
for f in ptBrasil.rez espan.rez "LayOut LumenCerto.lsf"; do
  cmp -s "$prefix/share/lumencerto/$f" "$workdir/$f" || fail "$f was not taken from share/lumencerto"
done
[[ "$(cat "$workdir/registrosLC.txt")" == "$want" ]] || fail "lumencerto wrote: $(cat -A "$workdir/registrosLC.txt")"
echo "install layout: every check passed"
