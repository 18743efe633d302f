#include "qonvifdeviceio.h"

#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxyservice.h"
#include "interfaces/ifsettings.h"
#include "qassert.h"
#include "qhardwareiochannelhelpers.h"
#include "qonvifmessageparser.h"
#include "qonvifnamespaces.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkReply>
#include <QtXmlPatterns/QXmlResultItems>

#include <cmath>

namespace {

QOnvifService::Options serviceOptions()
{
    QOnvifService::Options o;
    o.source = QStringLiteral("OnvifDeviceIO");
    o.tagging = QOnvifService::Tagging::CmdType;
    o.httpAuthentication = true;
    return o;
}

int decimal(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

QOnvifCameraInfo cameraInfo(const QOnvifCameraData& data)
{
    QOnvifCameraInfo info;
    info.address = data.address;
    info.manufacturer = data.manufacturer;
    info.model = data.model;
    return info;
}

} // namespace

QOnvifDeviceIO::QOnvifDeviceIO(
    IfApp* app, IfHardwareManager* hardwareManager, IfSettings* settings, IfTaskScheduler* queue, QObject* parent)
    : QOnvifService(app ? app->log() : nullptr, serviceOptions(), parent)
    , m_app(app)
    , m_hwManager(hardwareManager)
    , m_settings(settings)
    , m_queue(queue)
{
    for (int i = 0; i < 10; ++i)
        m_services << QString();
}

QOnvifDeviceIO::~QOnvifDeviceIO()
{
    stop();
    m_settings.reset();
}

void QOnvifDeviceIO::setDevice(const QOnvifCameraData& camera, const QStringList& services)
{
    m_cameraData = camera;
    m_services = services;
    while (m_services.size() < 10)
        m_services << QString();
    setAddress(camera.address);
    creator().setCredentials(camera.login, camera.password);
}

void QOnvifDeviceIO::start()
{
    connectService();
    sendSimple(QStringLiteral("tmd:GetDigitalInputs"), DigitalInputs);
    sendSimple(QStringLiteral("tmd:GetRelayOutputs"), RelayOutputs);
    sendSimple(QStringLiteral("tmd:GetSerialPorts"), SerialPorts);
}

void QOnvifDeviceIO::stop()
{
    disconnectService();
    cancelPendingOutputs();
    for (InputEntry* e : qAsConst(m_inputs))
        if (e->input)
            e->input->stop();
    qDeleteAll(m_inputs);
    m_inputs.clear();
    m_inputTokenMap.clear();
    removeOutputs();
    for (SerialEntry* e : qAsConst(m_serialPorts))
        if (e->port)
            e->port->stop();
    qDeleteAll(m_serialPorts);
    m_serialPorts.clear();
    m_serialTokenMap.clear();
}

void QOnvifDeviceIO::removeOutputs()
{
    for (OutputEntry* e : qAsConst(m_outputs))
        if (e->output)
            e->output->stop();
    qDeleteAll(m_outputs);
    m_outputs.clear();
    m_outputTokenMap.clear();
}

QStringList QOnvifDeviceIO::inputNames() const
{
    QStringList names;
    for (const InputEntry* e : m_inputs)
        names << e->input->channelName();
    return names;
}

QStringList QOnvifDeviceIO::outputNames() const
{
    QStringList names;
    for (const OutputEntry* e : m_outputs)
        names << e->output->channelName();
    return names;
}

QStringList QOnvifDeviceIO::serialPortNames() const
{
    QStringList names;
    for (const SerialEntry* e : m_serialPorts)
        names << e->name;
    return names;
}

QHardwareInputChannelHelper* QOnvifDeviceIO::inputHelper(int i) const
{
    return i >= 0 && i < m_inputs.size() ? m_inputs[i]->input.get() : nullptr;
}

QHardwareOutputChannelHelper* QOnvifDeviceIO::outputHelper(int i) const
{
    return i >= 0 && i < m_outputs.size() ? m_outputs[i]->output.get() : nullptr;
}

QHardwareChannelHelper* QOnvifDeviceIO::serialHelper(int i) const
{
    return i >= 0 && i < m_serialPorts.size() ? m_serialPorts[i]->port.get() : nullptr;
}

QOnvifOutputSettings QOnvifDeviceIO::outputSettings(int i) const
{
    return i >= 0 && i < m_outputs.size() ? m_outputs[i]->relay : QOnvifOutputSettings();
}

QOnvifSerialPortConfig QOnvifDeviceIO::serialConfig(int i) const
{
    return i >= 0 && i < m_serialPorts.size() ? m_serialPorts[i]->configuration : QOnvifSerialPortConfig();
}

QOnvifSerialPortOptions QOnvifDeviceIO::serialOptions(int i) const
{
    return i >= 0 && i < m_serialPorts.size() ? m_serialPorts[i]->options : QOnvifSerialPortOptions();
}

int QOnvifDeviceIO::delaySeconds(const QString& duration)
{
    static const QRegularExpression nonDigits(QStringLiteral("[^0-9]"));
    const QStringList parts = duration.split(nonDigits, Qt::SkipEmptyParts);
    return parts.isEmpty() ? 0 : decimal(parts.last());
}

int QOnvifDeviceIO::stopBitTenths(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 1e8)
        return 0;
    return int(std::round(v * 10.0));
}

void QOnvifDeviceIO::post(const QByteArray& body, int kind, const QVariant& extra, PendingOutput* pending)
{
    QNetworkReply* reply = postRequest(body, m_services.value(1), kind, extra);
    if (!pending)
        return;
    if (!reply) {
        pending->cmd->setResult(false);
        return;
    }
    // The command completes from the camera's answer, or with 6 when the camera stays silent.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, reply] { completeOutput(reply, IfCmdBase::Timeout); });
    pending->timer = timer;
    m_pendingOutputs.insert(reply, *pending);
    timer->start(m_setOutputTimeout);
}

void QOnvifDeviceIO::sendSimple(const QString& operation, int kind)
{
    const QOnvifNamespaces ns { { QStringLiteral("tmd"), QOnvifNs::tmd } };
    post(creator().simpleRequest(operation, ns, true), kind);
}

void QOnvifDeviceIO::completeOutput(QNetworkReply* reply, int status)
{
    auto it = m_pendingOutputs.find(reply);
    if (it == m_pendingOutputs.end())
        return;
    const PendingOutput pending = it.value();
    m_pendingOutputs.erase(it);
    pending.timer->deleteLater();
    if (status == IfCmdBase::Success)
        pending.cmd->setResult(true);
    else
        pending.cmd->setError(status);
}

void QOnvifDeviceIO::cancelPendingOutputs()
{
    const auto pending = m_pendingOutputs;
    m_pendingOutputs.clear();
    for (const PendingOutput& p : pending) {
        p.timer->deleteLater();
        p.cmd->setError(IfCmdBase::Failed);
    }
}

void QOnvifDeviceIO::handleReply(int kind, const QVariant& extra, QOnvifMessageParser& parser, QNetworkReply* reply,
    bool failed, QStringList&)
{
    dispatch(kind, extra, parser, failed, reply);
}

void QOnvifDeviceIO::handleBody(int kind, const QVariant& extra, const QByteArray& body, bool failed)
{
    QOnvifMessageParser parser(body);
    dispatch(kind, extra, parser, failed, nullptr);
}

void QOnvifDeviceIO::dispatch(int kind, const QVariant& extra, QOnvifMessageParser& parser, bool failed, QNetworkReply* reply)
{
    switch (kind) {
    case DigitalInputs:
        if (!failed)
            addInputs(parser);
        emit inputListChanged();
        break;
    case RelayOutputs:
        if (!failed)
            addOutputs(parser);
        emit outputListChanged();
        break;
    case SerialPorts:
        if (!failed)
            addSerialPorts(parser);
        emit serialPortsChanged();
        break;
    case SetRelayOutputSettings:
        // Refused or not, the outputs are rebuilt from what the camera now reports.
        removeOutputs();
        sendSimple(QStringLiteral("tmd:GetRelayOutputs"), RelayOutputs);
        break;
    case SetSerialPortConfiguration:
        post(creator().serialPortRequest(QStringLiteral("tmd:GetSerialPortConfiguration"), extra.toString()));
        break;
    default:
        break;
    }
    if (failed) {
        completeOutput(reply, IfCmdBase::Failed);
        return;
    }
    if (parser.exists(QStringLiteral("//*:SetRelayOutputStateResponse"))) {
        const QVariantList request = extra.toList();
        if (request.size() == 2)
            setOutputState(request.at(0).toString(), request.at(1).toBool());
        completeOutput(reply, IfCmdBase::Success);
        return;
    }
    // Any other answer to a relay request is no confirmation.
    completeOutput(reply, IfCmdBase::Failed);
    if (parser.exists(QStringLiteral("//*:GetSerialPortConfigurationResponse")))
        readSerialConfig(parser);
    else if (parser.exists(QStringLiteral("//*:GetSerialPortConfigurationOptionsResponse")))
        readSerialOptions(parser);
    else if (parser.exists(QStringLiteral("//*:SendReceiveSerialCommandResponse")))
        readSerialData(parser, extra.toString());
}

void QOnvifDeviceIO::addInputs(QOnvifMessageParser& parser)
{
    const QStringList tokens
        = parser.values(QStringLiteral("//*:GetDigitalInputsResponse/*:DigitalInputs/@token"), true,
            QOnvifMessageParser::MaxNameChars);
    for (const QString& token : tokens) {
        const int position = m_inputs.size();
        auto* input = new InputEntry;
        input->token = token;
        input->input.reset(new QHardwareInputChannelHelper(m_cameraData.hardwareId, position, m_app, m_queue, m_hwManager));
        input->input->setConfigView(QStringLiteral("HardwareInputConfigView"));
        input->input->setNormalStateAvailable(false);
        input->input->start();
        // clang-format off
        Q_VERIFY(input->input->proxy()->registerHandlerForAdmin(this, &QOnvifDeviceIO::getInputConfig));
        // clang-format on
        m_inputTokenMap.insert(token, position);
        m_inputs.append(input);
    }
}

void QOnvifDeviceIO::addOutputs(QOnvifMessageParser& parser)
{
    QXmlResultItems items;
    parser.evaluate(QStringLiteral("//*:RelayOutputs"), items);
    for (QXmlItem item = items.next(); !item.isNull(); item = items.next()) {
        parser.setFocus(item);
        auto* entry = new OutputEntry;
        entry->relay.token
            = parser.value(QStringLiteral("./@token"), true, QOnvifMessageParser::MaxNameChars);
        entry->relay.mode = parser.value(QStringLiteral("./*:Properties/*:Mode"));
        entry->relay.idleState = parser.value(QStringLiteral("./*:Properties/*:IdleState"));
        entry->relay.delayTime = delaySeconds(parser.value(QStringLiteral("./*:Properties/*:DelayTime")));
        const int position = m_outputs.size();
        entry->output.reset(
            new QHardwareOutputChannelHelper(m_cameraData.hardwareId, position, m_app, m_queue, m_hwManager));
        entry->output->setConfigView(QStringLiteral("OnvifOutputConfigView"));
        entry->output->setNormalStateAvailable(false);
        QObjectProxyObserver* proxy = entry->output->proxy();
        // clang-format off
        Q_VERIFY(proxy->registerHandlerForChannel(this, &QOnvifDeviceIO::setOutput));
        Q_VERIFY(proxy->registerHandlerForAdmin(this, &QOnvifDeviceIO::getOutputSettings));
        Q_VERIFY(proxy->registerHandlerForAdmin(this, &QOnvifDeviceIO::setOutputSettings));
        // clang-format on
        entry->output->start();
        m_outputTokenMap.insert(entry->relay.token, position);
        m_outputs.append(entry);
    }
}

void QOnvifDeviceIO::addSerialPorts(QOnvifMessageParser& parser)
{
    const QStringList tokens
        = parser.values(QStringLiteral("//*:SerialPort/@token"), true, QOnvifMessageParser::MaxNameChars);
    for (const QString& token : tokens) {
        const int position = m_serialPorts.size();
        auto* entry = new SerialEntry;
        entry->configuration.token = token;
        entry->configuration.channel = -1;
        entry->configuration.baudRate = 0;
        entry->configuration.charLength = -1;
        entry->configuration.stopBit = -1;
        entry->port.reset(new QHardwareChannelHelper(
            m_cameraData.hardwareId, QStringLiteral("serial"), position, m_app, m_queue, m_hwManager));
        entry->port->setConfigView(QStringLiteral("OnvifSerialConfigView"));
        entry->port->setWebViewEnabled(false);
        entry->port->setLogViewEnabled(false);
        entry->port->start();
        entry->configuration.channel = entry->port->deviceChannel();
        QObjectProxyObserver* proxy = entry->port->proxy();
        // clang-format off
        Q_VERIFY(proxy->registerHandlerForAdmin(this, &QOnvifDeviceIO::getSerialPortConfig));
        Q_VERIFY(proxy->registerHandlerForAdmin(this, &QOnvifDeviceIO::setSerialPortConfig));
        Q_VERIFY(proxy->registerHandlerForAdmin(this, &QOnvifDeviceIO::writeSerialData));
        Q_VERIFY(proxy->registerHandlerForAdmin(this, &QOnvifDeviceIO::onSerialDataMsg));
        // clang-format on
        entry->name = QStringLiteral("%1 %2 - serial port %3")
                          .arg(m_cameraData.manufacturer, m_cameraData.model)
                          .arg(position + 1);
        m_serialPorts.append(entry);
        m_serialTokenMap.insert(token, position);
        post(creator().serialPortRequest(QStringLiteral("tmd:GetSerialPortConfiguration"), token));
        post(creator().serialPortRequest(QStringLiteral("tmd:GetSerialPortConfigurationOptions"), token));
    }
}

void QOnvifDeviceIO::readSerialConfig(QOnvifMessageParser& parser)
{
    const QString token = parser.value(QStringLiteral("//*:SerialPortConfiguration/@token"));
    if (!Q_ASSERTL(m_serialTokenMap.contains(token)))
        return;
    const int i = m_serialTokenMap.value(token);
    if (i < 0 || i >= m_serialPorts.size())
        return;
    Q_ASSERTL(m_serialPorts[i]->configuration.token == token);
    QOnvifSerialPortConfig& c = m_serialPorts[i]->configuration;
    c.type = parser.value(QStringLiteral("//*:SerialPortConfiguration/@type"));
    c.baudRate = decimal(parser.value(QStringLiteral("//*:SerialPortConfiguration/*:BaudRate")));
    c.parity = parser.value(QStringLiteral("//*:SerialPortConfiguration/*:ParityBit"));
    c.charLength = decimal(parser.value(QStringLiteral("//*:SerialPortConfiguration/*:CharacterLength")));
    c.stopBit = stopBitTenths(parser.value(QStringLiteral("//*:SerialPortConfiguration/*:StopBit")));
}

void QOnvifDeviceIO::readSerialOptions(QOnvifMessageParser& parser)
{
    const QString token = parser.value(QStringLiteral("//*:SerialPortOptions/@token"));
    if (!Q_ASSERTL(m_serialTokenMap.contains(token)))
        return;
    const int i = m_serialTokenMap.value(token);
    if (i < 0 || i >= m_serialPorts.size())
        return;
    Q_ASSERTL(m_serialPorts[i]->configuration.token == token);
    QOnvifSerialPortOptions& o = m_serialPorts[i]->options;
    for (const QString& v : parser.values(QStringLiteral("//*:SerialPortOptions/*:BaudRateList/*:Items")))
        o.baudRateList << decimal(v);
    o.parityList << parser.values(QStringLiteral("//*:SerialPortOptions/*:ParityBitList/*:Items"));
    for (const QString& v : parser.values(QStringLiteral("//*:SerialPortOptions/*:CharacterLengthList/*:Items")))
        o.charLengthList << decimal(v);
    for (const QString& v : parser.values(QStringLiteral("//*:SerialPortOptions/*:StopBitList/*:Items")))
        o.stopBitList << stopBitTenths(v);
}

void QOnvifDeviceIO::readSerialData(QOnvifMessageParser& parser, const QString& token)
{
    // Latin-1, never the locale: serial payloads are bytes and every byte must survive. A payload
    // is bounded by the reply's own cap, not by a name's.
    QByteArray data
        = parser.value(QStringLiteral("//*:SerialData/*:String"), true, int(MaxReplyBytes)).toLatin1();
    if (data.isEmpty())
        data = QByteArray::fromBase64(
            parser.value(QStringLiteral("//*:SerialData/*:Binary"), true, int(MaxReplyBytes)).toLatin1());
    if (data.isEmpty() || !m_app || !m_app->ioManager())
        return;
    IfMsgBase* raw = nullptr;
    if (!m_app->ioManager()->create(IfSerialDataMsg::IID, &raw) || !raw)
        return;
    const QIfPtr<IfMsgBase> held = QIfPtr<IfMsgBase>::adopt(raw);
    IfSerialDataMsg* msg = nullptr;
    if (!raw->queryInterface(IfSerialDataMsg::IID, reinterpret_cast<void**>(&msg)) || !msg)
        return;
    const QIfPtr<IfSerialDataMsg> typed = QIfPtr<IfSerialDataMsg>::adopt(msg);
    typed->data().buffer = data;
    const int i = m_serialTokenMap.value(token, -1);
    if (i < 0 || i >= m_serialPorts.size() || !m_serialPorts[i]->port || !m_serialPorts[i]->port->isStarted())
        return;
    // Published to the channel's subscribers from the provider side: handed to our own observer it
    // would reach onSerialDataMsg and go straight back to the camera, answer after answer.
    IfObjectProxyService* service = nullptr;
    if (!m_app->objects()
        || !m_app->objects()->object(m_serialPorts[i]->port->channelObject(), IfObjectProxyService::IID,
            reinterpret_cast<void**>(&service))
        || !service)
        return;
    const QIfPtr<IfObjectProxyService> heldService = QIfPtr<IfObjectProxyService>::adopt(service);
    service->post(typed.get());
}

void QOnvifDeviceIO::getInputConfig(int, IfOnvifGetInputConfig* cmd)
{
    cmd->res().camera = cameraInfo(m_cameraData);
    cmd->setResult(true);
}

void QOnvifDeviceIO::getOutputSettings(int index, IfOnvifGetOutputSettings* cmd)
{
    cmd->res().camera = cameraInfo(m_cameraData);
    cmd->res().output = outputSettings(index);
    cmd->setResult(true);
}

void QOnvifDeviceIO::setOutputSettings(int, IfOnvifSetOutputSettings* cmd)
{
    const QOnvifOutputSettings& o = cmd->req().output;
    post(creator().setRelayOutputSettings(o.token, o.mode, o.delayTime, o.idleState), SetRelayOutputSettings);
    cmd->setResult(true);
}

void QOnvifDeviceIO::setOutput(int index, IfSetOutput* cmd)
{
    if (index < 0 || index >= m_outputs.size()) {
        cmd->setResult(false);
        return;
    }
    const QString token = m_outputs[index]->relay.token;
    const bool on = cmd->req().on;
    PendingOutput pending;
    pending.cmd = QIfPtr<IfSetOutput>(cmd);
    post(creator().setRelayOutputState(token, on), Dispatched, QVariantList { token, on }, &pending);
}

void QOnvifDeviceIO::getSerialPortConfig(int index, IfOnvifGetSerialPortConfig* cmd)
{
    if (index < 0 || index >= m_serialPorts.size()) {
        cmd->setResult(false);
        return;
    }
    cmd->res().name = m_serialPorts[index]->name;
    cmd->res().config = m_serialPorts[index]->configuration;
    cmd->res().options = m_serialPorts[index]->options;
    cmd->setResult(true);
}

void QOnvifDeviceIO::setSerialPortConfig(int, IfOnvifSetSerialPortConfig* cmd)
{
    const QOnvifSerialPortConfig& c = cmd->req().config;
    post(creator().setSerialPortConfiguration(c), SetSerialPortConfiguration, c.token);
    cmd->setResult(true);
}

void QOnvifDeviceIO::writeSerialData(int index, IfSerialWriteData* cmd)
{
    if (index < 0 || index >= m_serialPorts.size()) {
        cmd->setResult(false);
        return;
    }
    post(creator().sendReceiveSerialCommand(cmd->req().buffer, 0, 0, QString()), Dispatched,
        m_serialPorts[index]->configuration.token);
    cmd->setResult(true);
}

void QOnvifDeviceIO::onSerialDataMsg(int index, IfSerialDataMsg* msg)
{
    if (index < 0 || index >= m_serialPorts.size())
        return;
    post(creator().sendReceiveSerialCommand(msg->data().buffer, 0, 0, QString()), Dispatched,
        m_serialPorts[index]->configuration.token);
}

void QOnvifDeviceIO::setInputState(const QString& token, bool state)
{
    const int i = m_inputTokenMap.value(token, -1);
    if (i >= 0 && i < m_inputs.size() && m_inputs[i]->input)
        m_inputs[i]->input->setInputState(state);
}

void QOnvifDeviceIO::setOutputState(const QString& token, bool state)
{
    const int i = m_outputTokenMap.value(token, -1);
    if (i >= 0 && i < m_outputs.size() && m_outputs[i]->output)
        m_outputs[i]->output->setOutputState(state);
}
