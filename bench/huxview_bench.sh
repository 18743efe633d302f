#!/bin/sh
# The real program's video views next to ffplay, both at once on X servers of their own
# (bench/huxview_bench.cpp: one camera in the main view, the same view with the camera's server
# stopped, four RTSP cameras and a recording server's four cameras in a 2x2 layout), then the 16-tile
# display bench (bench/videodisplay_bench.cpp), each row measured SECONDS; prints the tables.
# HUX_BEFORE names a program built before a change, measured first in the same run. HUX_ROWS names
# the rows (default abdc; e is the recorder's sixteen cameras in a 4x4, f the same on the cameras'
# second streams): with it the 16-tile display bench is not run.
# HUX_LOAD=N runs N busy processes at nice 0 beside both sides for each row's measured seconds (from
# 3 s before them); HUX_STREAM names the server's mounts (default bench1080; bars1080, bench2160,
# bars2160), HUX_SCREEN the X servers' size (default 1920x1080), HUX_HOLD=S holds our video thread S
# seconds after each row (memory after it).
#   [HUX_BEFORE=program] [HUX_ROWS=rows] [HUX_LOAD=N] [HUX_STREAM=m[,m]] [HUX_SCREEN=WxH] [HUX_HOLD=S]
#       bench/huxview_bench.sh [SECONDS, default 30]
# Builds build/release (the program as shipped: release, without the tests) and build/bench (release,
# with the tests' kit and the benches), then runs both benches with llvmpipe at its default thread
# count.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-30}
jobs=${JOBS:-$(nproc)}
# The compiler and unity batches run.sh builds the program with.
compilers="-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_UNITY_BUILD=ON"
[ -f build/release/build.ninja ] || cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DHUX_BUILD_TESTS=OFF $compilers >/dev/null
[ -f build/bench/build.ninja ] || cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DHUX_BUILD_TESTS=ON \
    -DHUX_BUILD_BENCH=ON $compilers >/dev/null
cmake --build build/release -j "$jobs" --target hux >/dev/null
cmake --build build/bench -j "$jobs" --target huxview_bench huxview_pictures ffplay_pictures videodisplay_bench >/dev/null
unset LP_NUM_THREADS
echo "== $(date -u '+%F %H:%M') UTC, load $(cut -d' ' -f1-3 /proc/loadavg)"
programs="ours=$PWD/build/release/src/hux/hux"
[ -z "${HUX_BEFORE:-}" ] || programs="before=$HUX_BEFORE,after=$PWD/build/release/src/hux/hux"
build/bench/bench/huxview_bench "$programs" "$seconds" "${HUX_ROWS:-abdc}" ${HUX_LOAD:+load=$HUX_LOAD} \
    ${HUX_STREAM:+stream=$HUX_STREAM} ${HUX_SCREEN:+screen=$HUX_SCREEN} ${HUX_HOLD:+hold=$HUX_HOLD} 2>/dev/null \
    | grep -v -e '^Cleanup' -e 'Q_LOG'
[ -z "${HUX_ROWS:-}" ] || exit 0
echo
echo "== the 16-tile display bench, load $(cut -d' ' -f1-3 /proc/loadavg)"
xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench/videodisplay_bench "$seconds" 2>/dev/null \
    | grep -v -e '^Cleanup' -e 'Q_LOG'
