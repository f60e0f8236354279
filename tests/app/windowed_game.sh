#!/usr/bin/env bash
# The program in its window for two seconds from launch: SDL's offscreen video driver, the
# accelerated renderer (on the software GL driver when there is no GPU) and the dummy audio
# device. It exits 0 without an error logged and writes the frame asked for; in the sanitizer
# build the same run must also end without a leak report. On the ALSA sound library, whether or
# not there is a card, the terminal has the game's own lines only; and with no display at all
# the program says how to play without one and exits 1 rather than play unseen.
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

# These two runs are about the terminal and the exit code; the first one checked for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa "$game" --seconds 1 --data-dir "$scratch/data" \
  >"$scratch/out" 2>"$scratch/err" || fail "exit code $? on ALSA"
if grep -v '^\[\(warning\|error\)\] ' "$scratch/err" | grep -q .; then
  fail "lines not of the game's own reached the terminal"
fi

status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$game" --seconds 2 \
  --data-dir "$scratch/data" >"$scratch/out" 2>"$scratch/err" || status=$?
[ "$status" -eq 1 ] || fail "exit code $status with no display"
grep -q -- '--headless' "$scratch/err" || fail "no word of --headless with no display"
grep -q 'xvfb-run' "$scratch/err" || fail "no word of xvfb-run with no display"
echo "windowed_game: passed"
