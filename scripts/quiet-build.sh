#!/usr/bin/env bash
# Configures (when needed) and builds the given targets with the whole output in one log file;
# on a terminal a single line shows how far the build is, and a failure shows the log's end.
#   scripts/quiet-build.sh BUILD_DIR LOG "CONFIGURE COMMAND" TARGET...
set -uo pipefail
build=$1 log=$2 configure=$3
shift 3
mkdir -p "$build"
: >"$log"

run() {
  if [ ! -f "$build/build.ninja" ]; then
    eval "$configure" || return
  fi
  cmake --build "$build" --target "$@"
}

if [ -t 1 ] && [ "${TERM:-dumb}" != dumb ]; then
  width=$(tput cols 2>/dev/null || echo 80)
  run "$@" >>"$log" 2>&1 &
  builder=$!
  trap 'kill "$builder" 2>/dev/null' INT TERM
  while kill -0 "$builder" 2>/dev/null; do
    # The newest "[N/M] what" line of ninja's, cut to the terminal's width.
    step=$(tail -c 2048 "$log" | grep -a '^\[[0-9]*/[0-9]*\]' | tail -n 1)
    printf '\r\033[K%s' "$(printf 'building %s' "${step:-(configuring)}" | cut -c "1-$((width - 1))")"
    sleep 0.2
  done
  wait "$builder"
  status=$?
  printf '\r\033[K'
else
  run "$@" >>"$log" 2>&1
  status=$?
fi
if [ "$status" -ne 0 ]; then
  tail -n 30 "$log" >&2
  echo "the build failed; its whole output is in $log" >&2
fi
exit "$status"
