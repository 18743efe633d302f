#include "qonvifnetworkdiscovery.h"

#include "ifapplog.h"
#include "interfaces/iftask.h"
#include "qassert.h"
#include "qonvifmessageparser.h"
#include "qonvifnamespaces.h"
#include "qonvifsoapenvelope.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QUrl>
#include <QtCore/QUuid>
#include <QtNetwork/QNetworkInterface>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QUdpSocket>

namespace {

const QString kSource = QStringLiteral("OnvifDiscovery");
const QString kCategory = QStringLiteral("Core");
const QString kWsa04 = QStringLiteral("http://schemas.xmlsoap.org/ws/2004/08/addressing");
const QString kDiscovery = QStringLiteral("http://schemas.xmlsoap.org/ws/2005/04/discovery");
const QString kNetwork = QStringLiteral("http://www.onvif.org/ver10/network/wsdl");
const QString kNameScope = QStringLiteral("onvif://www.onvif.org/name/");
const QString kHardwareScope = QStringLiteral("onvif://www.onvif.org/hardware/");
const QHostAddress kGroupIPv4(QStringLiteral("239.255.255.250"));
const QHostAddress kGroupIPv6(QStringLiteral("FF02::C"));

QOnvifService::Options serviceOptions()
{
    QOnvifService::Options options;
    options.source = kSource;
    options.tagging = QOnvifService::Tagging::XAddr;
    return options;
}

QString scopeValue(const QStringList& scopes, const QString& prefix)
{
    for (const QString& scope : scopes) {
        if (scope.startsWith(prefix)) {
            QString value = scope.mid(prefix.size());
            if (value.contains(QLatin1Char('%')))
                value = QUrl::fromPercentEncoding(value.toUtf8());
            return value;
        }
    }
    return QString();
}

// Only these choose where the workstation posts its requests.
bool isWebAddress(const QString& xaddr)
{
    const QUrl url(xaddr);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

QOnvifNetworkDiscovery::QOnvifNetworkDiscovery(IfAppLog* log, IfTaskScheduler* scheduler, QObject* parent)
    : QOnvifService(log, serviceOptions(), parent)
    , m_log(log)
    , m_task(scheduler)
{
}

QOnvifNetworkDiscovery::~QOnvifNetworkDiscovery() { m_task.cancel(); }

void QOnvifNetworkDiscovery::info(const QString& text, const QString& category) const
{
    if (m_log)
        m_log->info(text, kSource, category.isEmpty() ? kCategory : category);
}

void QOnvifNetworkDiscovery::setProbeTarget(const QHostAddress& address, quint16 port)
{
    m_probeAddress = address;
    m_probePort = port;
}

QByteArray QOnvifNetworkDiscovery::buildProbeMessage(
    const QString& types, const QString& scopes, const QString& messageId)
{
    QOnvifSoapEnvelope env({ { QStringLiteral("wsa"), kWsa04 }, { QStringLiteral("d"), kDiscovery },
        { QStringLiteral("dn"), kNetwork } });
    env.addHeader(QStringLiteral("wsa:MessageID"), messageId);
    env.addHeader(QStringLiteral("wsa:Action"), kDiscovery + QStringLiteral("/Probe"));
    env.addHeader(QStringLiteral("wsa:To"), QStringLiteral("urn:schemas-xmlsoap-org:ws:2005:04:discovery"));
    QDomElement probe = env.element(QStringLiteral("d:Probe"));
    probe.appendChild(env.element(QStringLiteral("d:Types"), types));
    probe.appendChild(env.element(QStringLiteral("d:Scopes"), scopes));
    env.addBody(probe);
    return env.toByteArray();
}

void QOnvifNetworkDiscovery::startDiscovery()
{
    m_task.cancel();
    if (m_discoveryRunning)
        cancelDiscovery();
    m_cameras.clear();
    m_order.clear();
    m_probesSent = 0;
    openSockets();
    m_discoveryRunning = true;
    info(tr("Starting..."));
    m_probeMessageId = QStringLiteral("uuid:%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
    m_probeMessage = buildProbeMessage(QStringLiteral("dn:NetworkVideoTransmitter"), QString(), m_probeMessageId);
    sendProbe();
    m_repeatCount = 3;
    m_repeatDelay = m_fixedRepeatDelay > 0 ? m_fixedRepeatDelay
                                           : qRound(QRandomGenerator::global()->generateDouble() * 200 + 50);
    m_task.set(this, &QOnvifNetworkDiscovery::discoveryRepeat);
    m_task.schedule(m_repeatDelay);
}

void QOnvifNetworkDiscovery::openSockets()
{
    if (m_probePort != 0) {
        // One socket on the target's own protocol, joined to no group.
        openSocket(m_probeAddress.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress(QHostAddress::LocalHostIPv6)
                                                                              : QHostAddress(QHostAddress::LocalHost),
            m_probeAddress.protocol() == QAbstractSocket::IPv6Protocol);
        return;
    }
    openSocket(QHostAddress(QHostAddress::AnyIPv4), false);
    openSocket(QHostAddress(QHostAddress::AnyIPv6), true);
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.isLoopback())
                continue;
            if (address.protocol() == QAbstractSocket::IPv4Protocol)
                openSocket(address, false);
            else if (address.protocol() == QAbstractSocket::IPv6Protocol)
                openSocket(address, true);
        }
    }
}

void QOnvifNetworkDiscovery::openSocket(const QHostAddress& address, bool ipv6)
{
    auto* socket = new QUdpSocket(this);
    bool ok = socket->bind(address, 0, QAbstractSocket::ShareAddress);
    if (ok && m_probePort == 0)
        ok = socket->joinMulticastGroup(ipv6 ? kGroupIPv6 : kGroupIPv4);
    if (ok) {
        socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
        connect(socket, &QUdpSocket::readyRead, this, [this, socket] { readDatagrams(socket); }, Qt::DirectConnection);
    }
    (ipv6 ? m_udpSocketsIPv6 : m_udpSockets).append(socket);
}

void QOnvifNetworkDiscovery::closeSockets()
{
    for (QUdpSocket* socket : qAsConst(m_udpSockets) + m_udpSocketsIPv6) {
        socket->close();
        socket->disconnect(this);
        socket->deleteLater();
    }
    m_udpSockets.clear();
    m_udpSocketsIPv6.clear();
}

void QOnvifNetworkDiscovery::sendProbe()
{
    ++m_probesSent;
    if (m_probePort != 0) {
        for (QUdpSocket* socket : qAsConst(m_udpSockets) + m_udpSocketsIPv6)
            socket->writeDatagram(m_probeMessage, m_probeAddress, m_probePort);
        return;
    }
    for (QUdpSocket* socket : qAsConst(m_udpSockets))
        socket->writeDatagram(m_probeMessage, kGroupIPv4, DiscoveryPort);
    for (QUdpSocket* socket : qAsConst(m_udpSocketsIPv6))
        socket->writeDatagram(m_probeMessage, kGroupIPv6, DiscoveryPort);
}

void QOnvifNetworkDiscovery::discoveryRepeat()
{
    // An injected target has only the sockets of its own protocol.
    const bool sockets = m_probePort != 0 ? !(m_udpSockets.isEmpty() && m_udpSocketsIPv6.isEmpty())
                                          : !m_udpSockets.isEmpty() && !m_udpSocketsIPv6.isEmpty();
    if (!Q_ASSERTL(sockets && m_discoveryRunning))
        return;
    sendProbe();
    --m_repeatCount;
    if (m_repeatCount <= 0) {
        m_task.set(this, &QOnvifNetworkDiscovery::updDiscoveryStop);
        m_task.schedule(StopAfterLastProbeMsec);
        return;
    }
    m_repeatDelay = qMin<qint64>(m_repeatDelay * 2, 500);
    m_task.set(this, &QOnvifNetworkDiscovery::discoveryRepeat);
    m_task.schedule(m_repeatDelay);
}

void QOnvifNetworkDiscovery::readDatagrams(QUdpSocket* socket)
{
    while (socket->hasPendingDatagrams()) {
        QByteArray payload;
        payload.resize(int(qMax<qint64>(socket->pendingDatagramSize(), 0)));
        const qint64 size = socket->readDatagram(payload.data(), payload.size());
        if (size < 0)
            break;
        payload.resize(int(size));
        handleDatagram(payload);
    }
}

void QOnvifNetworkDiscovery::handleDatagram(const QByteArray& payload)
{
    Q_ASSERTL(m_discoveryRunning);
    QOnvifMessageParser parser(payload);
    // An answer to another probe (or to none) is not ours to take.
    const QString relatesTo = parser.value(QStringLiteral("/SOAP-ENV:Envelope/SOAP-ENV:Header/*:RelatesTo"));
    if (m_probeMessageId.isEmpty() || relatesTo != m_probeMessageId)
        return;
    QStringList xaddrs;
    const QStringList announced
        = parser.value(QStringLiteral("//d:ProbeMatches/d:ProbeMatch/d:XAddrs")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& xaddr : announced) {
        if (!isWebAddress(xaddr))
            continue;
        // A login in the address would reach the lists, the logs and the stored record.
        QUrl url(xaddr);
        if (!url.userInfo().isEmpty()) {
            url.setUserInfo(QString());
            xaddrs << url.toString();
        } else {
            xaddrs << xaddr;
        }
    }
    const QString first = xaddrs.value(0);
    if (first.isEmpty() || m_cameras.contains(first) || m_cameras.size() >= MaxCameras)
        return;
    QOnvifCameraData camera;
    camera.address = QUrl(first).host(QUrl::FullyDecoded);
    camera.manufacturer = tr("ONVIF");
    camera.model = cameraName(parser.value(QStringLiteral("//d:ProbeMatches/d:ProbeMatch/d:Scopes")));
    QOnvifMessageParser::cut(camera.model, QOnvifMessageParser::MaxNameChars);
    if (camera.model.isEmpty())
        camera.model = tr("Camera");
    camera.xaddrs = xaddrs;
    m_cameras.insert(first, camera);
    m_order << first;
}

QString QOnvifNetworkDiscovery::cameraName(const QString& scopeText)
{
    const QStringList scopes = scopeText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString name = scopeValue(scopes, kNameScope);
    const QString hardware = scopeValue(scopes, kHardwareScope);
    if (name.contains(hardware))
        return name;
    if (!name.isEmpty())
        return QStringLiteral("%1 %2").arg(name, hardware);
    return hardware;
}

void QOnvifNetworkDiscovery::updDiscoveryStop()
{
    closeSockets();
    m_repeatCount = 0;
    connectService();
    info(tr("%1 devices found. Getting device information...").arg(m_cameras.size()));
    m_pendingReplies = m_cameras.size();
    const QByteArray request = creator().simpleRequest(
        QStringLiteral("tds:GetDeviceInformation"), { { QStringLiteral("tds"), QOnvifNs::tds } }, false);
    for (const QString& xaddr : qAsConst(m_order)) {
        if (!Q_ASSERTL(m_discoveryRunning && networkManager()))
            break;
        setAddress(QUrl(xaddr).host());
        postRequest(request, xaddr, 0);
    }
    m_task.set(this, &QOnvifNetworkDiscovery::networkTimeout);
    m_task.schedule(DeviceInformationTimeoutMsec);
}

void QOnvifNetworkDiscovery::handleReply(
    int, const QVariant& extra, QOnvifMessageParser& parser, QNetworkReply*, bool failed, QStringList& errors)
{
    const QString xAddr = extra.toString();
    const QUrl url(xAddr);
    if (failed) {
        // The error is the camera's, logged under its host and port.
        info(errors.join(QStringLiteral("\r\n")), url.authority());
        errors.clear();
    } else if (parser.exists(QStringLiteral("//tds:GetDeviceInformationResponse"))) {
        if (Q_ASSERTL(m_cameras.contains(xAddr))) {
            QOnvifCameraData& camera = m_cameras[xAddr];
            const QString model = parser.value(QStringLiteral("//tds:GetDeviceInformationResponse/tds:Model"),
                true, QOnvifMessageParser::MaxNameChars);
            const QString manufacturer
                = parser.value(QStringLiteral("//tds:GetDeviceInformationResponse/tds:Manufacturer"), true,
                    QOnvifMessageParser::MaxNameChars);
            if (!model.isEmpty())
                camera.model = model;
            if (!manufacturer.isEmpty())
                camera.manufacturer = manufacturer;
            camera.firmware
                = parser.value(QStringLiteral("//tds:GetDeviceInformationResponse/tds:FirmwareVersion"), true,
                    QOnvifMessageParser::MaxNameChars);
        }
    }
    if (--m_pendingReplies <= 0) {
        m_task.cancel();
        finishDiscovery();
    }
}

void QOnvifNetworkDiscovery::networkTimeout()
{
    m_task.cancel();
    if (!m_discoveryRunning)
        return;
    info(tr("Network timeout!"));
    finishDiscovery();
}

void QOnvifNetworkDiscovery::finishDiscovery()
{
    Q_ASSERTL(m_discoveryRunning == true);
    m_discoveryRunning = false;
    info(tr("Stopped"));
    disconnectService();
}

void QOnvifNetworkDiscovery::cancelDiscovery()
{
    m_task.cancel();
    closeSockets();
    disconnectService();
    m_repeatCount = 0;
    m_discoveryRunning = false;
    info(tr("Canceled"));
    m_pendingReplies = 0;
}

QList<QHardwareDeviceData> QOnvifNetworkDiscovery::discoveredDevices() const
{
    QList<QHardwareDeviceData> devices;
    for (const QString& key : m_order) {
        const QOnvifCameraData& camera = m_cameras[key];
        QHardwareDeviceData device;
        device.manufacturer = camera.manufacturer;
        device.model = camera.model;
        device.address = camera.address;
        device.parameters << QHardwareDeviceParameter { QStringLiteral("XAddrs"), camera.xaddrs.join(QLatin1Char(' ')) };
        device.parameters << QHardwareDeviceParameter { QStringLiteral("firmware"), camera.firmware };
        devices << device;
    }
    return devices;
}
