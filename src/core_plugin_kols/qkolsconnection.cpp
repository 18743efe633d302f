#include "qkolsconnection.h"

#include "qkolsarchive.h"
#include "texts/qportnumber.h"

#include "general/qchannelstatemessages.h"
#include "general/qcmdservermessages.h"
#include "general/qiomessages.h"
#include "general/qptzmessages.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifcmdline.h"
#include "interfaces/ifconnectionmanager.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdevicesettingspluginfactory.h"
#include "ifiomanager.h"
#include "ifnetworkplugin.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifplugin.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifvideochannelservice.h"
#include "kols/qkolsmessages.h"
#include "qassert.h"
#include "channels/qaudiochannelobserver.h"
#include "qbinio.h"
#include "channels/qchannelinfo.h"
#include "qcmdsocket.h"
#include "devices/qconfigiteminfo.h"
#include "callbacks/qcorecallbackqueued.h"
#include "channels/qinputserviceobserver.h"
#include "qkolsconnectiontexts.h"
#include "qkolsptzcommands.h"
#include "qkolsvideodirectstream.h"
#include "auth/qmsgfilter.h"
#include "qmsgorigin.h"
#include "qnetpeeruser.h"
#include "callbacks/qobjectproxyobserver.h"
#include "channels/qoutputserviceobserver.h"
#include "auth/qrelayaddress.h"
#include "channels/qvideochannelobserver.h"

#include <QtCore/QBitArray>
#include <QtCore/QtEndian>

#include <cmath>

using namespace kols;

namespace {

// Connection codes of the two command-socket logins.
constexpr quint32 mainLoginCode = 66;
constexpr quint32 eventLoginCode = 0;

// A refusal the recorder gives no known reason for shows as "Access denied", its status 1.
QString refusedText(int result)
{
    const QString text = kolsLoginRefusedText(result);
    return text.isEmpty() ? kolsLoginRefusedText(1) : text;
}

QBitArray bits(quint32 mask)
{
    QBitArray b(QKolsConnection::Channels);
    for (int n = 0; n < QKolsConnection::Channels; ++n)
        b.setBit(n, (mask >> n) & 1u);
    return b;
}

} // namespace

QKolsConnection::QKolsConnection(IfDeviceInfo* device, IfApp* app, const QKolsServerAddress& server,
    IfTaskScheduler* scheduler, IfNetworkSocketFactory* factory, IfSettings* serverSettings,
    const QKolsTiming& timing)
    : m_app(app)
    , m_scheduler(scheduler)
    , m_factory(factory)
    , m_timing(timing)
    , m_device(device)
    , m_userPresenceCallback(scheduler)
    , m_serverSettings(serverSettings)
    , m_mainReconnect(scheduler)
    , m_eventReconnect(scheduler)
    , m_watchdog(scheduler)
    , m_server(server)
    , m_configured(server)
    , m_converter(app ? app->frameAllocator() : nullptr)
{
    if (m_device)
        m_device->addRef();
    if (m_serverSettings)
        m_serverSettings->addRef();
    m_converter.setTextCodec(kolsTextCodec(app ? app->cmdLine() : nullptr));

    const QString id = deviceId();
    if (m_device) {
        m_device->setName(listedName());
        m_device->setIcon(QStringLiteral("kols"));
        m_device->setOnline(true);
    }
    m_deviceClient = std::make_unique<QDeviceClient>(
        m_app, QString(id).remove(QStringLiteral("kols")), QStringLiteral("kols"), this, m_scheduler);
    for (const char* view : { "KolsCameraConfig1", "KolsCameraConfig2", "ArchiveCameraConfigView",
             "DeviceChannelConfigView" })
        m_deviceClient->addConfigItem(QStringLiteral("video"), QLatin1String(view));

    // An entry without credentials logs in as the workstation's operator.
    if (IfConnectionManager* connections = m_app ? m_app->connectionManager() : nullptr) {
        if (m_server.login.isEmpty())
            m_server.login = connections->login();
        if (m_server.password.isEmpty())
            m_server.password = connections->password();
    }

    m_kolsObserver = std::make_unique<QObjectProxyObserver>(m_scheduler, id);

    for (int n = 0; n < Channels; ++n) {
        Channel& c = m_channels[size_t(n)];
        c.info = QKolsCameraInfo();
        c.info.codec = c.info.keyQuality = c.info.deltaQuality = 0;
        c.info.panCorrection = c.info.tiltCorrection = 0;
        c.video = std::make_unique<QVideoChannelObserver1>(m_scheduler, m_app, 3, id, n);
        IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
        c.name = devices ? devices->objectForDevice(videoObject(n), QStringLiteral("kols")) : QString();
        QVideoChannelObserver1* v = c.video.get();
        Q_VERIFY(v->registerHandlerForChannel<IfKolsGetCameraInfo>(this, &QKolsConnection::getCameraInfo));
        Q_VERIFY(v->registerHandlerForAdmin<IfKolsSetCameraInfo>(this, &QKolsConnection::setCameraInfo));
        Q_VERIFY(v->registerSizeHandler(this, &QKolsConnection::streamSizeChanged));
        Q_VERIFY(v->registerActivationHandler(this, &QKolsConnection::streamActivation));
        // The server acts on these under the workstation's login, so each needs the sender's right
        // on the channel (in-process senders pass).
        Q_VERIFY(v->registerHandlerForChannel<IfPtzCmd>(this, &QKolsConnection::execPtzCmd));
        Q_VERIFY(v->registerHandlerForChannel<IfPtzMoveCmd>(this, &QKolsConnection::ptzMove));
        Q_VERIFY(v->registerHandlerForChannel<IfPtzMoveZoomCmd>(this, &QKolsConnection::ptzMoveZoom));
        Q_VERIFY(v->registerHandlerForChannel<IfPtzAbsoluteMoveCmd>(this, &QKolsConnection::ptzAbsoluteMove));
        Q_VERIFY(v->registerHandlerForChannel<IfPtzCenterOnPosCmd>(this, &QKolsConnection::ptzCenterOnPos));
        Q_VERIFY(v->registerHandlerForChannel<IfPtzZoomCmd>(this, &QKolsConnection::ptzZoom));
        Q_VERIFY(v->registerHandlerForChannel<IfPtzAbsoluteZoomCmd>(this, &QKolsConnection::ptzAbsoluteZoom));
        Q_VERIFY(v->registerHandlerForChannel<IfPtzFocusCmd>(this, &QKolsConnection::ptzFocus));
        Q_VERIFY(v->registerHandlerForChannel<IfPtzIrisCmd>(this, &QKolsConnection::ptzIris));
        Q_VERIFY(v->registerHandlerForChannel<IfPtzPresetRecallCmd>(this, &QKolsConnection::ptzPresetRecall));
        Q_VERIFY(v->registerHandlerForChannel<IfPtzPresetSaveCmd>(this, &QKolsConnection::ptzPresetSave));
        Q_VERIFY(v->registerHandlerForChannel<IfPtzAutopanCmd>(this, &QKolsConnection::ptzAutopan));
        Q_VERIFY(v->registerHandlerForChannel<IfKolsCreatePtzPanoramaMsg>(this, &QKolsConnection::createPtzPanorama));
        Q_VERIFY(v->registerHandlerForChannel<IfKolsStopCreatingPtzPanoramaMsg>(
            this, &QKolsConnection::stopCreatingPtzPanorama));
        Q_VERIFY(v->registerHandlerForChannel<IfKolsGetPtzPanoramaCmd>(this, &QKolsConnection::getPtzPanorama));
        Q_VERIFY(v->registerHandlerForChannel<IfMsgBase>(this, &QKolsConnection::unknownVideoChannelMsg));
        Q_VERIFY(v->registerHandlerForChannel<IfCmdBase>(this, &QKolsConnection::unknownVideoChannelCmd));
        for (int s = 0; s < 2; ++s)
            c.streams[size_t(s)] = std::make_unique<QKolsVideoDirectStream>(
                m_app, m_scheduler, m_factory, &m_server, n, v, s, m_timing);
        m_audio[size_t(n)] = std::make_unique<QAudioChannelObserver>(m_scheduler, m_app, id, n);
        Q_VERIFY(m_audio[size_t(n)]->registerActivationHandler(this, &QKolsConnection::audioActivation));
        makePanoramaCreator(n);
    }

    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    if (!Q_VERIFY(objects
            && objects->object(QConfigItemInfo(QStringLiteral("object.user.presence"), QStringLiteral("hux")).name(),
                IfObjectProxy::IID, reinterpret_cast<void**>(&m_userPresence))
            && m_userPresence))
        m_userPresence = nullptr;
    if (m_userPresence)
        m_userPresenceCallback.connect(m_userPresence->messageNotify(), this, &QKolsConnection::userPresence);

    connectMain();
    connectEvent();
}

QKolsConnection::~QKolsConnection()
{
    if (m_device)
        m_device->setOnline(false);
    m_userPresenceCallback.disconnectAll();
    m_mainReconnect.cancel();
    m_eventReconnect.cancel();
    m_watchdog.cancel();
    m_archive.reset();
    m_deviceClient.reset();
    dropDeviceSettings();
    m_kolsObserver->disconnect();
    closeSocket(m_mainSocket);
    closeSocket(m_eventSocket);
    for (int n = 0; n < Channels; ++n) {
        Channel& c = m_channels[size_t(n)];
        c.panorama.reset();
        if (m_outputs[size_t(n)])
            m_outputs[size_t(n)]->disconnect();
        m_outputs[size_t(n)].reset();
        if (m_inputs[size_t(n)])
            m_inputs[size_t(n)]->disconnect();
        m_inputs[size_t(n)].reset();
        m_audio[size_t(n)]->disconnect();
        m_audio[size_t(n)].reset();
        c.streams[0].reset();
        c.streams[1].reset();
        c.video->disconnect();
        c.video.reset();
    }
    m_kolsObserver.reset();
    if (m_userPresence)
        m_userPresence->release();
    if (m_serverSettings)
        m_serverSettings->release();
    if (m_device)
        m_device->release();
}

QString QKolsConnection::deviceId() const { return m_device ? m_device->id() : QString(); }

QKolsVideoDirectStream* QKolsConnection::directStream(int channel, int stream) const
{
    if (channel < 0 || channel >= Channels || stream < 0 || stream > 1)
        return nullptr;
    return m_channels[size_t(channel)].streams[size_t(stream)].get();
}

IfPtzPanoramaCreatorObserver* QKolsConnection::panoramaCreator(int channel) const
{
    if (channel < 0 || channel >= Channels)
        return nullptr;
    return m_channels[size_t(channel)].panorama.get();
}

void QKolsConnection::makePanoramaCreator(int channel)
{
    m_channels[size_t(channel)].panorama = std::make_unique<QKolsPtzPanoramaCreatorObserver>(
        m_app, m_scheduler, m_factory, &m_server, this, channel, deviceId(), m_timing);
}

QString QKolsConnection::statusText() const
{
    if (m_stateText == m_eventStateText)
        return m_stateText;
    return m_stateText + QStringLiteral(" / ") + m_eventStateText;
}

QString QKolsConnection::channelObject(const QString& type, int channel) const
{
    return m_device ? m_device->channelObject(type, channel, -1) : QString();
}

QString QKolsConnection::videoObject(int channel) const { return channelObject(QStringLiteral("video"), channel); }

// ---- Sockets ----------------------------------------------------------------------------------------

void QKolsConnection::closeSocket(QIfPtr<IfCmdSocket>& socket)
{
    if (QIfPtr<IfCmdSocket> old = std::exchange(socket, QIfPtr<IfCmdSocket>())) {
        // Detached first: the close must not come back as a state change of the new socket.
        old->setObserver(nullptr, old->id());
        old->abort();
    }
}

bool QKolsConnection::createSocket(quint32 id, QIfPtr<IfCmdSocket>& socket)
{
    if (!m_factory || !m_factory->create(id, static_cast<IfCmdSocketObserver*>(this), socket.out(), false) || !socket)
        return false;
    // What the server sends carries a user without rights: nothing from it passes as local.
    if (auto* cmd = dynamic_cast<QCmdSocket*>(socket.get())) {
        if (!m_serverUser)
            m_serverUser.reset(new QNetPeerUser(relayTarget(m_server.address)));
        QPeerUser peer;
        QPeerUser::make(m_serverUser.get(), &peer);
        cmd->setPeerUser(peer);
    }
    return true;
}

QString QKolsConnection::listedName() const
{
    IfPluginManager* plugins = m_app ? m_app->plugins() : nullptr;
    IfDvrController* controller = nullptr;
    if (m_device && plugins
        && plugins->object(
            QStringLiteral("DvrController"), IfDvrController::IID, reinterpret_cast<void**>(&controller))
        && controller) {
        const QString name = controller->server(m_device->id()).name;
        if (!name.trimmed().isEmpty())
            return name;
    }
    return relayTarget(m_server.address);
}

QString QKolsConnection::portRefusal() const
{
    // The event socket is on the next port, through a relay on the same one.
    const int maxPort = isRelayAddress(m_server.address) ? QPortNumber::Max : QPortNumber::MaxPair;
    return QPortNumber::refusal(m_server.port, QString(), maxPort);
}

void QKolsConnection::connectMain()
{
    m_stateText = kolsSocketStateText(IfMsgSocket::Unconnected);
    m_lastError.clear();
    if (m_server.address.isEmpty())
        return;
    if (m_mainSocket) {
        closeSocket(m_mainSocket);
        m_kolsObserver->disconnect();
    }
    // A port a 16-bit cut would turn into another server's is never connected to.
    const QString why = portRefusal();
    if (!why.isEmpty()) {
        m_stateText = why;
        m_lastError = why;
        return;
    }
    if (!createSocket(MainSocket, m_mainSocket))
        return;
    const QString host = isRelayAddress(m_server.address) ? relayHost(m_server.address) : m_server.address;
    m_mainSocket->connectToHost(host.toLocal8Bit(), QPortNumber::socketPort(m_server.port));
}

void QKolsConnection::connectEvent()
{
    m_eventStateText = kolsSocketStateText(IfMsgSocket::Unconnected);
    if (m_server.address.isEmpty())
        return;
    if (m_eventSocket) {
        closeSocket(m_eventSocket);
        m_kolsObserver->disconnect();
    }
    const QString why = portRefusal();
    if (!why.isEmpty()) {
        m_eventStateText = why;
        return;
    }
    if (!createSocket(EventSocket, m_eventSocket))
        return;
    const bool relayed = isRelayAddress(m_server.address);
    const QString host = relayed ? relayHost(m_server.address) : m_server.address;
    const qint64 port = relayed ? m_server.port : qint64(m_server.port) + 1;
    m_eventSocket->connectToHost(host.toLocal8Bit(), QPortNumber::socketPort(port));
}

bool QKolsConnection::eventConnected() const
{
    return m_eventSocket && m_eventSocket->state() == IfMsgSocket::Connected;
}

void QKolsConnection::connectKolsObserver()
{
    if (m_kolsObserver->isConnected())
        return;
    Q_VERIFY(m_kolsObserver->connectEx(m_app ? m_app->objects() : nullptr, deviceId()));
}

void QKolsConnection::dropDeviceSettings()
{
    if (IfPlugin* settings = std::exchange(m_deviceSettings, nullptr)) {
        settings->stop();
        settings->exit();
        settings->destroy();
    }
}

void QKolsConnection::stateChanged(quint32 socketId, int state)
{
    if (socketId == MainSocket)
        mainStateChanged(state);
    else if (socketId == EventSocket)
        eventStateChanged(state);
    else
        Q_ASSERTL(false);
}

void QKolsConnection::mainStateChanged(int state)
{
    switch (state) {
    case IfMsgSocket::Unconnected:
        m_stateText = kolsSocketStateText(state);
        break;
    case IfMsgSocket::Connecting:
        m_stateText = kolsSocketStateText(state);
        publish(m_stateText);
        // A reconnect after an error says only its outcome, and that only when it changes.
        if (!m_mainErrors.failing())
            log(m_stateText);
        break;
    case IfMsgSocket::Connected:
        for (const QString& line : m_mainErrors.succeeded())
            log(line);
        m_stateText = QStringLiteral("Logging in...");
        m_mainLogin.setup(m_mainSocket.get(), m_server.address, m_server.login, m_server.password, mainLoginCode,
            m_app ? m_app->cmdLine() : nullptr);
        m_mainLogin.sendStreamLogin();
        if (eventConnected())
            connectKolsObserver();
        break;
    case IfMsgSocket::Closed:
        m_stateText = kolsSocketStateText(state);
        publish(m_stateText);
        log(m_stateText);
        dropDeviceSettings();
        break;
    case IfMsgSocket::Error: {
        m_stateText = kolsSocketStateText(state, m_mainSocket.get());
        m_mainReconnect.set(this, &QKolsConnection::connectMain);
        m_mainReconnect.schedule(m_timing.reconnectMs);
        // A refused login stays on show; a relay drops its side with an end of file whenever the
        // server goes, which is not worth showing. The message socket names the end of file
        // "Connection closed !".
        const bool eof = m_stateText == QLatin1String("End of file") || m_stateText == QLatin1String("Connection closed !");
        const bool relayEof = isRelayAddress(m_server.address) && eof;
        if (m_lastError.isEmpty() && !relayEof)
            publish(m_stateText);
        for (const QString& line : m_mainErrors.failed(m_stateText))
            log(line);
        dropDeviceSettings();
        break;
    }
    default:
        break;
    }
}

void QKolsConnection::eventStateChanged(int state)
{
    switch (state) {
    case IfMsgSocket::Connecting:
        m_eventStateText = kolsSocketStateText(state);
        break;
    case IfMsgSocket::Connected:
        m_eventStateText = QStringLiteral("Logging in...");
        sendEvent(EventHelloKind, int32Record(0, 1));
        m_eventLogin.setup(m_eventSocket.get(), m_server.address, m_server.login, m_server.password,
            eventLoginCode, m_app ? m_app->cmdLine() : nullptr);
        m_eventLogin.sendLogin();
        if (m_mainSocket && m_mainSocket->state() == IfMsgSocket::Connected)
            connectKolsObserver();
        m_aliveCount = 0;
        m_watchdog.set(this, &QKolsConnection::watchdog);
        m_watchdog.schedule(m_timing.aliveWatchdogMs);
        break;
    case IfMsgSocket::Closed:
        m_eventStateText = kolsSocketStateText(state);
        m_watchdog.cancel();
        break;
    case IfMsgSocket::Error:
        m_eventStateText = kolsSocketStateText(state, m_eventSocket.get());
        m_eventReconnect.set(this, &QKolsConnection::connectEvent);
        m_eventReconnect.schedule(m_timing.reconnectMs);
        m_watchdog.cancel();
        if (m_deviceClient)
            m_deviceClient->clear();
        break;
    default:
        break;
    }
}

void QKolsConnection::watchdog()
{
    const bool alive = m_aliveCount != 0;
    m_aliveCount = 0;
    if (alive) {
        m_watchdog.set(this, &QKolsConnection::watchdog);
        m_watchdog.schedule(m_timing.aliveWatchdogMs);
        return;
    }
    log(QStringLiteral("No channel states from the server: reconnecting"));
    connectMain();
    connectEvent();
}

void QKolsConnection::sendMain(quint32 kind, const QByteArray& record)
{
    if (m_mainSocket)
        m_mainSocket->sendData(kind, record.constData(), quint32(record.size()));
}

void QKolsConnection::sendEvent(quint32 kind, const QByteArray& record)
{
    if (m_eventSocket)
        m_eventSocket->sendData(kind, record.constData(), quint32(record.size()));
}

void QKolsConnection::publish(const QString& text)
{
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    if (!objects)
        return;
    for (int n = 0; n < Channels; ++n) {
        IfVideoChannelService* service = nullptr;
        if (!objects->object(videoObject(n), IfVideoChannelService::IID, reinterpret_cast<void**>(&service))
            || !service)
            continue;
        service->sendTextAll(text);
        service->release();
    }
}

void QKolsConnection::log(const QString& text)
{
    if (IfAppLog* appLog = m_app ? m_app->log() : nullptr)
        appLog->info(text, QStringLiteral("DvrConnect"), relayTarget(m_server.address));
}

// ---- Logins -----------------------------------------------------------------------------------------

void QKolsConnection::takeProtocol(qint32 version, qint32 subprotocol)
{
    if (version == m_protocolVersion && subprotocol == m_subprotocol)
        return;
    m_protocolVersion = version;
    m_subprotocol = subprotocol;
    // The types this connection serves itself are not mirrored; newer servers serve their inputs
    // and outputs as objects of their own.
    QStringList types { QStringLiteral("video."), QStringLiteral("audio.") };
    if (subprotocol <= 40)
        types << QStringLiteral("input.") << QStringLiteral("output.");
    m_deviceClient->setChannelTypes(types);
    ++m_channelTypeDeclarations;
}

void QKolsConnection::mainLoginResult(const char* data, quint32 size)
{
    const QKolsLoginReply reply = QKolsLoginReply::read(data, size);
    takeProtocol(reply.protocolVersion, reply.subProtocol);
    if (m_subprotocol < 48 && !m_deviceSettings) {
        IfDeviceSettingsPluginFactory* factory = nullptr;
        IfPluginManager* plugins = m_app ? m_app->plugins() : nullptr;
        if (!Q_VERIFYL(plugins && plugins->object(IfDeviceSettingsPluginFactory::IID, reinterpret_cast<void**>(&factory))
                && factory)) {
            factory = nullptr;
        } else if ((m_deviceSettings = factory->create(deviceId()))) {
            m_deviceSettings->init(m_app, QString());
            // Loading makes the server's settings object; without it the server's settings exist nowhere.
            m_deviceSettings->load();
            m_deviceSettings->start();
        }
    }
    if (reply.result == 0) {
        m_stateText = kolsSocketStateText(IfMsgSocket::Connected);
        publish(m_stateText);
        if (!reply.serverName.isEmpty()) {
            m_serverName = textFromRecord(reply.serverName.left(29), m_converter.textCodec());
            if (m_device)
                m_device->setName(m_serverName);
        } else if (m_device) {
            m_device->setName(listedName());
        }
        if (!m_archive) {
            QKolsArchiveEnv env;
            env.timing = m_timing;
            m_archive = std::make_unique<QKolsArchive>(m_app, m_scheduler, m_factory, m_server, m_device,
                reply.archiveMask, reply.audioArchiveMask, 0, env);
        }
        applyCameras(reply.cameraMask, reply.archiveMask);
        applyAudio(reply.audioMask);
        applyInputs(reply.inputMask);
        applyOutputs(reply.outputMask);
        sendMain(ChannelSelectKind, channelSelectRecord(4, 0));
        sendMain(SendVideoKind, int32Record(1));
        m_streamMask = 0;
        for (int n = 0; n < Channels; ++n)
            if (m_channels[size_t(n)].video->isStreamActive(2))
                m_streamMask |= 1u << n;
        sendMain(StreamMaskKind, int32Record(qint32(m_streamMask)));
        for (int n = 0; n < Channels; ++n)
            for (int s = 0; s < 2; ++s) {
                Channel& c = m_channels[size_t(n)];
                if (c.video->isStreamActive(s))
                    c.streams[size_t(s)]->activate();
                else
                    c.streams[size_t(s)]->deactivate();
            }
    } else {
        m_lastError = refusedText(reply.result);
        publish(m_lastError);
        m_stateText = m_lastError;
    }
    log(m_stateText);
}

void QKolsConnection::eventLoginResult(const char* data, quint32 size)
{
    const QKolsLoginReply reply = QKolsLoginReply::read(data, size);
    takeProtocol(reply.protocolVersion, reply.subProtocol);
    m_eventStateText = reply.result == 0 ? kolsSocketStateText(IfMsgSocket::Connected) : refusedText(reply.result);
    m_audioMask = 0;
    for (int n = 0; n < Channels; ++n)
        if (m_audio[size_t(n)]->isActive())
            m_audioMask |= 1u << n;
    sendEvent(AudioMaskKind, audioMaskRecord(m_audioMask));
    sendEvent(EventStartKind, int32Record(1));
    sendEvent(EventStart2Kind, int32Record(1, 3));
}

void QKolsConnection::initState(const QString& object)
{
    IfObjectProxy* proxy = nullptr;
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    if (objects && objects->object(object, IfObjectProxy::IID, reinterpret_cast<void**>(&proxy)) && proxy) {
        proxy->initState();
        proxy->release();
    }
}

QSize QKolsConnection::largestSize(int channel) const
{
    const QSize size = m_channels[size_t(channel)].video->streamSize(2);
    return size.isValid() ? size : QSize(0, 0);
}

void QKolsConnection::applyCameras(quint32 cameraMask, quint32 archiveMask)
{
    quint32 present = 0;
    quint32 archive = 0;
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    for (int n = 0; n < Channels; ++n) {
        Channel& c = m_channels[size_t(n)];
        const bool camera = (cameraMask >> n) & 1u;
        const bool archived = (archiveMask >> n) & 1u;
        if (camera) {
            if (!c.video->isConnected() && c.video->connectEx(objects, videoObject(n)))
                initState(videoObject(n));
            present |= 1u << n;
            if (archived)
                archive |= 1u << n;
        } else {
            c.video->disconnect();
            if (!archived) {
                c.info = QKolsCameraInfo();
                c.info.codec = c.info.keyQuality = c.info.deltaQuality = 0;
                c.info.panCorrection = c.info.tiltCorrection = 0;
                continue;
            }
            archive |= 1u << n;
        }
        sendMain(ChannelSelectKind, channelSelectRecord(1, n));
        if (m_subprotocol > 24) {
            sendEvent(CameraStreamKind, cameraStreamRecord(2, n));
            sendEvent(CameraStreamKind, cameraStreamRecord(1, n));
        }
        loadCameraSettings(n);
        applyCameraSettings(n);
        if (m_mainSocket) {
            const QSize size = largestSize(n);
            sendMain(StreamSizeKind, streamSizeRecord(n, size.width(), size.height()));
        }
    }
    if (m_device) {
        m_device->setMask(QStringLiteral("video"), bits(present), 1, -1);
        m_device->setMask(QStringLiteral("video"), bits(archive), 2, -1);
    }
}

void QKolsConnection::applyAudio(quint32 mask)
{
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    for (int n = 0; n < Channels; ++n) {
        QAudioChannelObserver* a = m_audio[size_t(n)].get();
        if ((mask >> n) & 1u) {
            sendMain(ChannelSelectKind, channelSelectRecord(5, n));
            const QString name = channelObject(QStringLiteral("audio"), n);
            if (!a->isConnected() && a->connectEx(objects, name))
                initState(name);
        } else {
            a->disconnect();
        }
    }
    if (mask && m_subprotocol < 40 && m_device)
        m_device->setMask(QStringLiteral("audio"), bits(mask), 1, -1);
}

void QKolsConnection::applyInputs(quint32 mask)
{
    if (m_subprotocol > 40)
        return;
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    for (int n = 0; n < Channels; ++n) {
        auto& input = m_inputs[size_t(n)];
        if (!input)
            input = std::make_unique<QInputServiceObserver>(m_scheduler, deviceId(), n);
        if ((mask >> n) & 1u) {
            sendMain(ChannelSelectKind, channelSelectRecord(2, n));
            if (!input->isConnected())
                input->connectEx(objects, channelObject(QStringLiteral("input"), n));
        } else {
            input->disconnect();
        }
    }
    if (mask && m_subprotocol < 40 && m_device)
        m_device->setMask(QStringLiteral("input"), bits(mask), 1, -1);
}

void QKolsConnection::applyOutputs(quint32 mask)
{
    if (m_subprotocol > 40)
        return;
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    for (int n = 0; n < Channels; ++n) {
        auto& output = m_outputs[size_t(n)];
        if (!output) {
            output = std::make_unique<QOutputServiceObserver>(m_scheduler, deviceId(), n);
            Q_VERIFY(output->registerHandlerForChannel<IfSetOutput>(this, &QKolsConnection::setOutput));
        }
        if ((mask >> n) & 1u) {
            sendMain(ChannelSelectKind, channelSelectRecord(3, n));
            if (!output->isConnected())
                output->connectEx(objects, channelObject(QStringLiteral("output"), n));
        } else {
            output->disconnect();
        }
    }
    if (mask && m_subprotocol < 40 && m_device)
        m_device->setMask(QStringLiteral("output"), bits(mask), 1, -1);
}

void QKolsConnection::loadCameraSettings(int channel)
{
    loadCameraInfo(m_serverSettings, channel, m_channels[size_t(channel)].info);
}

void QKolsConnection::applyCameraSettings(int channel)
{
    if (!m_mainSocket)
        return;
    Channel& c = m_channels[size_t(channel)];
    c.streams[0]->setFrameRate(c.info.frameRate1);
    c.streams[1]->setFrameRate(c.info.frameRate2);
    sendMain(QualityKind, qualityRecord(channel, c.info.keyQuality, c.info.deltaQuality, c.info.frameRate3));
    sendMain(CodecKind, codecRecord(channel, c.info.codec));
}

// ---- Records ----------------------------------------------------------------------------------------

void QKolsConnection::commandReceived(quint32, const QString&, IfCmd* cmd)
{
    // The server serves; it has nothing to ask of the workstation.
    Q_ASSERTL(false);
    if (cmd)
        cmd->setError(IfCmdBase::NotSupported);
}

void QKolsConnection::dataReceived(quint32 socketId, quint32 kind, const char* data, quint32 size)
{
    if (socketId == MainSocket)
        mainRecord(kind, data, size);
    else if (socketId == EventSocket)
        eventRecord(kind, data, size);
}

void QKolsConnection::mainRecord(quint32 kind, const char* data, quint32 size)
{
    switch (kind) {
    case ServerTextKind: {
        QKolsServerText text;
        if (QKolsServerText::read(data, size, text))
            publish(text.text);
        break;
    }
    case LoginReplyKind:
        mainLoginResult(data, size);
        break;
    case CameraStatusKind:
        cameraStatus(data, size);
        break;
    case IoStatesKind:
        ioStates(data, size);
        break;
    case InputNameKind:
    case OutputNameKind: {
        const QKolsChannelName name = QKolsChannelName::readIo(data, size);
        if (m_device && name.number >= 0 && name.number < Channels)
            m_device->setItemName(kind == InputNameKind ? QStringLiteral("input") : QStringLiteral("output"),
                name.number, textFromRecord(name.name, m_converter.textCodec()));
        break;
    }
    case FrameKind:
        cameraFrame(data, size);
        break;
    case AudioNameKind: {
        const QKolsChannelName name = QKolsChannelName::readAudio(data, size);
        if (m_device && name.number >= 0 && name.number < Channels)
            m_device->setItemName(
                QStringLiteral("audio"), name.number, textFromRecord(name.name, m_converter.textCodec()));
        break;
    }
    case StreamChallengeKind:
        m_mainLogin.answerStreamChallenge(data, size);
        break;
    case UserPresenceKind:
        serverPresence(data, size);
        break;
    default:
        break;
    }
}

void QKolsConnection::eventRecord(quint32 kind, const char* data, quint32 size)
{
    switch (kind) {
    case EventKind:
        event(data, size);
        break;
    case ConnectReplyKind:
        eventLoginResult(data, size);
        break;
    case AudioKind:
        audio(data, size);
        break;
    case StateReplyKind:
        break;
    case ChannelStatesKind:
        channelStates(data, size);
        break;
    case ChallengeKind:
        m_eventLogin.answerChallenge(data, size);
        break;
    case PtzListKind:
        ptzList(data, size);
        break;
    default:
        break;
    }
}

void QKolsConnection::cameraStatus(const char* data, quint32 size)
{
    const QKolsCameraStatus status = QKolsCameraStatus::read(data, size);
    const int n = status.camera;
    if (n < 0 || n >= Channels)
        return;
    if (m_device)
        m_device->setItemName(QStringLiteral("video"), n, textFromRecord(status.name, m_converter.textCodec()));
    QVideoChannelObserver1* v = m_channels[size_t(n)].video.get();
    const int flags = status.flags;
    v->setMode((flags & QKolsCameraStatus::State2) ? 2 : (flags & QKolsCameraStatus::State1) ? 1 : 0);
    if (flags & QKolsCameraStatus::Capability0)
        v->setCapabilities(v->capabilities() | 1u);
    postAutopan(n, (flags & QKolsCameraStatus::Autopan) != 0);
    const int archive = !(flags & QKolsCameraStatus::ArchivePresent) ? 0 : (flags & QKolsCameraStatus::Archive2) ? 2 : 1;
    v->setSecondMode(archive);
    if (m_archive)
        m_archive->setArchiveState(n, archive);
}

void QKolsConnection::ioStates(const char* data, quint32 size)
{
    if (m_subprotocol > 40)
        return;
    const QKolsIoStates states = QKolsIoStates::read(data, size);
    for (int n = 0; n < Channels; ++n) {
        if (m_inputs[size_t(n)])
            m_inputs[size_t(n)]->setState((states.inputs >> n) & 1u);
        if (m_outputs[size_t(n)])
            m_outputs[size_t(n)]->setState((states.outputs >> n) & 1u);
    }
}

void QKolsConnection::cameraFrame(const char* data, quint32 size)
{
    if (!data || size < quint32(QKolsFrameHeader::Size))
        return;
    const QKolsFrameHeader header = QKolsFrameHeader::read(data, size);
    if (header.camera >= Channels || header.total < 0
        || qint64(size) < qint64(QKolsFrameHeader::Size) + header.total)
        return;
    IfFrame* frame = nullptr;
    if (!m_converter.frameFromHeader(
            header, data + QKolsFrameHeader::Size, qint64(size) - QKolsFrameHeader::Size, &frame))
        return;
    m_channels[header.camera].video->sendFrame(2, frame, false);
    frame->release();
}

void QKolsConnection::event(const char* data, quint32 size)
{
    const QKolsEvent e = QKolsEvent::read(data, size);
    const int n = e.number;
    if (n < 0 || n >= Channels)
        return;
    if (m_subprotocol < 41) {
        QInputServiceObserver* input = m_inputs[size_t(n)].get();
        QOutputServiceObserver* output = m_outputs[size_t(n)].get();
        switch (e.code) {
        case 22:
        case 23:
            if (input)
                input->setState(e.code == 22);
            break;
        case 10:
        case 11:
            if (output)
                output->setState(e.code == 10);
            break;
        default:
            break;
        }
    }
    if (e.code == 18 || e.code == 19)
        postAutopan(n, e.code == 18);
}

void QKolsConnection::audio(const char* data, quint32 size)
{
    IfFrame* frames[32] = {};
    if (!audioFromBlock(data, size, m_converter.allocator(), frames)) {
        log(QStringLiteral("Error decoding audio! Change dvr audio codec to RAW."));
        return;
    }
    for (int n = 0; n < Channels; ++n) {
        if (!frames[n])
            continue;
        if ((m_audioMask >> n) & 1u)
            m_audio[size_t(n)]->sendFrame(frames[n]);
        frames[n]->release();
    }
}

void QKolsConnection::channelStates(const char* data, quint32 size)
{
    const QKolsChannelStates states = QKolsChannelStates::read(data, size);
    for (int n = 0; n < Channels; ++n) {
        QVideoChannelObserver1* v = m_channels[size_t(n)].video.get();
        // One motion window whose state is now known; its motion is the status bit 0.
        v->setMotionWindowCount(1);
        v->setStatus(int((states.motion >> n) & 1u));
        v->setFlag((states.signal >> n) & 1u);
    }
    ++m_aliveCount;
}

void QKolsConnection::ptzList(const char* data, quint32 size)
{
    if (!data || size < quint32(QKolsPtzEntry::Size))
        return;
    QIfPtr<IfPtzCmdListState> msg = qCreateMessage<IfPtzCmdListState>(m_app);
    if (!msg)
        return;
    int camera = -1;
    const quint32 listed = size / quint32(QKolsPtzEntry::Size);
    // A command goes to the recorder by its number's low 16 bits: entries beyond them could never
    // be sent, and a recorder's endless list would only fill the memory.
    const int count = int(qMin<quint32>(listed, quint32(MaxPtzCommands)));
    if (listed > quint32(count)) {
        if (IfAppLog* appLog = m_app ? m_app->log() : nullptr)
            appLog->warning(QStringLiteral("PTZ command list of %1 entries: only the first %2 are kept")
                                .arg(listed)
                                .arg(MaxPtzCommands),
                QStringLiteral("DvrConnect"), relayTarget(m_server.address));
    }
    for (int k = 0; k < count; ++k) {
        const QKolsPtzEntry entry = QKolsPtzEntry::read(data + k * QKolsPtzEntry::Size, QKolsPtzEntry::Size);
        QPtzCmdListItem item;
        item.name = entry.name;
        item.type = entry.type;
        item.admin = entry.adminOnly;
        msg->data().commands.insert(k, item);
        camera = entry.camera;
    }
    if (camera >= 0 && camera < Channels)
        postOnVideo(camera, msg.get(), QStringLiteral("ptz"));
}

void QKolsConnection::postAutopan(int channel, bool on)
{
    if (channel < 0 || channel >= Channels)
        return;
    QIfPtr<IfPtzAutopanState> msg = qCreateMessage<IfPtzAutopanState>(m_app);
    if (!msg)
        return;
    msg->data().supported = true;
    msg->data().active = on;
    postOnVideo(channel, msg.get(), QStringLiteral("ptz"));
}

void QKolsConnection::postOnVideo(int channel, IfMsg* msg, const QString& right)
{
    const QString name = videoObject(channel);
    const QIfPtr<QMsgFilter> filter(new QMsgFilter(name, right));
    msg->setFilter(filter.get());
    // Posted as a state of the channel, in its "ChannelStateNotify" envelope: the channel object keeps
    // it for whoever reads it later (a PTZ action made after the report) and hands it on. Posted bare
    // it reached only the subscribers of the moment, and nobody could read it back.
    QIfPtr<IfChannelStateNotify> envelope = qCreateMessage<IfChannelStateNotify>(m_app);
    if (envelope) {
        QChannelStateNotifyData& data = envelope->data();
        data.uuid = qGuidToRfc4122(*msg->interfaceId());
        QBinIoWriter writer(msg->dataSize());
        data.data = msg->writeData(writer) ? writer.bytes() : QByteArray();
        data.accessRight = right;
        envelope->setFilter(filter.get());
    }
    IfObjectProxy* proxy = nullptr;
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    if (objects && objects->object(name, IfObjectProxy::IID, reinterpret_cast<void**>(&proxy)) && proxy) {
        proxy->post(envelope ? static_cast<IfMsg*>(envelope.get()) : msg);
        proxy->release();
    }
}

void QKolsConnection::serverPresence(const char* data, quint32 size)
{
    QKolsUserPresence presence;
    if (!QKolsUserPresence::read(data, size, presence) || presence.state != 1 || presence.time == 0)
        return;
    QIfPtr<IfUserPresenceMsg> msg = qCreateMessage<IfUserPresenceMsg>(m_app);
    if (!msg || !m_userPresence)
        return;
    msg->data().state = 1;
    msg->data().time = presence.time;
    msg->data().deviceId = deviceId();
    // The question comes from the server: it carries the link's user, not the workstation's.
    if (m_serverUser) {
        QPeerUser peer;
        QPeerUser::make(m_serverUser.get(), &peer);
        qStampFromPeer(msg.get(), peer, relayTarget(m_server.address));
    }
    m_userPresence->post(msg.get());
}

void QKolsConnection::userPresence(IfUserPresenceMsg* msg)
{
    // Only the workstation's own answers go to the server, not the questions it posted itself.
    if (!msg || !m_mainSocket || !qIsLocalMessage(msg))
        return;
    sendMain(UserPresenceKind, userPresenceRecord(msg->data().state, msg->data().time));
}

void QKolsConnection::messageReceived(quint32 socketId, const QString& objectName, IfMsg* msg)
{
    if (socketId != EventSocket || !msg)
        return;
    if (objectName.startsWith(QLatin1String("video."))) {
        const QChannelInfo channel(objectName);
        if (channel.isValid() && !channel.archive && channel.number >= 0 && channel.number < Channels) {
            IfObjectProxy* proxy = nullptr;
            IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
            if (objects && objects->object(videoObject(channel.number), IfObjectProxy::IID, reinterpret_cast<void**>(&proxy))
                && proxy) {
                proxy->post(msg);
                proxy->release();
            }
        }
        return;
    }
    if (!objectName.isEmpty()) {
        m_deviceClient->post(objectName, msg);
        return;
    }
    const QIfPtr<IfMsg> held(msg);
    if (const QIfPtr<IfNetSchemaMsg> schema = held.query<IfNetSchemaMsg>())
        m_deviceClient->update(schema->data().schema);
}

// ---- Pass-through -----------------------------------------------------------------------------------

void QKolsConnection::forwardMsg(QDeviceClient*, const QString& name, IfMsg* message)
{
    if (message && eventConnected())
        m_eventSocket->sendMsg(name, message);
}

void QKolsConnection::forwardCmd(QDeviceClient*, const QString& name, IfCmdBase* command)
{
    if (!command)
        return;
    IfCmd* full = nullptr;
    if (!Q_VERIFY(command->query(&full))) {
        command->cancel();
        return;
    }
    const QIfPtr<IfCmd> held = QIfPtr<IfCmd>::adopt(full);
    if (eventConnected())
        m_eventSocket->send(name, full);
    else
        command->cancel();
}

void QKolsConnection::unknownVideoChannelCmd(int channel, IfCmdBase* cmd)
{
    forwardCmd(nullptr, m_channels[size_t(channel & 31)].name, cmd);
}

void QKolsConnection::unknownVideoChannelMsg(int channel, IfMsgBase* msg)
{
    IfMsg* full = nullptr;
    if (!msg || !msg->query(&full))
        return;
    const QIfPtr<IfMsg> held = QIfPtr<IfMsg>::adopt(full);
    forwardMsg(nullptr, m_channels[size_t(channel & 31)].name, full);
}

// ---- Channel handlers ---------------------------------------------------------------------------------

void QKolsConnection::streamActivation(int channel, IfUnknownObject*, int stream)
{
    if (!m_mainSocket || channel < 0 || channel >= Channels)
        return;
    Channel& c = m_channels[size_t(channel)];
    if (stream == 0 || stream == 1) {
        if (c.video->isStreamActive(stream))
            c.streams[size_t(stream)]->activate();
        else
            c.streams[size_t(stream)]->deactivate();
    } else if (stream == 2) {
        if (c.video->isStreamActive(2))
            m_streamMask |= 1u << channel;
        else
            m_streamMask &= ~(1u << channel);
        sendMain(StreamMaskKind, int32Record(qint32(m_streamMask)));
    }
}

void QKolsConnection::streamSizeChanged(int channel, IfUnknownObject*, int stream)
{
    if (stream != 2 || !m_mainSocket || channel < 0 || channel >= Channels)
        return;
    const QSize size = largestSize(channel);
    sendMain(StreamSizeKind, streamSizeRecord(channel, size.width(), size.height()));
}

void QKolsConnection::audioActivation(int channel, IfUnknownObject*, int)
{
    if (!m_eventSocket || channel < 0 || channel >= Channels)
        return;
    if (m_audio[size_t(channel)]->isActive())
        m_audioMask |= 1u << channel;
    else
        m_audioMask &= ~(1u << channel);
    sendEvent(AudioMaskKind, audioMaskRecord(m_audioMask));
}

bool QKolsConnection::ptzBlocked(int channel) const
{
    const QKolsPtzPanoramaCreatorObserver* creator = m_channels[size_t(channel & 31)].panorama.get();
    return (creator && !creator->isFinished()) || !m_eventSocket;
}

template <class Cmd> void QKolsConnection::sendDome(int channel, Cmd* cmd, bool)
{
    if (ptzBlocked(channel)) {
        cmd->setResult(false);
        return;
    }
    const QKolsDomeCommand dome = domeCommand(channel, cmd);
    sendEvent(DomeKind, dome.toBytes());
    cmd->setResult(true);
}

void QKolsConnection::execPtzCmd(int channel, IfPtzCmd* cmd) { sendDome(channel, cmd, true); }

void QKolsConnection::ptzMove(int channel, IfPtzMoveCmd* cmd)
{
    if (ptzBlocked(channel)) {
        cmd->setResult(false);
        return;
    }
    sendEvent(DomeKind, domeCommand(channel, cmd, m_channels[size_t(channel & 31)].info).toBytes());
    cmd->setResult(true);
}

void QKolsConnection::ptzMoveZoom(int channel, IfPtzMoveZoomCmd* cmd)
{
    if (ptzBlocked(channel)) {
        cmd->setResult(false);
        return;
    }
    sendEvent(DomeKind, domeCommand(channel, cmd, m_channels[size_t(channel & 31)].info).toBytes());
    cmd->setResult(true);
}

void QKolsConnection::ptzAbsoluteMove(int channel, IfPtzAbsoluteMoveCmd* cmd) { sendDome(channel, cmd, true); }
void QKolsConnection::ptzCenterOnPos(int channel, IfPtzCenterOnPosCmd* cmd) { sendDome(channel, cmd, true); }
void QKolsConnection::ptzZoom(int channel, IfPtzZoomCmd* cmd) { sendDome(channel, cmd, true); }
void QKolsConnection::ptzAbsoluteZoom(int channel, IfPtzAbsoluteZoomCmd* cmd) { sendDome(channel, cmd, true); }
void QKolsConnection::ptzFocus(int channel, IfPtzFocusCmd* cmd) { sendDome(channel, cmd, true); }
void QKolsConnection::ptzIris(int channel, IfPtzIrisCmd* cmd) { sendDome(channel, cmd, true); }
void QKolsConnection::ptzPresetRecall(int channel, IfPtzPresetRecallCmd* cmd) { sendDome(channel, cmd, true); }
void QKolsConnection::ptzPresetSave(int channel, IfPtzPresetSaveCmd* cmd) { sendDome(channel, cmd, true); }
void QKolsConnection::ptzAutopan(int channel, IfPtzAutopanCmd* cmd) { sendDome(channel, cmd, false); }

void QKolsConnection::panoramaMove(int channel, double x, double y)
{
    if (!m_eventSocket || channel < 0 || channel >= Channels)
        return;
    QKolsDomeCommand dome;
    dome.camera = quint16(channel);
    dome.code = DomeAbsoluteMove;
    dome.params[0] = x;
    dome.params[1] = y;
    sendEvent(DomeKind, dome.toBytes());
}

void QKolsConnection::getCameraInfo(int channel, IfKolsGetCameraInfo* cmd)
{
    cmd->res().info = m_channels[size_t(channel & 31)].info;
    cmd->setResult(true);
}

void QKolsConnection::setCameraInfo(int channel, IfKolsSetCameraInfo* cmd)
{
    const int n = channel & 31;
    m_channels[size_t(n)].info = cmd->req().info;
    cmd->setResult(true);
    applyCameraSettings(n);
    saveCameraInfo(m_serverSettings, n, m_channels[size_t(n)].info);
}

void QKolsConnection::createPtzPanorama(int channel, IfKolsCreatePtzPanoramaMsg*)
{
    QKolsPtzPanoramaCreatorObserver* creator = m_channels[size_t(channel & 31)].panorama.get();
    if (!creator || !creator->isFinished())
        return;
    IfCmdLine* options = m_app ? m_app->cmdLine() : nullptr;
    const auto option = [&](const char* key, int fallback) {
        return options ? options->value(QLatin1String(key), fallback).toInt() : fallback;
    };
    creator->start(option("ptzPanoramaCreator.verticalSteps", 11), option("ptzPanoramaCreator.horizontalSteps", 5),
        option("ptzPanoramaCreator.cx", 2048), option("ptzPanoramaCreator.cy", 512));
}

void QKolsConnection::stopCreatingPtzPanorama(int channel, IfKolsStopCreatingPtzPanoramaMsg*)
{
    const int n = channel & 31;
    m_channels[size_t(n)].panorama.reset();
    makePanoramaCreator(n);
}

void QKolsConnection::getPtzPanorama(int channel, IfKolsGetPtzPanoramaCmd* cmd)
{
    const QGetPtzPanoramaRequest& req = cmd->req();
    // The picture is made at the size asked for, then copied into the answer: a side outside 1 to
    // 8192, or more than 16 Mpixel in all, is a bad request, not a size to allocate.
    if (req.cx < 1 || req.cx > QKolsPtzPanoramaCreatorObserver::MaxSize || req.cy < 1
        || req.cy > QKolsPtzPanoramaCreatorObserver::MaxSize
        || qint64(req.cx) * req.cy > QKolsPtzPanoramaCreatorObserver::MaxPixels) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    QKolsPtzPanoramaCreatorObserver* creator = m_channels[size_t(channel & 31)].panorama.get();
    const QImage picture = creator ? creator->panorama(req.cx, req.cy) : QImage();
    if (picture.isNull()) {
        cmd->setResult(false);
        return;
    }
    IfCmdLine* options = m_app ? m_app->cmdLine() : nullptr;
    double perWidth = options ? options->value(QStringLiteral("ptzPanoramaCreator.framesPerWidth"), 7).toDouble() : 7;
    double perHeight = std::round(
        options ? options->value(QStringLiteral("ptzPanoramaCreator.framesPerHeight"), 3.5).toDouble() : 3.5);
    if (!(perWidth >= 1))
        perWidth = 7;
    if (!(perHeight >= 1))
        perHeight = 4;
    QGetPtzPanoramaResponse& res = cmd->res();
    res.data = QByteArray(reinterpret_cast<const char*>(picture.constBits()), int(picture.sizeInBytes()));
    res.isFinished = creator->isFinished();
    res.verticalCorrection = int(0.5 / perWidth * 1000);
    res.horizontalCorrection = int(0.5 / perHeight * 1000);
    res.xMin = -1000;
    res.xMax = 1000;
    res.yMin = -500;
    res.yMax = 0;
    cmd->setResult(true);
}

void QKolsConnection::setOutput(int output, IfSetOutput* cmd)
{
    if (!m_eventSocket) {
        cmd->setResult(false);
        return;
    }
    Q_ASSERTL(m_subprotocol < 0x29);
    sendEvent(OutputSetKind, outputSetRecord(output, cmd->req().on ? 1 : 0));
    cmd->setResult(true);
}
