#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, ASan+UBSan) in build/fuzz, runs each
# over its seeds in fuzz/seeds/<Name>/, then fuzzes each for a fixed time.
#
#   tools/fuzz.sh           # the short run of ./test.sh: about three minutes in all
#   tools/fuzz.sh 3600      # the long run: an hour for each target
#
# Two targets run at a time (MARLUNE_FUZZ_JOBS). Inputs found along the way stay in
# build/fuzz/corpus/<Name>/; a crashing input is written to build/fuzz/artifacts/<Name>/
# and the target's log to build/fuzz/logs/<Name>.log. Exits non-zero when any target
# fails on a seed or finds a fault.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh

build=${MARLUNE_FUZZ_BUILD:-build/fuzz}
jobs=${MARLUNE_FUZZ_JOBS:-2}
budget=180 # seconds for all targets together in the short run

mapfile -t names < <(for f in fuzz/*Fuzz.cpp; do b=${f##*/}; echo "${b%Fuzz.cpp}"; done | sort)
if [ ${#names[@]} -eq 0 ]; then
  echo "fuzz: no targets in fuzz/"
  exit 0
fi

if [ $# -ge 1 ]; then
  seconds=$1
else
  # Leave a little of the budget for the seed runs and start-up.
  seconds=$(( (budget - 30) * jobs / ${#names[@]} ))
  [ "$seconds" -lt 10 ] && seconds=10
fi
case $seconds in '' | *[!0-9]*) echo "usage: tools/fuzz.sh [SECONDS_PER_TARGET]" >&2; exit 2 ;; esac

echo "fuzz: building ${#names[@]} targets in $build"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMARLUNE_FUZZ=ON -DMARLUNE_TESTS=OFF -DMARLUNE_BENCH=OFF -DMARLUNE_SANITIZE=OFF >/dev/null
cmake --build "$build" --target marlune_fuzz_all -j "${MARLUNE_BUILD_JOBS:-$(nproc)}" >"$build/fuzz-build.log" 2>&1 || {
  cat "$build/fuzz-build.log"
  echo "fuzz: the build failed"
  exit 1
}

logs=$build/logs
mkdir -p "$logs"
common=(-rss_limit_mb=2048 -timeout=25)

# One target: its seeds one by one, then fuzzing. The last line of the log says how it ended.
run_target() {
  local name=$1 bin=$build/bin/fuzz_$1 seeds=fuzz/seeds/$1 log=$logs/$1.log
  local corpus=$build/corpus/$1 artifacts=$build/artifacts/$1/
  mkdir -p "$corpus" "$artifacts"
  : >"$log"
  if [ ! -x "$bin" ]; then
    echo "END missing" >>"$log"
    return
  fi
  local files=()
  [ -d "$seeds" ] && mapfile -t files < <(find "$seeds" -type f | sort)
  if [ ${#files[@]} -gt 0 ]; then
    if ! "$bin" "${common[@]}" "${files[@]}" >>"$log" 2>&1; then
      echo "END seed" >>"$log"
      return
    fi
  fi
  local dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  if "$bin" "${common[@]}" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts" \
    "${dirs[@]}" >>"$log" 2>&1; then
    echo "END clean" >>"$log"
  else
    echo "END fault" >>"$log"
  fi
}

echo "fuzz: ${#names[@]} targets, ${seconds} s each, $jobs at a time"
start=$(date +%s)
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  run_target "$name" &
done
wait

faults=0
for name in "${names[@]}"; do
  log=$logs/$name.log
  # A log may lack any of these (a target that stopped on a seed has no figures).
  end=$(tail -n 1 "$log" | sed -n 's/^END //p' || true)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1 || true)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1 || true)
  cov=$( (grep -o 'cov: [0-9]*' "$log" || true) | tail -n 1 | cut -d' ' -f2)
  seedcount=$(find "fuzz/seeds/$name" -type f 2>/dev/null | wc -l)
  case $end in
    clean) printf 'fuzz: %-14s clean  %9s runs %7s/s  cov %-5s seeds %s\n' "$name" "${runs:-?}" "${speed:-?}" "${cov:-?}" "$seedcount" ;;
    seed) faults=$((faults + 1)); echo "fuzz: $name FAULT on a seed input, see $log" ;;
    fault)
      faults=$((faults + 1))
      artifact=$( (grep -o "Test unit written to [^ ]*" "$log" || true) | tail -n 1 | sed 's/Test unit written to //')
      echo "fuzz: $name FAULT found, input ${artifact:-?}, see $log" ;;
    *) faults=$((faults + 1)); echo "fuzz: $name did not run (${end:-no result}), see $log" ;;
  esac
done

elapsed=$(( $(date +%s) - start ))
if [ "$faults" -gt 0 ]; then
  echo "fuzz: $faults of ${#names[@]} targets found a fault (${elapsed} s)"
  exit 1
fi
echo "fuzz: all ${#names[@]} targets clean (${seconds} s each, ${elapsed} s in all)"
