#!/usr/bin/env bash
# Sets up, builds and runs orvix.
#   ./orvix.sh start   install what is missing, build the emulator, start it in the current directory
#   ./orvix.sh test    install what is missing, build, run the whole test suite
#   ./orvix.sh bench   install what is missing, build optimised, run the benchmarks
set -euo pipefail
# The emulator's start directory (its orvix.cfg and, by default, its ROMs) is
# the one the user runs this from.
user_dir=$PWD
cd "$(dirname "$0")"
top=$PWD
jobs=$(nproc 2>/dev/null || echo 4)

packages=(build-essential cmake ninja-build pkg-config g++ clang libclang-rt-14-dev
          libgtest-dev libgmock-dev libbenchmark-dev liballegro4-dev zlib1g-dev z80asm
          libasound2-dev libx11-dev
          xvfb xdotool imagemagick x11-apps)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "orvix: installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure() {  # dir, extra cmake args...; builds the target $only names, else everything
  local dir=$1; shift
  cmake -S "$top" -B "$top/build/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$top/build/$dir" -j "$jobs" ${only:+--target "$only"}
}

build_release() {
  configure release -DCMAKE_BUILD_TYPE=Release -DORVIX_SLOW_TESTS=ON -DORVIX_BENCH=ON
}
# The emulator alone, in the same tree: none of the tests.
build_program() { only=orvix build_release; }
build_asan() {
  configure asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DORVIX_SANITIZE=ON
}

# libFuzzer targets in their own tree: clang, the machine instrumented for
# coverage, no tests and no front end.
build_fuzz() {
  configure fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DORVIX_FUZZ=ON -DORVIX_TESTS=OFF -DORVIX_FRONTEND=OFF
}
# Runs every fuzz target side by side for a bounded time from its seeds. A
# crash, a leak or a hang fails the run; the input that did it is kept in
# build/fuzz/run/<target>/crashes/. The seeds in the repository are only read.
run_fuzz() {
  local seconds=60 src="$top/tests/fuzz" status=0 exe name work i
  local pids=() names=()
  for exe in "$top"/build/fuzz/tests/fuzz/fuzz_*; do
    [ -x "$exe" ] || continue
    name=$(basename "$exe")
    work="$top/build/fuzz/run/$name"
    rm -rf "$work" && mkdir -p "$work/corpus" "$work/crashes"
    local seeds=() flags=()
    [ -d "$src/corpus/$name" ] && seeds=("corpus/$name")
    [ -f "$src/$name.flags" ] && read -r -a flags <"$src/$name.flags"
    (cd "$src" && exec "$exe" "$work/corpus" "${seeds[@]}" "${flags[@]}" -max_total_time=$seconds \
       -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$work/crashes/" -print_final_stats=1 \
       >"$work/log" 2>&1) &
    pids+=($!) names+=("$name")
  done
  for i in "${!pids[@]}"; do
    work="$top/build/fuzz/run/${names[$i]}"
    if wait "${pids[$i]}"; then
      echo "orvix: ${names[$i]}: $(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log") executions, no failure"
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "orvix: ${names[$i]} failed (input kept in $work/crashes/):" >&2
      tail -n 60 "$work/log" >&2
      status=1
    fi
  done
  return $status
}

# The run's tally, printed as its last line: every CTest case and every fuzz
# target counts once.
passed=0 failed=0
run_ctest() {  # dir, ctest args...
  local dir=$1 log rc=0 line total bad; shift
  log=$(mktemp)
  (cd "$dir" && ctest "$@") 2>&1 | tee "$log" || rc=1   # pipefail: ctest's status
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  rm -f "$log"
  if [ -n "$line" ]; then
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
    passed=$((passed + total - bad)) failed=$((failed + bad))
  fi
  # A run that failed without a summary (a crash of ctest itself) still counts.
  [ $rc -eq 0 ] || [ -n "$line" -a "${bad:-0}" != 0 ] || failed=$((failed + 1))
  return $rc
}

xvfb_pid=""
start_xvfb() {
  local n
  for n in $(seq 90 130); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && { export DISPLAY=":$n"; return 0; }
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
  done
  echo "orvix: could not start Xvfb" >&2
  return 1
}
stop_xvfb() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }

case "${1:-}" in
  start)
    install_missing
    build_program
    cd "$user_dir" && exec "$top/build/release/frontend/orvix"
    ;;
  test)
    install_missing
    build_release
    build_asan
    start_xvfb
    trap stop_xvfb EXIT
    status=0
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    if [ -f "$top/build/release/CTestTestfile.cmake" ]; then
      run_ctest "$top/build/release" -L slow -j "$jobs" --output-on-failure --timeout 1500 || status=1
    fi
    run_ctest "$top/build/asan" -LE slow -j "$jobs" --output-on-failure --timeout 600 || status=1
    build_fuzz
    run_fuzz || status=1
    echo "orvix: $passed passed, $failed failed"
    exit $status
    ;;
  bench)
    install_missing
    build_release
    status=0
    for b in "$top"/build/release/bench/bench_*; do
      [ -x "$b" ] || continue
      echo "== $(basename "$b")"; "$b" || status=1
    done
    exit $status
    ;;
  *)
    sed -n '2,5p' "$0" | sed 's/^# //'
    exit 2
    ;;
esac
