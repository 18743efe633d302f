#!/bin/sh
# Recording and playback through the storage adapters next to the library's interfaces called
# directly and dd, in the same run and on the same disk (the build folder's).
# Usage: bench/kolsarchive_bench.sh <build folder with bench/kolsarchive_bench>
set -eu
build=${1:-build/bench}
[ $# -gt 0 ] && shift
dir="$(cd "$build" && pwd)/kolsarchive_bench"
mkdir -p "$dir"
echo "== adapters and direct calls (16 channels, ${KOLS_BENCH_MB:-1024} MiB per iteration)"
KOLS_BENCH_DIR="$dir" "$build/bench/kolsarchive_bench" --benchmark_format=console "$@" 2>&1 | grep -E "^BM_|cpu_s"
echo "== dd if=/dev/zero of=F bs=1M count=2048 oflag=direct"
dd if=/dev/zero of="$dir/F" bs=1M count=2048 oflag=direct 2>&1 | tail -1
rm -f "$dir/F"
rm -rf "$dir"
