#!/bin/sh
# Builds libvek and runs one of its jobs.
#
#   ./build.sh demo [demo options]   build, then render the demo scene to PNG
#   ./build.sh test                  build, then run the whole test suite
#   ./build.sh bench                 build, then run the benchmarks
#
# Environment: BUILD_DIR (default build), CMAKE_ARGS (extra configure
# arguments, e.g. -DVEK_SANITIZE=ON).  Missing build tools and libraries are
# installed with apt-get when running as root on a Debian-like machine.
set -eu
caller_dir=$(pwd)
cd "$(dirname "$0")"
repo_dir=$(pwd)
job=${1:-}
[ $# -gt 0 ] && shift
build_dir=${BUILD_DIR:-build}

need_packages() {
  missing=""
  for p in cmake g++ make pkg-config libgtest-dev libbenchmark-dev libpng-dev libexpat1-dev; do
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
  *)
    sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
