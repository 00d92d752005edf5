#!/bin/sh
# Builds libvek and runs one of its jobs.
#
#   ./build.sh demo [demo options]   build, then render the demo scene to PNG
#   ./build.sh test                  build, then run the whole test suite
#   ./build.sh bench                 build, then run the benchmarks
#   ./build.sh fuzz [SECONDS]        build the fuzz targets with clang, run each
#                                    for SECONDS (default 60), in parallel
#
# Environment: BUILD_DIR (default build; build-fuzz for fuzz), CMAKE_ARGS
# (extra configure arguments, e.g. -DVEK_SANITIZE=ON).  For fuzz also
# FUZZ_OUT (findings, logs and grown corpora; default /tmp/libvek-fuzz),
# FUZZ_JOBS (targets run at once, default 7).  Missing build tools and
# libraries are installed with apt-get when running as root on a Debian-like
# machine.
set -eu
caller_dir=$(pwd)
cd "$(dirname "$0")"
repo_dir=$(pwd)
job=${1:-}
[ $# -gt 0 ] && shift
build_dir=${BUILD_DIR:-build}

need_packages() {
  missing=""
  for p in cmake g++ make pkg-config libgtest-dev libbenchmark-dev libpng-dev libexpat1-dev ${extra_packages:-}; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "installing:$missing"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
  else
    echo "missing packages:$missing (install them, e.g. with apt-get)" >&2
    exit 1
  fi
}

configure_and_build() {
  command -v dpkg >/dev/null 2>&1 && need_packages
  # shellcheck disable=SC2086
  cmake -S . -B "$build_dir" ${CMAKE_ARGS:-} >/dev/null
  cmake --build "$build_dir" -j "$(nproc 2>/dev/null || echo 2)" "$@"
}

# The fuzz targets: clang with its runtime libraries (libFuzzer, the
# sanitizers), the one matching the installed clang's major version.
need_fuzz_packages() {
  command -v dpkg >/dev/null 2>&1 || return 0
  extra_packages=clang need_packages
  major=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
  extra_packages="clang libclang-rt-$major-dev" need_packages
}

# Runs every built fuzz target for $1 seconds, at most FUZZ_JOBS at a time;
# fails when any of them reports a finding.
run_fuzz_targets() {
  seconds=$1
  out=${FUZZ_OUT:-/tmp/libvek-fuzz}
  jobs=${FUZZ_JOBS:-7}
  mkdir -p "$out"
  pids=""
  names=""
  running=0
  failed=0
  for t in "$build_dir"/fuzz/fuzz_*; do
    [ -x "$t" ] || continue
    name=$(basename "$t")
    # New inputs go to the first corpus folder, outside the tree; the seeds
    # of fuzz/corpus are read only.
    mkdir -p "$out/corpus/$name" "fuzz/corpus/$name"
    "$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -close_fd_mask=1 \
      -artifact_prefix="$out/$name-" "$out/corpus/$name" "fuzz/corpus/$name" >"$out/$name.log" 2>&1 &
    pids="$pids $!"
    names="$names $name"
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
      wait_fuzz_targets || failed=1
      running=0
    fi
  done
  wait_fuzz_targets || failed=1
  if [ "$failed" != 0 ]; then
    echo "fuzzing found problems; inputs and logs in $out" >&2
    return 1
  fi
  echo "fuzzing: no findings in ${seconds}s per target (logs in $out)"
}

wait_fuzz_targets() {
  ok=0
  set -- $names
  for pid in $pids; do
    if wait "$pid"; then
      echo "fuzz: $1 ok"
    else
      echo "fuzz: $1 FOUND A PROBLEM:" >&2
      grep -E 'ERROR|check failed|SUMMARY|Test unit written|==[0-9]+==' "$out/$1.log" | head -n 20 >&2
      ok=1
    fi
    shift
  done
  pids=""
  names=""
  return $ok
}

case "$job" in
  demo)
    configure_and_build --target vek_demo
    # Relative output paths are the caller's, not the repository's.
    case "$build_dir" in /*) demo="$build_dir/tools/vek_demo" ;; *) demo="$repo_dir/$build_dir/tools/vek_demo" ;; esac
    cd "$caller_dir"
    "$demo" "$@"
    ;;
  test)
    configure_and_build
    ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc 2>/dev/null || echo 2)"
    ;;
  bench)
    configure_and_build
    for b in "$build_dir"/bench/bench_*; do
      [ -x "$b" ] && "$b" "$@"
    done
    ;;
  fuzz)
    seconds=${1:-60}
    build_dir=${BUILD_DIR:-build-fuzz}
    need_fuzz_packages
    command -v dpkg >/dev/null 2>&1 && need_packages
    # shellcheck disable=SC2086
    # Tools stay configured: fuzz targets may link libraries built there.
    CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DVEK_BUILD_FUZZ=ON -DVEK_BUILD_TESTS=OFF -DVEK_BUILD_BENCH=OFF \
      -DVEK_BUILD_EXAMPLES=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-} >/dev/null
    cmake --build "$build_dir" -j "$(nproc 2>/dev/null || echo 2)"
    run_fuzz_targets "$seconds"
    ;;
  *)
    sed -n '2,/^set -eu/{/^#/p}' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
