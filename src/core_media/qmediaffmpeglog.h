#pragma once

// FFmpeg's own log into the program log: FFmpeg's panic and fatal messages become Qt warnings (which
// the program's message handler logs) while the debug-log flag ("media.debugLog") is set; errors,
// warnings and everything less severe are dropped. The codec factory installs the callback with the
// flag when it is made and removes it when it goes.
class QMediaFfmpegLog
{
public:
    // Longer messages are dropped; one that fills the buffer exactly is cut to one less.
    static constexpr int BufferSize = 512;

    static void install(bool debugLog);
    static void remove();
    static bool debugLog();
};
