#!/usr/bin/env bash
# LumenCerto against the project's simulators, in a throw-away folder:
#   - the simulated parallel port-access library serving two chip images,
#   - a serial clock simulator on a pseudo-terminal, registered as clock 01
#     (a clock file in the demo's Banco folder naming its terminal),
#   - a USB cartridge simulator on a pseudo-terminal (LUMEN_USB_PORTS).
# Settings and the documents folder (so the working folder) live in the demo
# folder, never in the user's. Ending the program ends the simulators and
# removes the folder (--keep leaves it). Built programs are taken from
# build/bin (--bin DIR for another build); `bash scripts/run.sh --demo`
# builds first.
#
#   demo.sh [--keep] [--bin DIR] [--language pt|es|en] [-- COMMAND [ARGS...]]
#
# --language starts in that language (the program's own default is
# Portuguese; the language tab switches it at any time).
#
# With a COMMAND, it runs in place of the program, with the same setting:
# LUMEN_DEMO_DIR (the demo folder), LUMEN_DEMO_WORKDIR (the working folder),
# LUMEN_DEMO_BIN, LUMEN_DEMO_CLOCK (the clock's number) and
# LUMEN_DEMO_CLOCK_PORT / LUMEN_DEMO_USB_PORT (the simulators' terminals).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root/build/bin"
keep=0
language=""
command=()
while (($#)); do
  case "$1" in
    --bin)
      (($# >= 2)) || { echo "demo: --bin needs a folder" >&2; exit 2; }
      bin="$2"
      shift 2
      ;;
    --keep) keep=1; shift ;;
    --language)
      case "${2:-}" in
        pt) language=ptBrasil.rez ;;
        es) language=espan.rez ;;
        en) language=eng.rez ;;
        *) echo "demo: --language takes pt, es or en" >&2; exit 2 ;;
      esac
      shift 2
      ;;
    --help | -h) sed -n '2,22s/^# \{0,1\}//p' "$0"; exit 0 ;;
    --) shift; command=("$@"); break ;;
    *) echo "demo: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
done
[[ -d "$bin" ]] || { echo "demo: no folder $bin; build first (bash scripts/build.sh)" >&2; exit 1; }
bin="$(cd "$bin" && pwd)"
for f in lumencerto lumencerto-cli lumen-clocksim lumen-usbsim lumen-demofiles lib_IoComp.so; do
  [[ -e "$bin/$f" ]] || { echo "demo: $bin/$f is missing; build first (bash scripts/build.sh)" >&2; exit 1; }
done

# What the simulators hold.
readonly parallel_records=45 parallel_clock=3
readonly serial_records=30 clock_number=1
readonly usb_records=60 usb_clock=2

demo="$(mktemp -d "${TMPDIR:-/tmp}/lumencerto-demo.XXXXXX")"
simulators=()
program=""
running() { [[ "$(ps -o stat= -p "$1" 2>/dev/null)" =~ ^[^Z] ]]; }
# The program runs in a process group of its own, led by xvfb-run when there
# is no display. The other members go first, so xvfb-run ends on its own and
# removes its files; then whatever is left of the group.
stop_program() {
  local members
  members="$(ps -e -o pid=,pgid= | awk -v g="$program" '$2 == g && $1 != g { print $1 }')"
  kill -TERM ${members:-$program} 2>/dev/null || true
  for _ in $(seq 30); do running "$program" || break; sleep 0.1; done
  kill -TERM -- "-$program" 2>/dev/null || true
}
cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  [[ -n "$program" ]] && stop_program
  # Closing the line the simulators wait on ends them; a signal makes sure.
  exec 9>&-
  local pid
  for pid in "${simulators[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${simulators[@]}"; do wait "$pid" 2>/dev/null || true; done
  if ((keep)); then
    echo "Demo folder kept: $demo" >&2
  else
    rm -rf "$demo"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Settings (XDG_CONFIG_HOME) and the documents folder, from which the program
# makes its working folder.
export XDG_CONFIG_HOME="$demo/config"
mkdir -p "$XDG_CONFIG_HOME" "$demo/Documents"
printf 'XDG_DOCUMENTS_DIR="%s"\n' "$demo/Documents" >"$XDG_CONFIG_HOME/user-dirs.dirs"
if [[ -n "$language" ]]; then
  mkdir -p "$XDG_CONFIG_HOME/Tarko"
  printf '[General]\nArquivoIdioma=%s\n' "$language" >"$XDG_CONFIG_HOME/Tarko/LumenCerto.conf"
fi
workdir="$demo/Documents/LumenCerto"
mkdir -p "$workdir/Banco"

# Parallel cartridge: chip images served by the stand-in library in $bin.
"$bin/lumen-demofiles" chips "$demo/chips" --chips 2 --records "$parallel_records" --clock "$parallel_clock"
export LUMEN_IOCOMP_SIM_DIR="$demo/chips"

# The simulators read this pipe and stop at its end: when this script ends in
# any way, even killed outright, they end too. Only this script writes to it.
mkfifo "$demo/alive"
start_simulator() {  # NAME PROGRAM ARGS...
  local name="$1"
  shift
  "$@" <"$demo/alive" >"$demo/$name.out" 2>"$demo/$name.log" &
  simulators+=("$!")
}
start_simulator clock "$bin/lumen-clocksim" --address "$clock_number" --records "$serial_records" --paced
start_simulator usb "$bin/lumen-usbsim" --chips 2 --records "$usb_records" --clock "$usb_clock"
exec 9>"$demo/alive"
printf '%s\n' "${simulators[@]}" >"$demo/simulators.pid"

# Each simulator prints its terminal on its first line.
terminal_of() {  # NAME PID
  local line=""
  for _ in $(seq 100); do
    if ! running "$2"; then
      echo "demo: the $1 simulator ended:" >&2
      cat "$demo/$1.log" >&2
      exit 1
    fi
    line="$(head -n 1 "$demo/$1.out")"
    [[ "$line" == /* && "$(wc -l <"$demo/$1.out")" -ge 1 ]] && { echo "$line"; return; }
    sleep 0.05
  done
  echo "demo: the $1 simulator did not start" >&2
  exit 1
}
clock_port="$(terminal_of clock "${simulators[0]}")"
usb_port="$(terminal_of usb "${simulators[1]}")"
"$bin/lumen-demofiles" clock "$workdir" "$clock_number" "$clock_port" >/dev/null
export LUMEN_USB_PORTS="$usb_port"
export LUMEN_SERIAL_PORTS="$clock_port"

export LUMEN_DEMO_DIR="$demo" LUMEN_DEMO_WORKDIR="$workdir" LUMEN_DEMO_BIN="$bin"
export LUMEN_DEMO_CLOCK="$clock_number" LUMEN_DEMO_CLOCK_PORT="$clock_port" LUMEN_DEMO_USB_PORT="$usb_port"

if ((${#command[@]} == 0)); then
  cat >&2 <<EOF
LumenCerto demo (folder $demo)
  Parallel cartridge: 2 chips, $parallel_records records of clock $parallel_clock (first tab).
  Serial clock $(printf %02d "$clock_number") on $clock_port: $serial_records records (serial tab: the clock
    list's first button; right-click the clock to collect, erase, set its time).
  USB cartridge on $usb_port: $usb_records records of clock $usb_clock (USB tab).
  Records go to $workdir/Registros.txt.
Closing the program ends the simulators$( ((keep)) && echo "" || echo " and removes the folder").
EOF
  command=("$bin/lumencerto")
  if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "No display found: starting under xvfb-run (a virtual screen nobody sees); Ctrl+C ends the demo." >&2
    command=(xvfb-run -a -s "-screen 0 1024x768x24" "${command[@]}")
  fi
fi

# In a process group of its own, so the clean-up reaches all of it; the
# simulators' pipe stays with this script.
set -m
"${command[@]}" 9>&- &
program=$!
set +m
status=0
wait "$program" || status=$?
program=""
exit "$status"
