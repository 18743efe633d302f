// The stored edge-recording values over arbitrary settings contents: a "channels" entry whose values
// are any texts or bytes (a scrambled password or not, numbers or not) and "scheduledPlaybacks"
// ranges of any length. The input is cut at zero bytes into the entry's values, then the ranges.

#include "qonvifedgerecordingstore.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QList<QByteArray> parts = bytes.split('\0');
    const char* const keys[] = { "address", "login", "password", "playbackChannel", "httpPort", "rtspPort", "trace" };
    QVariantMap entry;
    int next = 0;
    for (const char* key : keys) {
        if (next >= parts.size())
            break;
        // Texts for some values, raw bytes for the password, as a settings file gives them back.
        const QByteArray& part = parts[next++];
        entry.insert(QLatin1String(key), qstrcmp(key, "password") == 0 ? QVariant(part) : QVariant(QString::fromUtf8(part)));
    }
    bool trace = false;
    const QOnvifEdgeRecordingChannel channel = QOnvifEdgeRecordingStore::decodeChannel(entry, &trace);
    if (QOnvifEdgeRecordingStore::isValid(channel)) {
        // What is written reads back the same.
        bool again = false;
        const QOnvifEdgeRecordingChannel back
            = QOnvifEdgeRecordingStore::decodeChannel(QOnvifEdgeRecordingStore::encodeChannel(channel, trace), &again);
        if (back.address != channel.address || back.login != channel.login || back.password != channel.password
            || back.playbackChannel != channel.playbackChannel || back.httpPort != channel.httpPort
            || back.rtspPort != channel.rtspPort || again != trace)
            __builtin_trap();
    }

    QVariantList stored;
    for (int i = next; i < parts.size(); ++i)
        stored << parts[i];
    stored << bytes;
    for (const QOnvifPlaybackOptions& options : QOnvifEdgeRecordingStore::decodeOptionsList(stored)) {
        const QByteArray written = QOnvifEdgeRecordingStore::encodeOptions(options);
        const QOnvifPlaybackOptions read = QOnvifEdgeRecordingStore::decodeOptions(written);
        if (written.size() != 20 || read.from != options.from || read.to != options.to
            || read.rateControl != options.rateControl || read.intraOnly != options.intraOnly
            || read.reversePlayback != options.reversePlayback || read.immediate != options.immediate)
            __builtin_trap();
    }
    return 0;
}
