#pragma once

#include "hardware/qhardwaremessages.h"
#include "ifunknown.h"
#include "qhardwarevideochannelhelper.h"
#include "qrtspsessionoptions.h"
#include "rtspcamera/qrtspcameramessages.h"

#include <memory>

class IfApp;
class IfHardwareManager;
class IfNetworkRtsp;
class IfNetworkRtspSessionConnectionNotify;
class IfCmdBase;
class QCoreCallback;
class IfSettings;
class IfTaskScheduler;

// The cameras' group keeps their passwords: its file (made when missing) is made the owner's alone.
// The settings rewrite the file on every sync, so this follows each one.
void restrictRtspSettingsFile(IfApp* app);

// Whether a camera address from a command may be kept (see rtspAddressProblem); a refused one is
// logged with its reason as a warning of `source`, never with its text, which may hold a password,
// and completes cmd with status 5 and that line, for the sender.
bool rtspAddressAccepted(IfApp* app, const QString& address, const QString& source, IfCmdBase* cmd);

// One generic RTSP camera: its configuration in its subgroup of "rtspHardwareManager", its device
// record with the hardware manager, one video and one audio channel, and up to three RTSP sessions
// of "NetworkRtsp" that deliver its streams into those channels. Runs on the device manager's queue.
// Its device state with the hardware manager is the last connection failure of its sessions, until
// they play again; a camera that got no video channel runs no session and its state says so.
class QRtspCamera
{
public:
    QRtspCamera(const QString& hardwareId, IfApp* app, IfTaskScheduler* queue, IfHardwareManager* manager,
        IfSettings* settings);
    ~QRtspCamera();
    QRtspCamera(const QRtspCamera&) = delete;
    QRtspCamera& operator=(const QRtspCamera&) = delete;

    void loadSettings();
    // Whether the file took the configuration: one it cannot take is undone, the camera going on
    // with the one the file keeps.
    bool setConfig(const QRtspCameraConfig& config);
    bool saveSettings();
    void connectChannels();
    void disconnectChannels();

    QString hardwareId() const { return m_hardwareId; }
    const QRtspCameraConfig& config() const { return m_config; }
    // The open sessions of stream 1 to 3; -1 for none.
    int sessionId(int stream) const { return stream >= 0 && stream < 3 ? m_sessions[stream] : -1; }
    QHardwareVideoChannelHelper* videoChannel() { return &m_videoChannel; }
    QHardwareAudioChannelHelper* audioChannel() { return &m_audioChannel; }

    // The table of session properties a configuration asks for.
    static QHash<QString, QString> sessionProperties(const QRtspCameraConfig& config);
    // Why the streams' ports cannot be used ("The stream 1 port 70000 is not a number from 1 to
    // 65535"): the first stream's, and those of the other streams that have a path; empty when all fit.
    static QString portsRefusal(const QRtspCameraConfig& config);

    void getConfig(int, IfRtspGetConfig* cmd);
    void setConfig(int, IfRtspSetConfig* cmd);
    void getHardwareDevice(int, IfHardwareGetDevice* cmd);

private:
    void buildDevice();
    void restartSessions();
    void closeSessions();
    void onSessionConnection(IfNetworkRtspSessionConnectionNotify* notify);
    void clearConnectionState();
    int mediaSelection() const;
    QRtspSessionOptions options(const QRtspStreamConfig& stream) const;
    void registerVideoHandlers();
    void registerAudioHandlers();

    IfApp* const m_app;
    const QString m_hardwareId;
    QRtspCameraConfig m_config;
    IfHardwareManager* const m_manager;
    QHardwareDeviceData m_hardwareDevice;
    QHardwareVideoChannelHelper m_videoChannel;
    QHardwareAudioChannelHelper m_audioChannel;
    QIfPtr<IfSettings> m_settings;
    IfNetworkRtsp* m_rtspManager = nullptr;
    int m_sessions[3] = { -1, -1, -1 };
    // The last failure of each session; empty once it plays.
    QString m_sessionErrors[3];
    std::unique_ptr<QCoreCallback> m_callback;
    // Why the camera got no video channel at its last connect (none free); empty otherwise.
    QString m_noChannel;
};
