#!/usr/bin/env bash
# Runs the layer check over this folder's tree, whose one planted back include it must report and fail on.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
out="$("$1" "$2" --root "$here" --baseline "$here/none.txt" 2>&1)"
status=$?
echo "$out"
[ "$status" -eq 1 ] || { echo "expected exit status 1, got $status"; exit 1; }
grep -qx 'NEW  game/data/Planted.h:2: includes game/app/Top.h (game/app stands above game/data)' <<<"$out" ||
  { echo "the planted include is not named"; exit 1; }
! grep -q 'Kept.h' <<<"$out" || { echo "an include of the same folder was reported"; exit 1; }
