#pragma once

#include "ifcmdsocket.h"
#include "kols/qkolsrecords.h"
#include "callbacks/qcorecallback.h"
#include "tasks/qcoretask.h"
#include "texts/qrepeatedline.h"
#include "devices/qdeviceclient.h"
#include "qkolsconnectionutils.h"
#include "qkolslogin.h"
#include "qkolsptzpanoramacreatorobserver.h"
#include "qkolstiming.h"

#include <QtCore/QSize>
#include <QtCore/QString>

#include <array>
#include <memory>

class IfApp;
class IfCmd;
class IfCmdBase;
class IfDeviceInfo;
class IfMsg;
class IfMsgBase;
class IfNetworkSocketFactory;
class IfObjectProxy;
class IfPlugin;
class IfSettings;
class IfTaskScheduler;
class IfUnknownObject;
class QAudioChannelObserver;
class QKolsArchive;
class QInputServiceObserver;
class QKolsVideoDirectStream;
class QNetPeerUser;
class QObjectProxyObserver;
class QOutputServiceObserver;
class QVideoChannelObserver1;

class IfKolsGetCameraInfo;
class IfKolsSetCameraInfo;
class IfKolsCreatePtzPanoramaMsg;
class IfKolsStopCreatingPtzPanoramaMsg;
class IfKolsGetPtzPanoramaCmd;
class IfPtzCmd;
class IfPtzMoveCmd;
class IfPtzMoveZoomCmd;
class IfPtzAbsoluteMoveCmd;
class IfPtzCenterOnPosCmd;
class IfPtzZoomCmd;
class IfPtzAbsoluteZoomCmd;
class IfPtzFocusCmd;
class IfPtzIrisCmd;
class IfPtzPresetRecallCmd;
class IfPtzPresetSaveCmd;
class IfPtzAutopanCmd;
class IfSetOutput;
class IfUserPresenceMsg;

// The workstation's live link to one recording server: two command sockets (the main one at the
// server's port, the event one at port + 1, both to the relay host for a relay address), each logged
// in with the recorder login; the server's device of type "kols" with its cameras, audio inputs,
// inputs and outputs as channel objects kept current from the server's records; the handlers of
// those objects (PTZ, camera settings, panoramas, outputs, stream activation); pass-through of every
// other camera command and of the server's other objects (through the device client and the
// server's schema); user presence both ways. It reconnects by itself and never stops trying while
// it exists. Everything runs on the network thread's scheduler; no locks.
//
// What the server sends carries a user without rights (the link's); commands the server sends get
// status 9. Commands of the handlers need the sender's right on the channel, except those
// for administrators.
class QKolsConnection : public IfCmdSocketObserver, public QDeviceClientObserver, public IfPtzPanoramaDome
{
public:
    static constexpr int Channels = 32;
    enum SocketId : quint32 { MainSocket = 0, EventSocket = 1 };

    // The device, the scheduler, the factory and the settings group outlive the connection; the
    // device and the group get a reference of their own.
    QKolsConnection(IfDeviceInfo* device, IfApp* app, const QKolsServerAddress& server,
        IfTaskScheduler* scheduler, IfNetworkSocketFactory* factory, IfSettings* serverSettings,
        const QKolsTiming& timing = QKolsTiming());
    ~QKolsConnection() override;
    QKolsConnection(const QKolsConnection&) = delete;
    QKolsConnection& operator=(const QKolsConnection&) = delete;

    // "Connected" when both sockets are; else the main state, " / " and the event state.
    QString statusText() const;
    QString stateText() const { return m_stateText; }
    QString eventStateText() const { return m_eventStateText; }
    QString lastError() const { return m_lastError; }
    QString serverName() const { return m_serverName; }
    // The entry as the manager gave it (compared on a configuration change).
    const QKolsServerAddress& configuredServer() const { return m_configured; }
    // The entry in use: login and password of the workstation where the entry has none.
    const QKolsServerAddress& server() const { return m_server; }
    QString deviceId() const;
    IfDeviceInfo* device() const { return m_device; }
    QDeviceClient* deviceClient() const { return m_deviceClient.get(); }
    int protocolVersion() const { return m_protocolVersion; }
    int subprotocol() const { return m_subprotocol; }
    quint32 streamMask() const { return m_streamMask; }
    quint32 audioMask() const { return m_audioMask; }
    const QKolsCameraInfo& cameraInfo(int channel) const { return m_channels[size_t(channel & 31)].info; }
    // The object name under which the server knows camera n's video object.
    QString serverVideoName(int channel) const { return m_channels[size_t(channel & 31)].name; }
    QKolsVideoDirectStream* directStream(int channel, int stream) const;
    IfPtzPanoramaCreatorObserver* panoramaCreator(int channel) const;
    // The server's remote archive set, made at the first successful login.
    QKolsArchive* archive() const { return m_archive.get(); }
    // How often the mirrored channel types were declared (once per new protocol version).
    int channelTypeDeclarations() const { return m_channelTypeDeclarations; }
    bool hasMainSocket() const { return bool(m_mainSocket); }
    bool hasEventSocket() const { return bool(m_eventSocket); }
    bool hasDeviceSettings() const { return m_deviceSettings != nullptr; }
    // How often the main socket's last error came in a row (0 once it connected again).
    int repeatedMainErrors() const { return m_mainErrors.count(); }

    // Moves camera channel's dome to an absolute position (command 24), for the panorama capture.
    void panoramaMove(int channel, double x, double y) override;

    // IfCmdSocketObserver
    void commandReceived(quint32 socketId, const QString& objectName, IfCmd* cmd) override;
    void dataReceived(quint32 socketId, quint32 kind, const char* data, quint32 size) override;
    void messageReceived(quint32 socketId, const QString& objectName, IfMsg* msg) override;
    void stateChanged(quint32 socketId, int state) override;

    // QDeviceClientObserver
    void forwardMsg(QDeviceClient* client, const QString& name, IfMsg* message) override;
    void forwardCmd(QDeviceClient* client, const QString& name, IfCmdBase* command) override;

    // Handlers of the channel objects; the int is the channel number.
    void getCameraInfo(int channel, IfKolsGetCameraInfo* cmd);
    void setCameraInfo(int channel, IfKolsSetCameraInfo* cmd);
    void execPtzCmd(int channel, IfPtzCmd* cmd);
    void ptzMove(int channel, IfPtzMoveCmd* cmd);
    void ptzMoveZoom(int channel, IfPtzMoveZoomCmd* cmd);
    void ptzAbsoluteMove(int channel, IfPtzAbsoluteMoveCmd* cmd);
    void ptzCenterOnPos(int channel, IfPtzCenterOnPosCmd* cmd);
    void ptzZoom(int channel, IfPtzZoomCmd* cmd);
    void ptzAbsoluteZoom(int channel, IfPtzAbsoluteZoomCmd* cmd);
    void ptzFocus(int channel, IfPtzFocusCmd* cmd);
    void ptzIris(int channel, IfPtzIrisCmd* cmd);
    void ptzPresetRecall(int channel, IfPtzPresetRecallCmd* cmd);
    void ptzPresetSave(int channel, IfPtzPresetSaveCmd* cmd);
    void ptzAutopan(int channel, IfPtzAutopanCmd* cmd);
    void createPtzPanorama(int channel, IfKolsCreatePtzPanoramaMsg* msg);
    void stopCreatingPtzPanorama(int channel, IfKolsStopCreatingPtzPanoramaMsg* msg);
    void getPtzPanorama(int channel, IfKolsGetPtzPanoramaCmd* cmd);
    void unknownVideoChannelMsg(int channel, IfMsgBase* msg);
    void unknownVideoChannelCmd(int channel, IfCmdBase* cmd);
    void setOutput(int output, IfSetOutput* cmd);
    void streamActivation(int channel, IfUnknownObject* sender, int stream);
    void streamSizeChanged(int channel, IfUnknownObject* sender, int stream);
    void audioActivation(int channel, IfUnknownObject* sender, int argument);

private:
    struct Channel
    {
        QKolsCameraInfo info;
        QString name;
        std::unique_ptr<QVideoChannelObserver1> video;
        std::array<std::unique_ptr<QKolsVideoDirectStream>, 2> streams;
        std::unique_ptr<QKolsPtzPanoramaCreatorObserver> panorama;
    };

    template <class Cmd> void sendDome(int channel, Cmd* cmd, bool log);
    // The name the server is shown by when it gives none of its own: its name in the server list,
    // else its address (two recorders behind one address were shown as that address alike).
    QString listedName() const;
    void connectMain();
    // Why the server's port cannot be connected to (both sockets), empty when it can.
    QString portRefusal() const;
    void connectEvent();
    void closeSocket(QIfPtr<IfCmdSocket>& socket);
    bool createSocket(quint32 id, QIfPtr<IfCmdSocket>& socket);
    void mainStateChanged(int state);
    void eventStateChanged(int state);
    void watchdog();
    void connectKolsObserver();
    void dropDeviceSettings();
    void publish(const QString& text);
    void log(const QString& text);
    void sendMain(quint32 kind, const QByteArray& record);
    void sendEvent(quint32 kind, const QByteArray& record);
    bool eventConnected() const;
    void mainLoginResult(const char* data, quint32 size);
    void eventLoginResult(const char* data, quint32 size);
    void takeProtocol(qint32 version, qint32 subprotocol);
    void applyCameras(quint32 cameraMask, quint32 archiveMask);
    void applyAudio(quint32 mask);
    void applyInputs(quint32 mask);
    void applyOutputs(quint32 mask);
    void loadCameraSettings(int channel);
    void applyCameraSettings(int channel);
    void mainRecord(quint32 kind, const char* data, quint32 size);
    void eventRecord(quint32 kind, const char* data, quint32 size);
    void cameraStatus(const char* data, quint32 size);
    void ioStates(const char* data, quint32 size);
    void cameraFrame(const char* data, quint32 size);
    void event(const char* data, quint32 size);
    void audio(const char* data, quint32 size);
    void channelStates(const char* data, quint32 size);
    // The PTZ commands a list may hold: their numbers reach the recorder in 16 bits.
    static constexpr int MaxPtzCommands = 0x10000;
    void ptzList(const char* data, quint32 size);
    void serverPresence(const char* data, quint32 size);
    void userPresence(IfUserPresenceMsg* msg);
    void postAutopan(int channel, bool on);
    void postOnVideo(int channel, IfMsg* msg, const QString& right);
    bool ptzBlocked(int channel) const;
    QString videoObject(int channel) const;
    QString channelObject(const QString& type, int channel) const;
    QSize largestSize(int channel) const;
    void makePanoramaCreator(int channel);
    void initState(const QString& object);

    IfApp* const m_app;
    IfTaskScheduler* const m_scheduler;
    IfNetworkSocketFactory* const m_factory;
    const QKolsTiming m_timing;
    std::unique_ptr<QObjectProxyObserver> m_kolsObserver;
    std::unique_ptr<QDeviceClient> m_deviceClient;
    IfDeviceInfo* m_device = nullptr;
    IfPlugin* m_deviceSettings = nullptr;
    IfObjectProxy* m_userPresence = nullptr;
    QCoreCallback m_userPresenceCallback;
    QIfPtr<IfCmdSocket> m_mainSocket;
    QIfPtr<IfCmdSocket> m_eventSocket;
    QIfPtr<QNetPeerUser> m_serverUser;
    IfSettings* m_serverSettings = nullptr;
    QCoreTask m_mainReconnect;
    // The main socket's errors of its reconnects: a repeated one is logged once, with its count.
    QRepeatedLine m_mainErrors;
    QCoreTask m_eventReconnect;
    QCoreTask m_watchdog;
    QString m_serverName;
    QKolsServerAddress m_server;
    QKolsServerAddress m_configured;
    QString m_lastError;
    QString m_stateText;
    QString m_eventStateText;
    QKolsLogin m_mainLogin;
    QKolsLogin m_eventLogin;
    QKolsFrameConverter m_converter;
    quint32 m_streamMask = 0;
    quint32 m_audioMask = 0;
    qint32 m_protocolVersion = 0;
    qint32 m_subprotocol = 0;
    qint32 m_aliveCount = 0;
    int m_channelTypeDeclarations = 0;
    std::array<Channel, Channels> m_channels;
    std::array<std::unique_ptr<QAudioChannelObserver>, Channels> m_audio;
    std::array<std::unique_ptr<QInputServiceObserver>, Channels> m_inputs;
    std::array<std::unique_ptr<QOutputServiceObserver>, Channels> m_outputs;
    std::unique_ptr<QKolsArchive> m_archive;
};
