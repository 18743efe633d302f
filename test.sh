#!/usr/bin/env bash
# Builds with sanitizers and runs every test: ./test.sh (clang, ASan+UBSan, then the fuzz targets of
# the same tree) or ./test.sh --tsan (gcc, TSan). HUX_JOBS sets the build's and ctest's job count.
# The benchmark programs are compiled too (not linked, not run), so that none is left behind by a change.
set -euo pipefail
cd "$(dirname "$0")"
top="$PWD"
echo "phase: deps"
scripts/install-deps.sh

# One tree serves the tests and the fuzzers: every library is compiled once with libFuzzer's coverage
# (fuzzer-no-link), and only the fuzz programs link libFuzzer. float-cast-overflow is not in gcc's
# "undefined" and is named for clarity.
mode=test
sanitize="address,undefined,float-cast-overflow,fuzzer-no-link"
compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fuzzers=ON
# Batches of files compiled as one (cmake/unity-skip.txt lists the files that must stay alone): the
# Qt headers are parsed once a batch, which takes about a third off the tree's compile time.
unity=ON
# Line tables and function names are what the sanitizers' stack traces read; the full debug info
# of a Debug build was some two fifths of every program, to be written and linked.
debuginfo=-gline-tables-only
# Debug sections compressed in the linked files (the sanitizers' symbolizer reads them so): the
# tree's 17 GB became 15.5.
linkflags="-Wl,--compress-debug-sections=zlib"
# The programs are linked at a fixed address: a position-independent program carries a relocation
# for every pointer of the coverage and sanitizer tables, a quarter of each program's size.
exelinkflags="$linkflags -no-pie"
if [[ "${1:-}" == "--tsan" ]]; then
    mode=tsan
    sanitize=thread
    # The TSan runs keep gcc, whose wrappers of Qt's locks (tests/hux_base/tsanqtsync.cpp) they were made on.
    compilers=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++)
    fuzzers=OFF
    unity=OFF
    # The full debug information made each test program some 200 MB; compressed, the tree keeps to
    # about 13 GB.
    debuginfo=-g
    # gcc's TSan runtime is made for position-independent programs.
    exelinkflags="$linkflags"
fi

export CCACHE_BASEDIR="$top"
# Debug builds would otherwise hash the build folder, so that no other clone shares a cached object.
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
jobs="${HUX_JOBS:-$(nproc)}"

echo "phase: build"
# A fresh tree takes about 12 GB (either mode) and the tests up to 2.5 GB more at once; a disk that
# fills mid-build shows only as crashed linkers and failed code generators, so say it plainly first.
need_gb=16
avail_kb=$(df -Pk . | awk 'NR == 2 { print $4 }')
if [[ ! -d "build/$mode" ]] && (( avail_kb < need_gb * 1024 * 1024 )); then
    echo "warning: $((avail_kb / 1024 / 1024)) GB free here; a fresh build/$mode and its tests need about $need_gb GB" >&2
fi
cmake -S . -B "build/$mode" -G Ninja "${compilers[@]}" \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" \
    -DCMAKE_CXX_FLAGS_DEBUG="$debuginfo" -DCMAKE_C_FLAGS_DEBUG="$debuginfo" \
    -DHUX_SANITIZE="$sanitize" -DHUX_BUILD_TESTS=ON -DHUX_BUILD_FUZZERS="$fuzzers" -DHUX_BUILD_BENCH=ON -DHUX_BENCH_COMPILE_ONLY=ON \
    -DCMAKE_UNITY_BUILD="$unity" \
    -DCMAKE_EXE_LINKER_FLAGS="$exelinkflags" -DCMAKE_SHARED_LINKER_FLAGS="$linkflags"
cmake --build "build/$mode" -j "$jobs"

# Every temporary file of the run (test servers' sockets and logs, certificates, settings) goes in
# one folder that goes with the run: a test process that ends early leaves nothing in /tmp.
test_tmp=$(mktemp -d /tmp/hux-tests.XXXXXX)
trap 'rm -rf "$test_tmp"' EXIT
export TMPDIR="$test_tmp"
export QT_QPA_PLATFORM=offscreen
# Mesa's software rasterizer would start a thread a core in every program that draws with OpenGL
# (the roads' programs, the GL tests): four fifths of a road's CPU time, none of its speed, with the
# tests running side by side. The scene is drawn on the thread that asks for it.
export LP_NUM_THREADS=0
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# ignore_noninstrumented_modules: what uninstrumented libraries do through the interceptors is not
# reported (see scripts/tsan.supp); the negative control in tests/tsan_control checks that a
# QThread's race is still reported with these options.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$top/scripts/tsan.supp"
echo "phase: ctest"
ctest_log="build/$mode/ctest.log"
results="build/$mode/gtest-results"
rm -rf "$results"
set +e
(cd "build/$mode" && ctest --output-on-failure -j "$jobs") 2>&1 | tee "$ctest_log"
status=${PIPESTATUS[0]}
set -e
# A disk that fills mid-run fails tests of every kind at once; say what was left.
if [[ $status -ne 0 ]]; then
    echo "disk after the tests: $(df -Pk . | awk 'NR == 2 { printf "%.1f GB free", $4 / 1024 / 1024 }')"
fi
total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$ctest_log" | tail -n 1)
failed=$(sed -n 's/.* \([0-9]*\) tests failed out of .*/\1/p' "$ctest_log" | tail -n 1)
total=${total:-0}
failed=${failed:-0}
# A test program's entry is one of its suites (cmake/HuxModule.cmake): the count is of cases, read
# from the results file each suite writes. A suite that failed without a failed case in its file
# (a sanitizer's report at the exit, a crash before the file) counts as one failure.
# (gtest's suite names have no dot; its cases' names, the roads' entries, have one.)
suites=$(grep -E 'Test +#[0-9]+: [^ .]+ ' "$ctest_log" | grep -vc 'Not Run' || true)
read -r cases_passed cases_failed < <(find "$results" -name '*.xml' -exec sed -n \
    's/.*<testsuite name="[^"]*" tests="\([0-9]*\)" failures="\([0-9]*\)" disabled="\([0-9]*\)" skipped="\([0-9]*\)" errors="\([0-9]*\)".*/\1 \2 \3 \4 \5/p' \
    {} + 2>/dev/null | awk '{ p += $1 - $2 - $3 - $4 - $5; f += $2 + $5 } END { print p + 0, f + 0 }')
failed_entries=$(sed -n '/The following tests FAILED:/,/^Errors while running CTest/ s/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' "$ctest_log")
failed_others=0
for name in $failed_entries; do
    if [[ $name == *.* ]]; then
        failed_others=$((failed_others + 1))
        continue
    fi
    files=$(find "$results" -name "${name//\//_}.xml" 2>/dev/null)
    if [[ -z $files ]] || ! grep -qs 'failures="[1-9]\|errors="[1-9]' $files; then
        cases_failed=$((cases_failed + 1))
    fi
done
passed=$((total - suites - failed_others + cases_passed))
failed=$((failed_others + cases_failed))
[[ $status -eq 0 || $failed -gt 0 ]] || failed=1
fuzz_passed=0
fuzz_failed=0

# Parsers of outside input are fuzzed for a bounded time (clang's libFuzzer), with the programs the
# build above made.
fuzz_out="build/$mode/fuzz"
if [[ $fuzzers == ON && $status -eq 0 ]] && ls "$fuzz_out"/*_fuzz >/dev/null 2>&1; then
    echo "phase: fuzz"
    seconds="${FUZZ_SECONDS:-15}"
    pids=()
    # One target per core at a time: a fuzzer's corpus and sanitizer memory grow to several hundred
    # MiB within its run, so starting them all at once could exhaust the machine's memory.
    reap() {
        local entry=${pids[0]}
        pids=("${pids[@]:1}")
        local pid=${entry%%:*} name=${entry#*:}
        if wait "$pid"; then
            echo "fuzz $name: ok ($(grep -c . "$fuzz_out/$name.log") log lines)"
            fuzz_passed=$((fuzz_passed + 1))
        else
            echo "fuzz $name: FAILED"
            fuzz_failed=$((fuzz_failed + 1))
            tail -n 40 "$fuzz_out/$name.log"
            status=1
        fi
    }
    # A unit slower than a minute fails at once: libFuzzer's own limit of twenty minutes per unit
    # would spend a third of CI's budget on one slow input before reporting it.
    for bin in "$fuzz_out"/*_fuzz; do
        name=$(basename "$bin")
        corpus="$fuzz_out/corpus/$name"
        mkdir -p "$corpus"
        seeds="fuzz/corpus/${name%_fuzz}"
        [[ -d "$seeds" ]] || seeds=""
        "$bin" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 "$corpus" $seeds >"$fuzz_out/$name.log" 2>&1 &
        pids+=("$!:$name")
        if (( ${#pids[@]} >= jobs )); then reap; fi
    done
    while (( ${#pids[@]} > 0 )); do reap; done
fi
echo "tests: $((passed + fuzz_passed)) passed, $((failed + fuzz_failed)) failed"
exit $status
