#pragma once

#include "interfaces/currentiteminterface.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QTimer>

#include <memory>

class HuxInterface;
class IfDeviceInfo;
class QCoreCallback;

// The item the operator selected last. A video channel chosen (a tile, a camera in a tree) makes
// its device current too, so that the views that follow the current device follow the tile. A
// connection state change forgets the video channel and then the device; the back and alarm
// channels stay.
//
// The device the operator chose last is kept in the connection's settings ("CurrentItem") and made
// current again after the connection comes up, once that device's objects are ready: a device
// mirrored from a peer once the registry reported its document loaded (made current before, it
// left the views that fill at the change half filled), any other device when it is online. A
// recorder may never send a document: a mirror online for documentWaitMs without one comes back
// then, as it is. Nothing comes back when another device (or none) was chosen first.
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
    // The device registry's reports are followed from here on, on the application's GUI scheduler.
    QCurrentItem(HuxInterface* app, QObject* connectionManager, QObject* parent = nullptr);
    ~QCurrentItem() override;

    void setDevice(const QString& name) override;
    QString device() const override { return m_device; }
    QString videoChannel() const override { return m_videoChannel; }
    QString backChannel() const override { return m_backChannel; }
    QString alarmChannel() const override { return m_alarmChannel; }

    // The device a channel name belongs to (a sub-device's top parent); empty for a name that is
    // not a channel.
    static QString deviceOfChannel(const QString& name);

    // How long a stored mirror, online, waits for its document before it comes back without it.
    static constexpr int DefaultDocumentWaitMs = 10000;
    // The single-shot wait, running while a stored mirror is online without its document.
    QTimer* documentWaitTimer() { return &m_documentWait; }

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
    void changeDevice(const QString& name, bool chosen);
    void storeDevice(const QString& name);
    QString storedDevice() const;
    void onDevicesChanged(IfDeviceInfo* device, int flags);
    bool isReady(const QString& device) const;
    // Makes the stored device current when nothing else is and its objects are ready.
    void restoreDevice();
    // The stored device online and enabled (its document aside).
    bool isOnline(const QString& device) const;
    void documentWaitEnded();

    HuxInterface* m_app = nullptr;
    QString m_device;
    QString m_videoChannel;
    QString m_backChannel;
    QString m_alarmChannel;
    bool m_connected = false;
    QString m_pendingDevice;
    // The devices whose document was loaded since they last came online.
    QSet<QString> m_loaded;
    QTimer m_documentWait;
    std::unique_ptr<QCoreCallback> m_devicesCallback;
};
