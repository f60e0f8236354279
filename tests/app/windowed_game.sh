#!/usr/bin/env bash
# The program in its window for two seconds from launch: SDL's offscreen video driver, the
# accelerated renderer (on the software GL driver when there is no GPU) and the dummy audio
# device. It exits 0 without an error logged and writes the frame asked for; in the sanitizer
# build the same run must also end without a leak report.
#   windowed_game.sh PATH_TO_CONTRAIL
set -euo pipefail
game=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$game" --seconds 2 --data-dir "$scratch/data" \
  --screenshot "$scratch/frame.png" --at 1 >"$scratch/out" 2>"$scratch/err" || status=$?
fail() {
  echo "windowed_game: $1" >&2
  cat "$scratch/err" >&2
  exit 1
}
[ "$status" -eq 0 ] || fail "exit code $status"
if grep -q '^\[error\]' "$scratch/err"; then fail "an error was logged"; fi
[ -s "$scratch/frame.png" ] || fail "no frame was written"
echo "windowed_game: passed"
