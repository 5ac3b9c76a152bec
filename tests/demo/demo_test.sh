#!/usr/bin/env bash
# The demo start brings up its simulators, a collection through each of them
# succeeds and erases, nothing lands in the user's settings or documents, and
# the simulators end with the program: when it ends, when it crashes, and when
# the demo script itself is killed outright.
#   demo_test.sh SOURCE_DIR BIN_DIR
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs inside the demo in place of the program: collects through each
# simulator with the command-line program, as the demo has set it up.
inside() {
  printf '%s\n' "$LUMEN_DEMO_DIR" $(cat "$LUMEN_DEMO_DIR/simulators.pid") >"$STATE"
  local cli="$LUMEN_DEMO_BIN/lumencerto-cli" out status
  run() {  # EXPECTED_STATUS EXPECTED_STDOUT COMMAND...
    local want="$1" expect="$2"
    shift 2
    status=0
    out="$("$cli" "$@" 2>"$LUMEN_DEMO_DIR/stderr")" || status=$?
    [[ "$status" == "$want" ]] || fail "$* gave status $status, not $want: $(cat "$LUMEN_DEMO_DIR/stderr")"
    [[ -z "$expect" || "$out" == "$expect" ]] || fail "$* printed '$out', not '$expect'"
  }

  # The clock is registered: its clock file names the simulator's terminal.
  local clockfile port
  clockfile="$LUMEN_DEMO_WORKDIR/Banco/$(printf %02d "$LUMEN_DEMO_CLOCK").ini"
  port="$(tr -d '\r' <"$clockfile" | sed -n 's/^Porta=//p')"
  [[ -n "$port" && "$port" == "$LUMEN_DEMO_CLOCK_PORT" ]] || fail "clock file names '$port'"

  run 0 $'collected 45\nerased' parallel-collect --erase-after --confirm-erase
  run 12 "" parallel-collect
  run 0 "" serial-collect --port "$port" --clock "$LUMEN_DEMO_CLOCK" --erase-after --confirm-erase
  [[ "$out" == "collected 30"$'\n'"raw-copy "*$'\nerased' ]] || fail "serial-collect printed '$out'"
  run 12 "" serial-collect --port "$port" --clock "$LUMEN_DEMO_CLOCK"
  local lines=75
  if "$cli" help usb-collect >/dev/null 2>&1; then
    run 0 "" usb-collect
    [[ "$out" == "collected 60"* ]] || fail "usb-collect printed '$out'"
    lines=$((lines + 60))
  else
    echo "usb-collect is not a command of this build: the USB collection is not tried" >&2
  fi
  local written
  written="$(wc -l <"$LUMEN_DEMO_WORKDIR/Registros.txt")"
  ((written == lines)) || fail "the output file holds $written lines, not $lines"
}

if [[ "${1:-}" == --inside ]]; then
  inside
  exit 0
fi

source_dir="$1"
bin="$2"
scratch="$(mktemp -d)"
program=""
trap '[[ -z "$program" ]] || kill "$program" 2>/dev/null; rm -rf "$scratch"' EXIT
# The user's own folders: the demo must leave them untouched.
export HOME="$scratch/home" TMPDIR="$scratch"
unset XDG_CONFIG_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME"
export STATE="$scratch/state"
demo=(bash "$source_dir/scripts/demo.sh" --bin "$bin" --)

running() { [[ "$(ps -o stat= -p "$1" 2>/dev/null)" =~ ^[^Z] ]]; }
# The simulators named in $STATE end within a few seconds; the demo folder
# is removed unless the second argument is "keeps-folder".
expect_gone() {
  local folder pids
  folder="$(head -n 1 "$STATE")"
  pids="$(tail -n +2 "$STATE")"
  [[ -n "$pids" ]] || fail "$1: no simulators were started"
  for _ in $(seq 50); do
    local left=0
    for pid in $pids; do running "$pid" && left=1; done
    ((left)) || break
    sleep 0.1
  done
  for pid in $pids; do running "$pid" && fail "$1: simulator $pid still runs"; done
  [[ "${2:-}" == keeps-folder || ! -e "$folder" ]] || fail "$1: demo folder $folder is left"
  rm -f "$STATE"
}

# Collections through every simulator.
"${demo[@]}" bash "$0" --inside || fail "collections in the demo (status $?)"
expect_gone "after the program ended"
[[ -z "$(ls -A "$HOME")" ]] || fail "the demo wrote into HOME: $(ls -A "$HOME")"

# The program crashes.
status=0
"${demo[@]}" bash -c 'printf "%s\n" "$LUMEN_DEMO_DIR" $(cat "$LUMEN_DEMO_DIR/simulators.pid") >"$STATE"; kill -SEGV $$' \
  2>/dev/null || status=$?
((status == 128 + 11)) || fail "a crashed program gave status $status"
expect_gone "after the program crashed"

# Starts the demo in the background with a program that runs until stopped;
# sets $script (the demo script) and $program.
start_long_demo() {
  "${demo[@]}" bash -c 'printf "%s\n" "$LUMEN_DEMO_DIR" $(cat "$LUMEN_DEMO_DIR/simulators.pid") >"$STATE.new";
                        echo $$ >"$STATE.program"; mv "$STATE.new" "$STATE"; exec sleep 60' &
  script=$!
  for _ in $(seq 100); do [[ -s "$STATE" ]] && break; sleep 0.1; done
  [[ -s "$STATE" ]] || fail "the demo did not start"
  program="$(cat "$STATE.program")"
}

# The demo script is told to end (Ctrl+C, a logout): the program ends too.
start_long_demo
kill -TERM "$script"
status=0
wait "$script" || status=$?
((status == 128 + 15)) || fail "a terminated demo gave status $status"
! running "$program" || fail "the program still runs after the demo ended"
expect_gone "after the demo script was terminated"

# The demo script is killed outright: no clean-up runs, the simulators still end.
start_long_demo
kill -KILL "$script"
wait "$script" 2>/dev/null || true
kill "$program" 2>/dev/null || true
# Its folder stays (nothing was left to remove it); the simulators must not.
expect_gone "after the demo script was killed" keeps-folder
echo "demo start: every check passed"
