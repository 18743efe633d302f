#!/usr/bin/env bash
# Times .ci/run as CI runs it: on a fresh clone of this checkout's HEAD, limited to 8 cores, first
# with an empty compiler cache (cold), then on a second fresh clone of the same commit with that cache
# filled and one source file changed (warm). Prints each phase's minutes as test.sh marks them
# ("phase: NAME"). --warm-only --cache DIR times the warm run alone on a copy of a filled cache.
#   scripts/ci-time.sh [--cold-only | --warm-only --cache DIR] [--cores 0-7]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cores=0-7
runs=(cold warm)
cache=""
while [[ $# -gt 0 ]]; do
    case "$1" in
        --cold-only) runs=(cold) ;;
        --warm-only) runs=(warm) ;;
        --cache) cache="$2"; shift ;;
        --cores) cores="$2"; shift ;;
        *) echo "usage: $0 [--cold-only | --warm-only --cache DIR] [--cores LIST]" >&2; exit 2 ;;
    esac
    shift
done

if [[ ${runs[0]} == warm && ! -d "$cache" ]]; then
    echo "$0: --warm-only needs --cache with a filled ccache folder" >&2
    exit 2
fi
# Both runs time the same commit, whatever the checkout does meanwhile.
rev=$(git -C "$top" rev-parse HEAD)
work=$(mktemp -d /tmp/hux-ci-time.XXXXXX)
echo "ci-time: ${rev:0:8}, cores $cores, in $work"
export CCACHE_DIR="$work/ccache"
[[ -n "$cache" ]] && cp -a "$cache" "$CCACHE_DIR"

# Seconds since the epoch before each line, so that phases can be measured after the run.
stamp() { perl -MTime::HiRes=time -ne 'BEGIN { $| = 1 } printf "%.1f %s", time, $_'; }

report() {
    local log=$1 name=$2
    echo "== $name"
    perl -ne '
        if (/^(\S+) phase: (\S+)/) { push @p, [$2, $1] }
        $first //= (split)[0]; $last = (split)[0];
        END {
            push @p, ["end", $last];
            printf "%-8s %6.1f min\n", $p[$_][0], ($p[$_ + 1][1] - $p[$_][1]) / 60 for 0 .. $#p - 1;
            printf "%-8s %6.1f min\n", "total", ($last - $first) / 60;
        }' "$log"
    grep -E "^[0-9.]+ (tests: |[0-9]+% tests passed)" "$log" | cut -d' ' -f2- || true
}

for run in "${runs[@]}"; do
    clone="$work/$run"
    git clone -q "$top" "$clone"
    git -C "$clone" checkout -q "$rev"
    if [[ $run == warm ]]; then
        # One changed source file: a cache hit everywhere else.
        echo "// warm run" >> "$clone/src/core_utils/files/qbuildinfo.cpp"
    fi
    log="$work/$run.log"
    echo "ci-time: $run run, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
    set +e
    (cd "$clone" && env -u HUX_JOBS CI=true taskset -c "$cores" bash .ci/run < /dev/null 2>&1) | stamp > "$log"
    status=${PIPESTATUS[0]}
    set -e
    echo "ci-time: $run run exited $status, load after: $(cut -d' ' -f1-3 /proc/loadavg)"
    report "$log" "$run"
    # The clone's build folder is large; its cache stays for the warm run.
    rm -rf "$clone"
done
