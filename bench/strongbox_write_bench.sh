#!/bin/sh
# Recording through the storage next to fio and dd, in the same run and on the same disk (the
# build folder's), then reading a recording back next to dd and fio on the same files.
# Usage: bench/strongbox_write_bench.sh <build folder with bench/strongbox_write_bench>
set -eu
build=${1:-build/bench}
dir="$(cd "$build" && pwd)/sbwrite_bench"
mkdir -p "$dir"
echo "== ours (64 streams into a growing and a preallocated location, ${SB_BENCH_MB:-1024} MiB per iteration;"
echo "   256 paced streams; reading 16 streams back)"
SB_BENCH_DIR="$dir" "$build/bench/strongbox_write_bench" --benchmark_format=console 2>&1 |
    grep -E "^BM_|bytes_per|refused|p50|cpu_s"
mb=${SB_BENCH_MB:-1024}
echo "== fio --rw=write --bs=1M --direct=1 (${mb} MiB)"
fio --name=seqwrite --filename="$dir/fio.dat" --rw=write --bs=1M --direct=1 --size=${mb}M --ioengine=psync \
    --output-format=normal | grep -E "WRITE:|bw="
rm -f "$dir/fio.dat"
echo "== dd if=/dev/zero bs=1M count=${mb} oflag=direct"
dd if=/dev/zero of="$dir/dd.dat" bs=1M count="$mb" oflag=direct 2>&1 | tail -1
rm -f "$dir/dd.dat"
# The recording the reading benches read: its media files, read whole by dd (buffered, from the
# page cache as ours with warm:1 reads, and direct, next to ours with warm:0) and at random by fio.
rp="$dir/sbwrite/rp0"
bytes=$(cat "$rp"/*.vsd | wc -c)
for flag in "" "iflag=direct"; do
    start=$(date +%s.%N)
    for f in "$rp"/*.vsd; do dd if="$f" of=/dev/null bs=1M $flag 2>/dev/null; done
    end=$(date +%s.%N)
    echo "== dd of=/dev/null bs=1M $flag over the recording: $(echo "$bytes / 1048576 / ($end - $start)" | bc -l | cut -c1-7) MiB/s"
done
files=$(ls "$rp"/*.vsd | tr '\n' ':' | sed 's/:$//')
echo "== fio --rw=randread --bs=4k --direct=1 on the same files (1000 reads)"
fio --name=randread --filename="$files" --rw=randread --bs=4k --direct=1 --ioengine=psync --number_ios=1000 \
    --percentile_list=50:99 --output-format=normal | grep -E "clat percentiles|50th"
rm -rf "$dir"
