#!/bin/sh
# The player's motion searches and folder open next to ffmpeg and sqlite3 on the same files, in the
# same run, interleaved, medians of REPS repetitions (CPU seconds of each process: getrusage inside
# ours, /usr/bin/time for the anchors).
#   full search of 10 min of 1080p H.264  vs  ffmpeg -i same.mp4 -vf fps=4,scale=64:64,tblend=... -f null -
#                                             (and the same with -threads 1, as our search decodes)
#   fast search (stored motion levels)    vs  the same with -skip_frame nokey
#   open of 16 channels x 1 hour          vs  sqlite3 reading the folder's index tables
# The recordings are made here with ffmpeg (testsrc2, libx264, 25 fps, a key frame each second) and
# written through the storage by the bench program, in a temporary folder removed at the end.
# Usage: bench/motionsearch_bench.sh <build folder with bench/motionsearch_bench>
set -eu
build=${1:-build/rel}
bench="$(cd "$build" && pwd)/bench/motionsearch_bench"
reps=${REPS:-3}
minutes=${MINUTES:-10}
dir=$(mktemp -d "${TMPDIR:-/tmp}/motionsearch_bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"
x264="-c:v libx264 -preset veryfast -g 25 -keyint_min 25 -sc_threshold 0 -pix_fmt yuv420p"
ffmpeg -v error -f lavfi -i testsrc2=size=1920x1080:rate=25 -t $((minutes * 60)) $x264 -threads 6 same.mp4
# The open's folder: a one-minute SD clip recorded 60 times over on 16 cameras (the index rows and
# maps of 16 channel-hours; SD keeps it at about 2 GB).
ffmpeg -v error -f lavfi -i testsrc2=size=640x360:rate=25 -t 60 $x264 -b:v 250k -threads 6 sd.mp4
"$bench" record same.mp4 search 2>&1 | grep -v "^Cleanup\|Q_LOG"
"$bench" record sd.mp4 open16 60 16 2>&1 | grep -v "^Cleanup\|Q_LOG"
echo "== $(ls -la same.mp4 | awk '{print $5}') bytes, index rows of the 16-channel folder: $(sqlite3 open16/index.vdb 'SELECT COUNT(*) FROM files')"

cpu() { /usr/bin/time -f "%U %S" "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.3f", $1 + $2}'; }
field() { grep -o "$1 [0-9.]*" | awk '{print $2}'; }
median() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
uptime
filter="fps=4,scale=64:64,tblend=all_mode=difference"
full= ffull= ffull1= fast= ffast= open= sql=
for i in $(seq "$reps"); do
    out=$("$bench" search search full 2>/dev/null); full="$full $(echo "$out" | field cpu_s)"
    echo "   full #$i: $out"
    ffull="$ffull $(cpu ffmpeg -v error -i same.mp4 -vf $filter -f null -)"
    ffull1="$ffull1 $(cpu ffmpeg -v error -threads 1 -i same.mp4 -vf $filter -f null -)"
    out=$("$bench" search search fast 2>/dev/null); fast="$fast $(echo "$out" | field cpu_s)"
    echo "   fast #$i: $out"
    ffast="$ffast $(cpu ffmpeg -v error -skip_frame nokey -i same.mp4 -vf $filter -f null -)"
    out=$("$bench" open open16 2>/dev/null); open="$open $(echo "$out" | field open_s)"
    echo "   open #$i: $out"
    start=$(date +%s.%N)
    sqlite3 open16/index.vdb "SELECT * FROM files ORDER BY channel, time; SELECT * FROM paths;" >/dev/null
    end=$(date +%s.%N)
    sql="$sql $(echo "$end - $start" | bc -l)"
done
echo "== full search  ours cpu_s:$full  ffmpeg cpu_s:$ffull"
echo "   ffmpeg -threads 1 cpu_s:$ffull1"
echo "   medians: ours $(echo "$full" | median)  ffmpeg $(echo "$ffull" | median)  ffmpeg -threads 1 $(echo "$ffull1" | median)"
echo "== fast search  ours cpu_s:$fast  ffmpeg -skip_frame nokey cpu_s:$ffast"
echo "   medians: ours $(echo "$fast" | median)  ffmpeg $(echo "$ffast" | median)"
echo "== open 16 x 1 h  ours open_s:$open  sqlite3 wall_s:$sql"
echo "   medians: ours $(echo "$open" | median)  sqlite3 $(echo "$sql" | median)"
uptime
