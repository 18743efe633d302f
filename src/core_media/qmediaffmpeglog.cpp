#include "qmediaffmpeglog.h"

#include <QtCore/QtGlobal>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
}

namespace {
std::atomic<bool> g_debugLog { false };

void logCallback(void*, int level, const char* format, va_list args)
{
    if (!g_debugLog.load(std::memory_order_relaxed) || level >= AV_LOG_ERROR || !format)
        return;
    char text[QMediaFfmpegLog::BufferSize];
    const int length = std::vsnprintf(text, sizeof(text), format, args);
    if (length <= 0 || length > int(sizeof(text)))
        return;
    size_t size = std::strlen(text);
    if (size > 0 && text[size - 1] == '\n')
        text[--size] = '\0';
    // As text, never as a format: the message may hold '%'.
    qWarning("%s", text);
}
} // namespace

void QMediaFfmpegLog::install(bool debugLog)
{
    g_debugLog.store(debugLog);
    av_log_set_callback(&logCallback);
}

void QMediaFfmpegLog::remove()
{
    g_debugLog.store(false);
    av_log_set_callback(&av_log_default_callback);
}

bool QMediaFfmpegLog::debugLog() { return g_debugLog.load(); }
