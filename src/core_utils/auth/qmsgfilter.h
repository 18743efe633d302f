#pragma once

#include "ifmsg.h"

#include <QtCore/QString>

// Lets a notification about a channel or a device through only to users entitled to see it: with a
// channel type, users holding that channel's right; without one, administrators of the device (or
// holders of the device-wide right of the empty name). A named right, when set, must be held on the
// device as well. A filter made from an empty device or an invalid channel name lets nobody through.
class QMsgFilter : public QRefCounted<IfMsgFilter>
{
public:
    // Device, type and number from a channel name ("video..live..0..hux..2").
    QMsgFilter(const QString& channelId, const QString& right);
    // type: empty when the message concerns the device as a whole; number -1 for any channel.
    QMsgFilter(const QString& device, const QString& type, int number, const QString& right);

    bool queryInterface(const QGuid& iid, void** out) override;

    // The context is not used. On true *out holds message with one reference; false without an out.
    bool filter(IfUnknownObject* user, void* context, IfMsg* message, IfMsg** out) override;

    QString device() const { return m_device; }
    QString channelType() const { return m_channelType; }
    int channelNumber() const { return m_channelNumber; }
    QString right() const { return m_right; }

private:
    QString m_device;
    QString m_channelType;
    int m_channelNumber = -1;
    QString m_right;
    bool m_valid = false;
};
