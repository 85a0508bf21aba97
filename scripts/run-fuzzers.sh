#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a set time, all at once, each on a private copy
# of its seed corpus. Fails when any target finds a crash, or an input that runs 10 s (a hang:
# without the limit libFuzzer waits 20 minutes on one); the input is kept in
# build-fuzz/findings/<target>/.
set -euo pipefail
build=$(realpath "${1:-build-fuzz}")
seconds=${FUZZ_SECONDS:-60}
root=$(cd "$(dirname "$0")/.." && pwd)

mkdir -p "$build/findings"
pids=()
names=()
for fuzzer in "$build"/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer" | sed 's/^fuzz_//')
  work="$build/findings/$name"
  rm -rf "$work" && mkdir -p "$work/corpus"
  [ -d "$root/fuzz/corpus/$name" ] && cp -r "$root/fuzz/corpus/$name/." "$work/corpus/"
  # A target's words (fuzz/dict/<name>.dict) let it reach past the first keyword sooner.
  dict=()
  [ -f "$root/fuzz/dict/$name.dict" ] && dict=(-dict="$root/fuzz/dict/$name.dict")
  # UndefinedBehaviorSanitizer only reports unless told to stop; a finding must fail the run.
  (cd "$work" && DUSKVEIL_ROOT="$PWD/device" UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" \
      -artifact_prefix="$PWD/" corpus > log.txt 2>&1) &
  pids+=($!)
  names+=("$name")
done

status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: ok ($(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/findings/${names[$i]}/log.txt" || grep -Eo '#[0-9]+' "$build/findings/${names[$i]}/log.txt" | tail -1) runs)"
  else
    echo "fuzz ${names[$i]}: FAILED, see $build/findings/${names[$i]}/log.txt"
    tail -n 30 "$build/findings/${names[$i]}/log.txt"
    status=1
  fi
done
exit $status
