#!/usr/bin/env bash
# Builds and starts LumenCerto. Without a display it starts under xvfb-run
# (a virtual screen), so the program runs instead of failing to connect.
#   run.sh --demo [--keep]   the program against the simulators (scripts/demo.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [[ "${1:-}" == --demo ]]; then
  shift
  exec bash scripts/demo.sh "$@"
fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: starting under xvfb-run (virtual screen)." >&2
  exec xvfb-run -a -s "-screen 0 1024x768x24" ./build/bin/lumencerto "$@"
fi
exec ./build/bin/lumencerto "$@"
