#!/usr/bin/env bash
# scripts/check-layers on small made-up trees: a tree that keeps the rules passes, each broken
# rule fails with the file, the line and the rule; and the project's own src/ passes.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
check="$root/scripts/check-layers"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/contrail-layers-XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT

failed=0
passed=0
verdict() {
  if [ "$1" = ok ]; then passed=$((passed + 1)); else
    failed=$((failed + 1))
    echo "FAIL: $2" >&2
  fi
}

# A tree that keeps every rule: each folder includes what it may, and two game folders include
# each other.
good_tree() {
  rm -rf "$tmp/src"
  local f
  for f in platform/engine/engine.h platform/services/audio.h platform/sdl/mixer.h \
    run/game.h contact/plane.h content/scenes.h app/app.h; do
    mkdir -p "$tmp/src/$(dirname "$f")"
    : >"$tmp/src/$f"
  done
  add platform/services/audio.h '#include "platform/engine/engine.h"'
  add platform/sdl/mixer.h '#include "platform/services/audio.h"' '#include "mixer.h"'
  add run/game.h '#include "contact/plane.h"' '#include "platform/sdl/mixer.h"'
  add contact/plane.h '#include "run/game.h"' '#include <vector>'
  add content/scenes.h '#include "run/game.h"' '#include "platform/engine/engine.h"'
  add app/app.h '#include "content/scenes.h"' '#include "run/game.h"' '#include "platform/sdl/mixer.h"'
  add app/main.cpp '#include "app/app.h"'
}
add() {
  local file=$tmp/src/$1
  shift
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$@" >>"$file"
}

# Runs the check on the made-up tree; expects it to pass, or to fail with every given text.
expect() {
  local name=$1 want=$2
  shift 2
  local out rc
  out=$("$check" "$tmp/src" 2>&1)
  rc=$?
  if [ "$want" = pass ]; then
    if [ $rc -eq 0 ]; then verdict ok; else verdict no "$name: should pass, got $rc: $out"; fi
    return
  fi
  if [ $rc -ne 1 ]; then
    verdict no "$name: should fail with 1, got $rc: $out"
    return
  fi
  local text
  for text in "$@"; do
    if [[ "$out" != *"$text"* ]]; then
      verdict no "$name: the message lacks '$text': $out"
      return
    fi
  done
  verdict ok
}

good_tree
expect "a tree that keeps the rules" pass

good_tree
add platform/engine/engine.h '// the engine' '#include "run/game.h"'
expect "platform includes a game folder" fail \
  'src/platform/engine/engine.h:2: #include "run/game.h"' "platform/ includes only platform/" \
  "platform/engine -> run points up"

good_tree
add platform/services/audio.h '#include "../../content/scenes.h"'
expect "a relative include out of platform" fail \
  'src/platform/services/audio.h:2: #include "../../content/scenes.h"' "platform/services -> content"

good_tree
add contact/plane.h '#include "content/scenes.h"'
expect "a game folder includes content" fail 'src/contact/plane.h:3:' \
  "game folders (run contact weapons progress ads) include only platform/ and each other"

good_tree
add content/scenes.h '#include "app/app.h"'
expect "content includes app" fail 'src/content/scenes.h:3:' "only src/app/ includes app/"

good_tree
add platform/services/audio.h '#include "platform/sdl/mixer.h"'
expect "a circle between platform folders" fail \
  "circle between folders (platform/sdl, platform/services)" \
  'platform/services -> platform/sdl: '"$tmp"'/src/platform/services/audio.h:2:' \
  'platform/sdl -> platform/services: '"$tmp"'/src/platform/sdl/mixer.h:1:'

good_tree
add platform/engine/engine.h '#include "platform/services/audio.h"'
add platform/services/audio.h '#include "platform/sdl/mixer.h"'
add platform/sdl/mixer.h '#include "platform/engine/engine.h"'
expect "a circle through three platform folders" fail \
  "circle between folders (platform/engine, platform/sdl, platform/services)"

good_tree
add tools/gen.cpp '#include "run/game.h"'
add run/game.h '#include "tools/gen.h"'
expect "a folder in no layer" fail "src/tools/gen.cpp: lies in no layer" \
  'src/run/game.h:3: #include "tools/gen.h": points outside the layers'

good_tree
add contact/plane.h '#include "content/scenes.h"'
add platform/ui/button.h '#include "app/app.h"'
expect "every broken include is named" fail 'src/contact/plane.h:3:' \
  'src/platform/ui/button.h:1:' "2 include rule(s) broken"

if out=$("$check" 2>&1); then verdict ok; else verdict no "the project's src/: $out"; fi

echo "check-layers: $passed passed, $failed failed"
[ $failed -eq 0 ]
