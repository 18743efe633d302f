#include "qonvifedgerecordingstore.h"

#include "qbinio.h"
#include "auth/qpasswordscramble.h"
#include "qrecordcodec.h"
#include "texts/qportnumber.h"


bool QOnvifEdgeRecordingStore::isValid(const QOnvifEdgeRecordingChannel& c)
{
    return !c.address.isEmpty() && !c.login.isEmpty() && !c.password.isEmpty() && c.playbackChannel >= 0
        && QPortNumber::fits(c.httpPort) && QPortNumber::fits(c.rtspPort);
}

QVariantMap QOnvifEdgeRecordingStore::encodeChannel(const QOnvifEdgeRecordingChannel& channel, bool trace)
{
    QVariantMap entry;
    entry.insert(QStringLiteral("address"), channel.address);
    entry.insert(QStringLiteral("login"), channel.login);
    entry.insert(QStringLiteral("password"), scramblePassword(channel.password));
    entry.insert(QStringLiteral("playbackChannel"), channel.playbackChannel);
    entry.insert(QStringLiteral("httpPort"), channel.httpPort);
    entry.insert(QStringLiteral("rtspPort"), channel.rtspPort);
    entry.insert(QStringLiteral("trace"), trace);
    return entry;
}

QOnvifEdgeRecordingChannel QOnvifEdgeRecordingStore::decodeChannel(const QVariantMap& entry, bool* trace)
{
    QOnvifEdgeRecordingChannel channel;
    channel.address = entry.value(QStringLiteral("address")).toString();
    channel.login = entry.value(QStringLiteral("login")).toString();
    const QVariant password = entry.value(QStringLiteral("password"));
    const QString plain = unscramblePassword(password.toByteArray());
    channel.password = plain.isEmpty() ? password.toString() : plain;
    channel.playbackChannel = entry.value(QStringLiteral("playbackChannel"), 0).toInt();
    channel.httpPort = entry.value(QStringLiteral("httpPort"), 80).toInt();
    channel.rtspPort = entry.value(QStringLiteral("rtspPort"), 554).toInt();
    if (trace)
        *trace = entry.value(QStringLiteral("trace")).toBool();
    return channel;
}

QByteArray QOnvifEdgeRecordingStore::encodeOptions(const QOnvifPlaybackOptions& options)
{
    QBinIoWriter writer(QRecordCodec::recordBinSize(options));
    QRecordCodec::recordBinWrite(writer, options);
    return writer.bytes();
}

QOnvifPlaybackOptions QOnvifEdgeRecordingStore::decodeOptions(const QByteArray& bytes)
{
    QOnvifPlaybackOptions options;
    QBinIoReader reader(bytes);
    QRecordCodec::recordBinRead(reader, options); // a short form stops early and leaves the rest at their defaults
    return options;
}

QList<QOnvifPlaybackOptions> QOnvifEdgeRecordingStore::decodeOptionsList(const QVariantList& stored)
{
    QList<QOnvifPlaybackOptions> list;
    for (const QVariant& value : stored)
        list << decodeOptions(value.toByteArray());
    return list;
}

QString QOnvifEdgeRecordingStore::rangesKey(int playbackChannel)
{
    return QStringLiteral("playbackChannel.%1").arg(playbackChannel);
}
