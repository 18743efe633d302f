#pragma once

#include "onvif/qonvifrecords.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QVariant>

// The stored forms of the edge-recording cameras ("channels" entries) and of the ranges still to be
// fetched ("scheduledPlaybacks" values): what is written, and what is read back from a settings file
// anyone could have edited.
class QOnvifEdgeRecordingStore
{
public:
    QOnvifEdgeRecordingStore() = delete;

    // Address, login and password set, a playback channel of 0 or more, both ports in 1..65535.
    static bool isValid(const QOnvifEdgeRecordingChannel& channel);

    // One "channels" entry: the password scrambled, the ports kept.
    static QVariantMap encodeChannel(const QOnvifEdgeRecordingChannel& channel, bool trace);
    // An entry read back: a password that does not unscramble is taken as plain text; an entry
    // without ports gets 80 and 554, one without a playback channel 0. trace may be null.
    static QOnvifEdgeRecordingChannel decodeChannel(const QVariantMap& entry, bool* trace);

    // The binary form of one range: from and to (8 bytes each), then the four flags (a byte each).
    static QByteArray encodeOptions(const QOnvifPlaybackOptions& options);
    // Shorter forms keep the defaults of every field they do not reach.
    static QOnvifPlaybackOptions decodeOptions(const QByteArray& bytes);
    static QList<QOnvifPlaybackOptions> decodeOptionsList(const QVariantList& stored);
    // The "scheduledPlaybacks" key of one playback channel's ranges: two channels may serve one
    // camera, so the camera address alone would make them share one list.
    static QString rangesKey(int playbackChannel);
};
