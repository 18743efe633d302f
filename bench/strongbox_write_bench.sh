#!/bin/sh
# Recording through the storage next to fio and dd, in the same run and on the same disk (the
# build folder's). Usage: bench/strongbox_write_bench.sh <build folder with bench/strongbox_write_bench>
set -eu
build=${1:-build/bench}
dir="$(cd "$build" && pwd)/sbwrite_bench"
mkdir -p "$dir"
echo "== ours (64 streams into a growing location, ${SB_BENCH_MB:-1024} MiB per iteration)"
SB_BENCH_DIR="$dir" "$build/bench/strongbox_write_bench" --benchmark_format=console 2>&1 | grep -E "^BM_|bytes_per"
mb=${SB_BENCH_MB:-1024}
echo "== fio --rw=write --bs=1M --direct=1 (${mb} MiB)"
fio --name=seqwrite --filename="$dir/fio.dat" --rw=write --bs=1M --direct=1 --size=${mb}M --ioengine=psync \
    --output-format=normal | grep -E "WRITE:|bw="
rm -f "$dir/fio.dat"
echo "== dd if=/dev/zero bs=1M count=${mb} oflag=direct"
dd if=/dev/zero of="$dir/dd.dat" bs=1M count="$mb" oflag=direct 2>&1 | tail -1
rm -f "$dir/dd.dat"
rm -rf "$dir"
