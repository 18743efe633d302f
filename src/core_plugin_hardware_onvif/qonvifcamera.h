#pragma once

#include "hardware/qhardwaremessages.h"
#include "onvif/qonvifrecords.h"
#include "tasks/qcoretask.h"
#include "qonvifservice.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

#include <functional>

class IfApp;
class IfDeviceInfo;
class IfHardwareManager;
class IfSettings;
class IfTaskScheduler;
class QOnvifDeviceEvents;
class QOnvifDeviceIO;
class QOnvifMediaChannels;

// One configured ONVIF camera: keeps its data record ("cameraData", password scrambled), checks and
// sets its clock, reads its service addresses, capabilities, device information and protocols,
// publishes it as a hardware device with its state, and drives its media channels, device I/O and
// event subscription. Runs on the Qt network thread; nothing is locked.
class QOnvifCamera : public QOnvifService
{
    Q_OBJECT

public:
    enum Kind { Configuration = 0, TimeCheck = 1, SetTime = 2, Reboot = 3 };
    enum ServiceIndex { Device, DeviceIO, Media, Imaging, Ptz, Events, Analytics, Recording, Search, Replay };
    static constexpr qint64 RetryMsec = 60000;
    static constexpr qint64 RecheckMsec = 86400000;
    static constexpr int PublishDelayMsec = 1500;

    QOnvifCamera(const QString& hardwareId, IfApp* app, IfHardwareManager* manager, IfSettings* settings,
        IfTaskScheduler* queue, QObject* parent = nullptr);
    ~QOnvifCamera() override;

    void loadSettings();
    void setCameraData(const QOnvifCameraData& data);
    QOnvifCameraData cameraData() const { return m_cameraData; }
    // Whether the file took the camera's record.
    bool saveSettings();
    void connectDevice();
    void disconnectDevice();
    void reconnectDevice();
    void setDebugTrace(bool on);
    // The transfer time-out of the camera's requests and of its services'.
    void setTransferTimeout(int msec);
    // Asks the camera to take a new IPv4 address. Never waits: done (accepted) runs once, on the
    // camera's answer or after the time-out, and with false when the camera goes away first.
    void changeAddress(const QString& address, std::function<void(bool)> done);
    static constexpr int ChangeAddressTimeoutMsec = 60000;
    void setChangeAddressTimeout(int msec) { m_changeTimeout = msec; }
    // The delay of the scheduled reconnection, 0 for none.
    qint64 connectDelay() const { return m_connectDelay; }

    // The local clock, in UTC; tests replace it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // The camera's stored form of its record; the fuzz target reads arbitrary bytes with it.
    static QByteArray encodeCameraData(const QOnvifCameraData& data);
    static QOnvifCameraData decodeCameraData(const QByteArray& bytes);
    // The reply dispatch over a body as it arrived; the fuzz target feeds it directly.
    void handleBody(int kind, const QByteArray& body, bool failed);

    QStringList services() const { return m_services; }
    QHardwareDeviceData hardwareDevice() const { return m_hardwareDevice; }
    bool isConnected() const { return m_connected; }
    int pendingLists() const { return m_pendingLists; }
    // The delay the time check was last scheduled with, 0 for none.
    qint64 timeCheckDelay() const { return m_timeCheckDelay; }
    QOnvifMediaChannels* mediaChannels() const { return m_mediaChannels; }
    QOnvifDeviceIO* deviceIO() const { return m_deviceIO; }
    QOnvifDeviceEvents* deviceEvents() const { return m_deviceEvents; }
    IfDeviceInfo* deviceInfo() const { return m_deviceInfo.get(); }

public slots:
    void inputListChanged();
    void outputListChanged();
    void serialPortsChanged();
    void audioSourcesChanged();
    void videoSourcesChanged();
    void backChannelListChanged();
    void eventServiceError(const QString& message);
    void setHardwareDevice();

protected:
    void handleReply(int kind, const QVariant& extra, QOnvifMessageParser& parser, QNetworkReply* reply,
        bool failed, QStringList& errors) override;

private:
    void dispatch(int kind, QOnvifMessageParser& parser, bool failed);
    // One of the four configuration answers, read; false for any other body.
    bool dispatchConfiguration(QOnvifMessageParser& parser);
    QList<QOnvifService*> subServices() const;
    void sendRequest(const QString& url, const QString& operation, bool sign, int kind);
    void requestSystemDateAndTime();
    void scheduleTimeCheck(qint64 delay);
    void onSystemDateAndTime(QOnvifMessageParser& parser);
    void synchronizeTime(const QDateTime& cameraTime, const QString& timeZone, const QString& daylightSavings);
    void requestConfiguration();
    void onCapabilities(QOnvifMessageParser& parser);
    void onDeviceInformation(QOnvifMessageParser& parser);
    void onNetworkInterfaces(QOnvifMessageParser& parser);
    void onNetworkProtocols(QOnvifMessageParser& parser);
    QString serviceAddress(const QString& text) const;
    void setState(const QString& text, bool error);
    void listChanged(bool counts, const QString& type, const QStringList& names);
    void restartTimer() { m_hardwareTimer.start(); }
    void onAddressReply(QNetworkReply* reply, const QString& address);
    void finishAddressChange(bool accepted);
    void scheduleConnect(qint64 delay);

    IfApp* const m_app;
    IfHardwareManager* const m_manager;
    QIfPtr<IfSettings> m_settings;
    IfTaskScheduler* const m_queue;
    QIfPtr<IfDeviceInfo> m_deviceInfo;
    const QString m_hardwareId;
    QOnvifCameraData m_cameraData;
    QStringList m_services;
    QHardwareDeviceData m_hardwareDevice;
    QOnvifDeviceIO* m_deviceIO = nullptr;
    QOnvifDeviceEvents* m_deviceEvents = nullptr;
    QOnvifMediaChannels* m_mediaChannels = nullptr;
    QCoreTask m_timeCheckTask;
    QCoreTask m_connectTask;
    QUrl m_networkUrl;
    QString m_interfaceToken = QStringLiteral("eth0");
    bool m_connected = false;
    bool m_signedTimeCheck = false;
    int m_pendingLists = 0;
    // The configuration answers still to come, and how many of those that came could be read.
    int m_configurationWaiting = 0;
    int m_configurationRead = 0;
    qint64 m_timeCheckDelay = 0;
    QTimer m_hardwareTimer;
    std::function<QDateTime()> m_clock;
    QNetworkAccessManager* m_addressManager = nullptr;
    QTimer* m_addressTimer = nullptr;
    std::function<void(bool)> m_addressDone;
    int m_changeTimeout = ChangeAddressTimeoutMsec;
    qint64 m_connectDelay = 0;
};
