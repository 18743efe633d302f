#pragma once

#include "interfaces/currentiteminterface.h"

#include <QtCore/QObject>

class HuxInterface;

// The item the operator selected last. A video channel chosen (a tile, a camera in a tree) makes
// its device current too, so that the views that follow the current device follow the tile. A
// connection state change forgets the video channel and then the device; the back and alarm
// channels stay.
class QCurrentItem : public QObject, public CurrentItemInterface
{
    Q_OBJECT
    Q_INTERFACES(CurrentItemInterface)
    Q_PROPERTY(QString device READ device WRITE setDevice NOTIFY deviceChanged)
    Q_PROPERTY(QString videoChannel READ videoChannel WRITE setVideoChannel NOTIFY videoChannelChanged)
    Q_PROPERTY(QString backChannel READ backChannel WRITE setBackChannel NOTIFY backChannelChanged)
    Q_PROPERTY(QString alarmChannel READ alarmChannel WRITE setAlarmChannel NOTIFY alarmChannelChanged)

public:
    // connectionManager: the object whose "connectionStateChanged(bool)" clears the item (may be null).
    QCurrentItem(HuxInterface* app, QObject* connectionManager, QObject* parent = nullptr);

    void setDevice(const QString& name) override;
    QString device() const override { return m_device; }
    QString videoChannel() const override { return m_videoChannel; }
    QString backChannel() const override { return m_backChannel; }
    QString alarmChannel() const override { return m_alarmChannel; }

    // The device a channel name belongs to (a sub-device's top parent); empty for a name that is
    // not a channel.
    static QString deviceOfChannel(const QString& name);

public slots:
    void setVideoChannel(const QString& name) override;
    void setBackChannel(const QString& name) override;
    void setAlarmChannel(const QString& name) override;
    void onConnectionStateChanged(bool connected);

signals:
    void deviceChanged();
    void videoChannelChanged();
    void backChannelChanged();
    void alarmChannelChanged();

private:
    HuxInterface* m_app = nullptr;
    QString m_device;
    QString m_videoChannel;
    QString m_backChannel;
    QString m_alarmChannel;
};
