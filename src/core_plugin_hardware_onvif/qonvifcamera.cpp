#include "qonvifcamera.h"

#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "ifhardwaremanager.h"
#include "interfaces/ifsettings.h"
#include "qassert.h"
#include "qbinio.h"
#include "qboundedhttpreply.h"
#include "qonvifdeviceevents.h"
#include "qonvifdeviceio.h"
#include "qonvifmediachannels.h"
#include "qonvifmessageparser.h"
#include "qonvifnamespaces.h"
#include "auth/qpasswordscramble.h"
#include "qrecordcodec.h"
#include "texts/qxmltext.h"

#include <QtCore/QBitArray>
#include <QtCore/QCoreApplication>
#include <QtNetwork/QNetworkReply>
#include <QtXml/QDomDocument>

namespace {

QOnvifService::Options serviceOptions()
{
    QOnvifService::Options o;
    o.source = QStringLiteral("OnvifCamera");
    o.tagging = QOnvifService::Tagging::ReplyType;
    o.httpAuthentication = true;
    o.faultUnderFault = true;
    return o;
}

int decimal(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

QString schemaOf(IfDeviceInfo* device)
{
    if (!device)
        return QString();
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("device"));
    document.appendChild(root);
    if (!device->saveSchema(root))
        return device->schema();
    return xmlText(document, false);
}

} // namespace

QOnvifCamera::QOnvifCamera(const QString& hardwareId, IfApp* app, IfHardwareManager* manager, IfSettings* settings,
    IfTaskScheduler* queue, QObject* parent)
    : QOnvifService(app ? app->log() : nullptr, serviceOptions(), parent)
    , m_app(app)
    , m_manager(manager)
    , m_queue(queue)
    , m_hardwareId(hardwareId)
    , m_timeCheckTask(queue)
    , m_connectTask(queue)
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    for (int i = 0; i < 10; ++i)
        m_services << QString();
    m_cameraData.clear();
    IfDeviceInfo* device = nullptr;
    // clang-format off
    if (m_app && m_app->devices() && Q_VERIFY(m_app->devices()->createDetachedDevice(m_hardwareId, &device)) && device)
        m_deviceInfo = QIfPtr<IfDeviceInfo>::adopt(device);
    // clang-format on
    if (m_deviceInfo)
        m_deviceInfo->setName(tr("ONVIF camera"));
    m_hardwareDevice.hardwareId = m_hardwareId;
    setCameraName(m_hardwareId);
    m_hardwareDevice.schema = schemaOf(m_deviceInfo.get());
    m_hardwareDevice.icon = QStringLiteral("cctv_camera");
    // clang-format off
    if (m_manager)
        Q_VERIFY(m_manager->addHardwareDevice(m_hardwareDevice));
    // clang-format on
    Q_ASSERTL(settings);
    IfSettings* sub = nullptr;
    // clang-format off
    if (settings && Q_VERIFY(settings->subgroup(m_hardwareId, &sub)) && sub)
        m_settings = QIfPtr<IfSettings>::adopt(sub);
    // clang-format on
    m_hardwareTimer.setSingleShot(true);
    m_hardwareTimer.setInterval(PublishDelayMsec);
    connect(&m_hardwareTimer, &QTimer::timeout, this, &QOnvifCamera::setHardwareDevice);
}

QOnvifCamera::~QOnvifCamera()
{
    // A change still waiting completes now, refused: its caller must not wait for a camera that is gone.
    finishAddressChange(false);
    disconnectDevice();
    // clang-format off
    if (m_manager)
        Q_VERIFY(m_manager->delHardwareDevice(m_hardwareId));
    // clang-format on
}

QByteArray QOnvifCamera::encodeCameraData(const QOnvifCameraData& data)
{
    QOnvifCameraData stored = data;
    stored.password = QString::fromLatin1(scramblePassword(data.password).toBase64());
    QBinIoWriter writer(binSize(stored));
    if (!writer.write(stored))
        return QByteArray();
    return writer.bytes();
}

QOnvifCameraData QOnvifCamera::decodeCameraData(const QByteArray& bytes)
{
    QOnvifCameraData data;
    data.clear();
    QBinIoReader reader(bytes);
    (void)reader.read(data); // a truncated record keeps the fields read so far
    // A password stored before it was scrambled is taken as it is.
    const QByteArray scrambled = QByteArray::fromBase64(data.password.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QString plain = scrambled.isEmpty() ? QString() : unscramblePassword(scrambled);
    if (!plain.isEmpty() || (!data.password.isEmpty() && scrambled == scramblePassword(QString())))
        data.password = plain;
    return data;
}

void QOnvifCamera::loadSettings()
{
    if (!Q_ASSERTL(m_settings))
        return;
    const QByteArray data = m_settings->value(QStringLiteral("cameraData"), QByteArray()).toByteArray();
    if (!Q_ASSERTL(!data.isEmpty()))
        return;
    const QOnvifCameraData camData = decodeCameraData(data);
    if (Q_ASSERTL(!camData.hardwareId.isEmpty()))
        setCameraData(camData);
}

bool QOnvifCamera::saveSettings()
{
    if (!Q_ASSERTL(m_settings))
        return false;
    m_settings->setValue(QStringLiteral("cameraData"), encodeCameraData(m_cameraData));
    return m_settings->sync();
}

void QOnvifCamera::setCameraData(const QOnvifCameraData& data)
{
    m_cameraData = data;
    m_cameraData.hardwareId = m_hardwareId;
    // The camera's texts are bounded where they are read; a record stored before that (or given
    // through the API) may hold any length, and a model of 15 MB held every start for minutes.
    for (QString* text : { &m_cameraData.manufacturer, &m_cameraData.model, &m_cameraData.firmware })
        QOnvifMessageParser::cut(*text, QOnvifMessageParser::MaxNameChars);
    if (m_deviceInfo)
        m_deviceInfo->setName(QStringLiteral("%1 %2").arg(m_cameraData.manufacturer, m_cameraData.model));
    m_hardwareDevice.manufacturer = m_cameraData.manufacturer;
    m_hardwareDevice.model = m_cameraData.model;
    m_hardwareDevice.login = m_cameraData.login;
    // The published device is answered to peers (HardwareDeviceList, HardwareGetDevice): no password.
    m_hardwareDevice.password.clear();
    m_hardwareDevice.address = m_cameraData.address;
    m_hardwareDevice.schema = schemaOf(m_deviceInfo.get());
    setHardwareDevice();
    for (QString& s : m_services)
        s.clear();
    m_services[Device] = m_cameraData.xaddrs.value(0);
    QUrl linkLocal;
    for (const QString& x : qAsConst(m_cameraData.xaddrs)) {
        const QUrl url(x);
        if (url.host().startsWith(QLatin1String("169.254."))) {
            linkLocal = url;
            break;
        }
    }
    if (linkLocal.isValid())
        m_networkUrl = linkLocal;
    else if (m_networkUrl.isEmpty())
        m_networkUrl = QUrl(m_services[Device]);
    setAddress(m_cameraData.address);
    creator().setCredentials(m_cameraData.login, m_cameraData.password);
}

void QOnvifCamera::setDebugTrace(bool on)
{
    QOnvifService::setDebugTrace(on);
    for (QOnvifService* service : subServices())
        service->setDebugTrace(on);
}

void QOnvifCamera::setTransferTimeout(int msec)
{
    QOnvifService::setTransferTimeout(msec);
    for (QOnvifService* service : subServices())
        service->setTransferTimeout(msec);
}

QList<QOnvifService*> QOnvifCamera::subServices() const
{
    QList<QOnvifService*> list;
    for (QOnvifService* service : std::initializer_list<QOnvifService*> { m_deviceIO, m_deviceEvents, m_mediaChannels })
        if (service)
            list << service;
    return list;
}

void QOnvifCamera::sendRequest(const QString& url, const QString& operation, bool sign, int kind)
{
    const QOnvifNamespaces ns { { QStringLiteral("tds"), QOnvifNs::tds } };
    postRequest(creator().simpleRequest(operation, ns, sign), url, kind);
}

void QOnvifCamera::connectDevice()
{
    m_connectTask.cancel();
    connectService();
    requestSystemDateAndTime();
    setState(tr("Getting device configuration..."), false);
    if (!m_deviceIO) {
        m_deviceIO = new QOnvifDeviceIO(m_app, m_manager, m_settings.get(), m_queue, this);
        connect(m_deviceIO, &QOnvifDeviceIO::inputListChanged, this, &QOnvifCamera::inputListChanged);
        connect(m_deviceIO, &QOnvifDeviceIO::outputListChanged, this, &QOnvifCamera::outputListChanged);
        connect(m_deviceIO, &QOnvifDeviceIO::serialPortsChanged, this, &QOnvifCamera::serialPortsChanged);
    }
    if (!m_mediaChannels) {
        m_mediaChannels = new QOnvifMediaChannels(m_app, m_manager, m_settings.get(), m_queue, this);
        connect(m_mediaChannels, &QOnvifMediaChannels::videoSourcesChanged, this, &QOnvifCamera::videoSourcesChanged);
        connect(m_mediaChannels, &QOnvifMediaChannels::audioSourcesChanged, this, &QOnvifCamera::audioSourcesChanged);
        connect(m_mediaChannels, &QOnvifMediaChannels::backChannelListChanged, this, &QOnvifCamera::backChannelListChanged);
    }
    if (!m_deviceEvents) {
        m_deviceEvents = new QOnvifDeviceEvents(m_app, m_manager, m_queue, this);
        connect(m_deviceEvents, &QOnvifDeviceEvents::eventServiceError, this, &QOnvifCamera::eventServiceError);
        connect(m_deviceEvents, &QOnvifDeviceEvents::inputStateChanged, m_deviceIO, &QOnvifDeviceIO::setInputState);
        connect(m_deviceEvents, &QOnvifDeviceEvents::outputStateChanged, m_deviceIO, &QOnvifDeviceIO::setOutputState);
    }
    for (QOnvifService* service : subServices())
        service->setCameraName(m_hardwareId);
    setDebugTrace(debugTrace());
    setTransferTimeout(transferTimeout());
}

void QOnvifCamera::disconnectDevice()
{
    m_connectTask.cancel();
    m_connectDelay = 0;
    m_timeCheckTask.cancel();
    m_timeCheckDelay = 0;
    if (m_deviceIO)
        m_deviceIO->stop();
    if (m_deviceEvents)
        m_deviceEvents->stop();
    if (m_mediaChannels)
        m_mediaChannels->clearChannels();
    m_connected = false;
    disconnectService();
    setState(tr("Device disconnected"), false);
}

void QOnvifCamera::reconnectDevice()
{
    disconnectDevice();
    scheduleConnect(500);
}

void QOnvifCamera::scheduleConnect(qint64 delay)
{
    m_connectTask.cancel();
    m_connectTask.set(this, &QOnvifCamera::connectDevice);
    m_connectTask.schedule(delay);
    m_connectDelay = delay;
}

void QOnvifCamera::changeAddress(const QString& address, std::function<void(bool)> done)
{
    // One change at a time: an earlier one still waiting is refused.
    finishAddressChange(false);
    disconnectDevice();
    m_addressDone = std::move(done);
    if (m_addressManager)
        m_addressManager->deleteLater();
    m_addressManager = new QBoundedNetworkAccess(this);
    QNetworkRequest request(m_networkUrl);
    const QByteArray body = creator().setNetworkInterfaces(address, m_interfaceToken);
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    request.setRawHeader("Content-Type", "application/soap+xml; charset=utf-8");
    QNetworkReply* reply = m_addressManager->post(request, body);
    watchSize(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply, address] { onAddressReply(reply, address); });
    m_addressTimer = new QTimer(reply);
    m_addressTimer->setSingleShot(true);
    connect(m_addressTimer, &QTimer::timeout, reply, &QNetworkReply::abort);
    m_addressTimer->start(m_changeTimeout);
}

void QOnvifCamera::onAddressReply(QNetworkReply* reply, const QString& address)
{
    reply->deleteLater();
    m_addressTimer = nullptr;
    if (!m_addressDone)
        return;
    bool tooLarge = false;
    const QByteArray body = takeBody(reply, tooLarge);
    QOnvifMessageParser parser(body);
    if (reply->error() != QNetworkReply::NoError) {
        const QString reason = parser.value(QStringLiteral("//*:Fault/*:Reason/*:Text"));
        const QString detail = parser.value(QStringLiteral("//*:Fault/*:Detail"));
        log(reason.isEmpty() && detail.isEmpty()
                ? reply->errorString()
                : reply->errorString() + QStringLiteral("\r\n%1 %2").arg(reason, detail));
        setState(tr("Unable to change IP address"), true);
        scheduleConnect(10000);
        finishAddressChange(false);
        return;
    }
    qint64 delay = 60000;
    if (parser.value(QStringLiteral("//*:RebootNeeded")) == QLatin1String("true")) {
        const QOnvifNamespaces ns { { QStringLiteral("tds"), QOnvifNs::tds } };
        QNetworkRequest request(m_networkUrl);
        const QByteArray reboot = creator().simpleRequest(QStringLiteral("tds:SystemReboot"), ns, true);
        request.setRawHeader("Content-Length", QByteArray::number(reboot.size()));
        request.setRawHeader("Content-Type", "application/soap+xml; charset=utf-8");
        QNetworkReply* r = m_addressManager->post(request, reboot);
        // Its answer is not read, but held to the same cap as the others until the reply goes.
        watchSize(r);
        connect(r, &QNetworkReply::finished, r, &QObject::deleteLater);
        delay = 180000;
    }
    log(QStringLiteral("IP address was changed to %1").arg(address));
    m_cameraData.address = address;
    m_hardwareDevice.address = address;
    restartTimer();
    if (!m_cameraData.xaddrs.isEmpty()) {
        QUrl first(m_cameraData.xaddrs.takeFirst());
        first.setHost(address);
        m_cameraData.xaddrs.prepend(first.toString());
        for (int s : { Device, Media, Imaging, Ptz, Analytics, DeviceIO, Events })
            m_services[s] = first.toString();
    }
    setState(tr("IP address was changed to %1. Reconnecting in several minutes.").arg(address), false);
    scheduleConnect(delay);
    saveSettings();
    finishAddressChange(true);
}

void QOnvifCamera::finishAddressChange(bool accepted)
{
    std::function<void(bool)> done = std::move(m_addressDone);
    m_addressDone = nullptr;
    if (done)
        done(accepted);
}

void QOnvifCamera::requestSystemDateAndTime()
{
    m_signedTimeCheck = false;
    sendRequest(m_services[Device], QStringLiteral("tds:GetSystemDateAndTime"), false, TimeCheck);
}

void QOnvifCamera::scheduleTimeCheck(qint64 delay)
{
    m_timeCheckTask.cancel();
    m_timeCheckTask.set(this, &QOnvifCamera::requestSystemDateAndTime);
    m_timeCheckTask.schedule(delay);
    m_timeCheckDelay = delay;
}

void QOnvifCamera::handleReply(int kind, const QVariant&, QOnvifMessageParser& parser, QNetworkReply*, bool failed,
    QStringList&)
{
    dispatch(kind, parser, failed);
}

void QOnvifCamera::handleBody(int kind, const QByteArray& body, bool failed)
{
    QOnvifMessageParser parser(body);
    dispatch(kind, parser, failed);
}

void QOnvifCamera::dispatch(int kind, QOnvifMessageParser& parser, bool failed)
{
    if (kind == Configuration && m_configurationWaiting > 0) {
        --m_configurationWaiting;
        if (!failed && dispatchConfiguration(parser))
            ++m_configurationRead;
        // Not one of the four answers could be read: the camera is not configured, so not connected.
        if (m_configurationWaiting == 0 && m_configurationRead == 0) {
            m_connected = false;
            scheduleTimeCheck(RetryMsec);
            setState(tr("Unable to get the device configuration."), true);
        }
        return;
    }
    if (failed) {
        if (kind == TimeCheck) {
            const QString reason = parser.value(QStringLiteral("//SOAP-ENV:Fault/SOAP-ENV:Reason/SOAP-ENV:Text"));
            // Once signed, a refusal is a failed check like any other: never a loop.
            if (!m_signedTimeCheck && reason.contains(QLatin1String("Sender not authorized"), Qt::CaseInsensitive)) {
                m_signedTimeCheck = true;
                sendRequest(m_services[Device], QStringLiteral("tds:GetSystemDateAndTime"), true, TimeCheck);
                return;
            }
            scheduleTimeCheck(RetryMsec);
            setState(tr("Unable to get the device configuration."), true);
        } else if (kind == SetTime) {
            scheduleTimeCheck(RetryMsec);
            setState(tr("Unable to synchronize the device with DVR time."), true);
        }
        return;
    }
    if (kind == TimeCheck)
        onSystemDateAndTime(parser);
    else if (dispatchConfiguration(parser))
        return;
    else if (kind == SetTime)
        requestConfiguration();
}

bool QOnvifCamera::dispatchConfiguration(QOnvifMessageParser& parser)
{
    if (parser.exists(QStringLiteral("//*:GetDeviceInformationResponse")))
        onDeviceInformation(parser);
    else if (parser.exists(QStringLiteral("//*:GetCapabilitiesResponse")))
        onCapabilities(parser);
    else if (parser.exists(QStringLiteral("//*:GetNetworkProtocolsResponse")))
        onNetworkProtocols(parser);
    else if (parser.exists(QStringLiteral("//*:GetNetworkInterfacesResponse")))
        onNetworkInterfaces(parser);
    else
        return false;
    return true;
}

void QOnvifCamera::onSystemDateAndTime(QOnvifMessageParser& parser)
{
    const auto v = [&](const char* path) { return decimal(parser.value(QLatin1String(path))); };
    const QDateTime camera(QDate(v("//tt:UTCDateTime/tt:Date/tt:Year"), v("//tt:UTCDateTime/tt:Date/tt:Month"),
                               v("//tt:UTCDateTime/tt:Date/tt:Day")),
        QTime(v("//tt:UTCDateTime/tt:Time/tt:Hour"), v("//tt:UTCDateTime/tt:Time/tt:Minute"),
            v("//tt:UTCDateTime/tt:Time/tt:Second")),
        Qt::UTC);
    const QString timeZone = parser.value(QStringLiteral("//tt:TimeZone/tt:TZ"));
    const QString daylight = parser.value(QStringLiteral("//tt:DaylightSavings"));
    // 64-bit: a clock decades off must not wrap into a small difference.
    const qint64 difference = camera.isValid() ? qAbs(m_clock().secsTo(camera)) : 0;
    if (difference <= 4) {
        requestConfiguration();
        return;
    }
    log(QStringLiteral("Camera time: %1. Synchronizing with server time.").arg(camera.toString(Qt::TextDate)));
    synchronizeTime(camera, timeZone, daylight);
}

void QOnvifCamera::synchronizeTime(const QDateTime& cameraTime, const QString& timeZone, const QString& daylightSavings)
{
    m_timeCheckTask.cancel();
    // Signed with the camera's own time, so that a camera whose clock is wrong still accepts it.
    postRequest(creator().setSystemDateAndTime(cameraTime, m_clock().addSecs(1), timeZone, daylightSavings),
        m_services[Device], SetTime);
    scheduleTimeCheck(RecheckMsec);
}

void QOnvifCamera::requestConfiguration()
{
    if (m_connected)
        return;
    m_connected = true;
    m_configurationWaiting = 4;
    m_configurationRead = 0;
    for (const char* op : { "tds:GetNetworkInterfaces", "tds:GetCapabilities", "tds:GetDeviceInformation",
             "tds:GetNetworkProtocols" })
        sendRequest(m_services[Device], QString::fromLatin1(op), true, Configuration);
    setState(tr("Device connected"), false);
}

QString QOnvifCamera::serviceAddress(const QString& text) const
{
    if (text.isEmpty())
        return QString();
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() ? text : m_services[Device];
}

void QOnvifCamera::onCapabilities(QOnvifMessageParser& parser)
{
    m_cameraData.onvifVersion.major = decimal(parser.value(QStringLiteral("//tt:SupportedVersions[last()]/tt:Major")));
    m_cameraData.onvifVersion.minor = decimal(parser.value(QStringLiteral("//tt:SupportedVersions[last()]/tt:Minor")));
    const std::pair<int, const char*> paths[] = { { Device, "//tt:Device/tt:XAddr" }, { Imaging, "//tt:Imaging/tt:XAddr" },
        { Media, "//tt:Media/tt:XAddr" }, { Ptz, "//tt:PTZ/tt:XAddr" }, { Analytics, "//tt:Analytics/tt:XAddr" },
        { DeviceIO, "//tt:DeviceIO/tt:XAddr" }, { Events, "//tt:Events/tt:XAddr" },
        { Recording, "//tt:Recording/tt:XAddr" }, { Search, "//tt:Search/tt:XAddr" }, { Replay, "//tt:Replay/tt:XAddr" } };
    for (const auto& p : paths) {
        const QString text = parser.value(QLatin1String(p.second));
        // The device address keeps its value when the camera names none that parses, and also when
        // it names none at all: the camera answered on it, and a reconnection needs it.
        if (p.first == Device && (text.isEmpty() || serviceAddress(text) == m_services[Device]))
            continue;
        m_services[p.first] = serviceAddress(text);
    }
    QOnvifStreamingOptions& s = m_cameraData.streamingOptions;
    s.hasMulticast = parser.value(QStringLiteral("//tt:Media/tt:StreamingCapabilities/tt:RTPMulticast")) == QLatin1String("true");
    s.hasRtpTcp = parser.value(QStringLiteral("//tt:Media/tt:StreamingCapabilities/tt:RTP_TCP")) == QLatin1String("true");
    s.hasRtpRtspTcp
        = parser.value(QStringLiteral("//tt:Media/tt:StreamingCapabilities/tt:RTP_RTSP_TCP")) == QLatin1String("true");
    if (Q_ASSERTL(m_mediaChannels)) {
        m_mediaChannels->setDevice(m_cameraData, m_services);
        m_mediaChannels->startDiscovery();
    }
    m_pendingLists = 2;
    if (!m_services[DeviceIO].isEmpty() && Q_ASSERTL(m_deviceIO)) {
        m_deviceIO->setDevice(m_cameraData, m_services);
        m_deviceIO->start();
        m_pendingLists += 2;
    }
    if (m_services[Events].isEmpty())
        m_pendingLists = -1;
    saveSettings();
}

void QOnvifCamera::onDeviceInformation(QOnvifMessageParser& parser)
{
    const QString manufacturer
        = parser.value(QStringLiteral("//*:GetDeviceInformationResponse/*:Manufacturer"), true,
            QOnvifMessageParser::MaxNameChars);
    if (!manufacturer.isEmpty())
        m_cameraData.manufacturer = manufacturer;
    const QString model = parser.value(
        QStringLiteral("//*:GetDeviceInformationResponse/*:Model"), true, QOnvifMessageParser::MaxNameChars);
    if (!model.isEmpty()) {
        m_cameraData.model = model;
        if (m_cameraData.model == m_cameraData.manufacturer)
            m_cameraData.model.clear();
    }
    m_cameraData.firmware = parser.value(QStringLiteral("//*:GetDeviceInformationResponse/*:FirmwareVersion"),
        true, QOnvifMessageParser::MaxNameChars);
    if (m_deviceInfo)
        m_deviceInfo->setName(QStringLiteral("%1 %2").arg(m_cameraData.manufacturer, m_cameraData.model));
    m_hardwareDevice.manufacturer = m_cameraData.manufacturer;
    m_hardwareDevice.model = m_cameraData.model;
    restartTimer();
    saveSettings();
}

void QOnvifCamera::onNetworkInterfaces(QOnvifMessageParser& parser)
{
    m_interfaceToken = parser.value(QStringLiteral("//*:NetworkInterfaces/@token"));
    const QString linkLocal = parser.value(QStringLiteral("//*:IPv4/*:Config/*:LinkLocal/*:Address"));
    if (!linkLocal.isEmpty())
        m_networkUrl.setHost(linkLocal);
}

void QOnvifCamera::onNetworkProtocols(QOnvifMessageParser& parser)
{
    const std::pair<const char*, qint32*> protocols[] = { { "RTSP", &m_cameraData.rtspPort },
        { "HTTP", &m_cameraData.httpPort }, { "HTTPS", &m_cameraData.httpsPort } };
    // Each protocol item is read in its own context: names are compared here, never spliced into a path.
    QXmlResultItems items;
    parser.evaluate(QStringLiteral("//*:NetworkProtocols"), items);
    QList<std::pair<QString, std::pair<QString, QString>>> found;
    for (QXmlItem item = items.next(); !item.isNull(); item = items.next()) {
        parser.setFocus(item);
        found.append({ parser.value(QStringLiteral("./*:Name")),
            { parser.value(QStringLiteral("./*:Enabled")), parser.values(QStringLiteral("./*:Port")).value(0) } });
    }
    for (const auto& p : protocols) {
        for (const auto& f : qAsConst(found)) {
            if (f.first != QLatin1String(p.first))
                continue;
            if (f.second.first == QLatin1String("true"))
                *p.second = decimal(f.second.second.trimmed());
            break;
        }
    }
    m_hardwareDevice.httpPort = m_cameraData.httpPort;
    m_hardwareDevice.httpsPort = m_cameraData.httpsPort;
    restartTimer();
    saveSettings();
}

void QOnvifCamera::setState(const QString& text, bool error)
{
    if (m_manager)
        m_manager->setHardwareState(m_hardwareId, QHardwareState { text, error });
}

void QOnvifCamera::listChanged(bool counts, const QString& type, const QStringList& names)
{
    if (counts && --m_pendingLists == 0 && m_deviceEvents)
        m_deviceEvents->start(m_services[Events], m_cameraData.login, m_cameraData.password);
    if (m_deviceInfo) {
        for (int i = 0; i < names.size(); ++i) {
            m_deviceInfo->setMaskBit(type, i, true, 1, -1);
            m_deviceInfo->setItemName(type, i, names.at(i));
        }
        const int size = m_deviceInfo->mask(type, 1, -1).size();
        for (int i = names.size(); i < size; ++i)
            m_deviceInfo->setMaskBit(type, i, false, 1, -1);
    }
    m_hardwareDevice.schema = schemaOf(m_deviceInfo.get());
    restartTimer();
}

void QOnvifCamera::inputListChanged()
{
    listChanged(true, QStringLiteral("input"), m_deviceIO ? m_deviceIO->inputNames() : QStringList());
}

void QOnvifCamera::outputListChanged()
{
    listChanged(true, QStringLiteral("output"), m_deviceIO ? m_deviceIO->outputNames() : QStringList());
}

void QOnvifCamera::serialPortsChanged()
{
    listChanged(false, QStringLiteral("serial"), m_deviceIO ? m_deviceIO->serialPortNames() : QStringList());
}

void QOnvifCamera::videoSourcesChanged()
{
    QStringList names;
    const QList<QOnvifVideoSource> sources = m_mediaChannels ? m_mediaChannels->videoSources() : QList<QOnvifVideoSource>();
    for (const QOnvifVideoSource& s : sources)
        names << s.name;
    // The events see the sources first: the subscription may start right after.
    if (m_deviceEvents)
        m_deviceEvents->setVideoSources(sources);
    listChanged(true, QStringLiteral("video"), names);
}

void QOnvifCamera::audioSourcesChanged()
{
    QStringList names;
    const QList<QOnvifAudioSource> sources = m_mediaChannels ? m_mediaChannels->audioSources() : QList<QOnvifAudioSource>();
    for (const QOnvifAudioSource& s : sources)
        names << s.name;
    if (m_deviceEvents)
        m_deviceEvents->setAudioSources(sources);
    listChanged(true, QStringLiteral("audio"), names);
}

void QOnvifCamera::backChannelListChanged()
{
    listChanged(false, QStringLiteral("audioback"), m_mediaChannels ? m_mediaChannels->backChannelList() : QStringList());
}

void QOnvifCamera::eventServiceError(const QString& message)
{
    setState(message, true);
}

void QOnvifCamera::setHardwareDevice()
{
    // clang-format off
    if (m_manager)
        Q_VERIFY(m_manager->setHardwareDevice(m_hardwareDevice));
    // clang-format on
}
