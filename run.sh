#!/usr/bin/env bash
# Installs what is missing, builds a release and starts Hux (under Xvfb when there is no display).
# HUX_JOBS sets the build's job count (nproc when unset).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# The compiler and the unity batches of ./test.sh's tree, which CI builds: a source that compiles
# there compiles here (a missing include hidden by a batch in one tree would be hidden in both).
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DHUX_BUILD_TESTS=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_UNITY_BUILD=ON
cmake --build build/release -j "${HUX_JOBS:-$(nproc)}"
bin=build/release/src/hux/hux
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$bin" "$@"
fi
exec "$bin" "$@"
