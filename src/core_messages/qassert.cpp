#include "qassert.h"

#include <QtCore/QtGlobal>

#include <atomic>

namespace {
void defaultSink(const char* text, const char*, int)
{
    qWarning("%s", text);
}
std::atomic<QAssertSink> g_sink{&defaultSink};
} // namespace

QAssertSink qSetAssertSink(QAssertSink sink)
{
    return g_sink.exchange(sink ? sink : &defaultSink);
}

bool qAssertL(bool cond, const char* text, const char* file, int line)
{
    if (!cond)
        g_sink.load()(text, file, line);
    return cond;
}
