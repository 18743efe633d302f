#!/bin/sh
# Plays the recordings of this backup: starts the archive player copied beside them, which opens the
# "data" folder next to its own folder read-only.
here=$(cd "$(dirname "$0")" && pwd)
player="$here/player/revuon"
if [ ! -x "$player" ]; then
    echo "No archive player in $here/player: this backup holds the recordings only." >&2
    exit 1
fi
exec "$player" -backup "$@"
