#pragma once

#include "onvif/qonvifrecords.h"
#include "hardware/qhardwaremessages.h"
#include "tasks/qcoretask.h"
#include "qonvifservice.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtNetwork/QHostAddress>

class IfAppLog;
class IfTaskScheduler;
class QUdpSocket;

// One WS-Discovery run at a time: multicasts a Probe for network video transmitters on every
// interface four times, collects the ProbeMatch answers until 600 ms after the last probe, then asks
// every camera found for its device information and ends on the last answer or after 10000 ms.
// Anyone on the network may answer a probe, so only http and https XAddrs are taken (they choose
// where the workstation posts) and a run records at most MaxCameras cameras. Lives on the Qt network
// thread; nothing is locked.
class QOnvifNetworkDiscovery : public QOnvifService
{
    Q_OBJECT

public:
    static constexpr int MaxCameras = 1024;
    static constexpr qint64 StopAfterLastProbeMsec = 600;
    static constexpr qint64 DeviceInformationTimeoutMsec = 10000;
    static constexpr quint16 DiscoveryPort = 3702;

    QOnvifNetworkDiscovery(IfAppLog* log, IfTaskScheduler* scheduler, QObject* parent = nullptr);
    ~QOnvifNetworkDiscovery() override;

    void startDiscovery();
    void cancelDiscovery();
    QList<QHardwareDeviceData> discoveredDevices() const;
    bool isDiscoveryRunning() const { return m_discoveryRunning; }
    const QHash<QString, QOnvifCameraData>& cameras() const { return m_cameras; }

    // Tests fix the first repeat delay (0: drawn from 50 to 250 ms) and send the probes to one
    // address and port instead of the multicast groups of the interfaces.
    void setFirstRepeatDelay(qint64 msec) { m_fixedRepeatDelay = msec; }
    void setProbeTarget(const QHostAddress& address, quint16 port);
    const QByteArray& probeMessage() const { return m_probeMessage; }
    int probesSent() const { return m_probesSent; }
    // The MessageID of this run's probe ("uuid:…"); a ProbeMatch counts only when it relates to
    // it. Every start draws a new one; the fuzz target and tests that feed datagrams set one.
    const QString& probeMessageId() const { return m_probeMessageId; }
    void setProbeMessageId(const QString& id) { m_probeMessageId = id; }

    // The handling of one received datagram; the fuzz target and tests feed it directly.
    void handleDatagram(const QByteArray& payload);
    // The camera name of a blank-separated scope list.
    static QString cameraName(const QString& scopes);
    static QByteArray buildProbeMessage(const QString& types, const QString& scopes, const QString& messageId);

public slots:
    void discoveryRepeat();
    void updDiscoveryStop();
    void networkTimeout();

protected:
    bool acceptsReplies() const override { return m_discoveryRunning; }
    void handleReply(int kind, const QVariant& extra, QOnvifMessageParser& parser, QNetworkReply* reply,
        bool failed, QStringList& errors) override;

private:
    void openSockets();
    void openSocket(const QHostAddress& address, bool ipv6);
    void closeSockets();
    void sendProbe();
    void readDatagrams(QUdpSocket* socket);
    void finishDiscovery();
    void info(const QString& text, const QString& category = QString()) const;

    IfAppLog* const m_log;
    QList<QUdpSocket*> m_udpSockets;
    QList<QUdpSocket*> m_udpSocketsIPv6;
    QByteArray m_probeMessage;
    QString m_probeMessageId;
    qint64 m_repeatDelay = 0;
    int m_repeatCount = 0;
    QHash<QString, QOnvifCameraData> m_cameras;
    QStringList m_order; // keys in the order found, so results list in that order
    bool m_discoveryRunning = false;
    int m_pendingReplies = 0;
    QCoreTask m_task;
    qint64 m_fixedRepeatDelay = 0;
    QHostAddress m_probeAddress;
    quint16 m_probePort = 0;
    int m_probesSent = 0;
};
