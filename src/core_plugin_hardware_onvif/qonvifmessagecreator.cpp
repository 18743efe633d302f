#include "qonvifmessagecreator.h"

#include "onvif/qonvifrecords.h"
#include "qassert.h"
#include "qonvifnamespaces.h"

namespace {

// Prefix to namespace name of every vocabulary the builders use.
QString namespaceOf(const QString& prefix)
{
    static const QHash<QString, QString> known = {
        { "tds", QOnvifNs::tds },
        { "tt", QOnvifNs::tt },
        { "tev", QOnvifNs::tev },
        { "wsa", QOnvifNs::wsa },
        { "wsnt", QOnvifNs::wsnt },
        { "tns1", QOnvifNs::tns1 },
        { "timg", QOnvifNs::timg },
        { "tmd", QOnvifNs::tmd },
        { "tptz", QOnvifNs::tptz },
        { "trt", QOnvifNs::trt },
        { "trp1", QOnvifNs::trp },
        { "tse", QOnvifNs::tse },
    };
    return known.value(prefix);
}

// A table from blank-separated prefixes.
QOnvifNamespaces table(const QString& prefixes)
{
    QOnvifNamespaces t;
    for (const QString& p : prefixes.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        t.insert(p, namespaceOf(p));
    return t;
}

QString integer(int value) { return QString::number(value); }

// An element with child elements built by the caller: e(name) { children }.
struct Builder
{
    QOnvifSoapEnvelope& env;
    QDomElement operator()(const QString& name, const QString& text = QString()) const
    {
        return env.element(name, text);
    }
    QDomElement operator()(const QString& name, std::initializer_list<QDomElement> children) const
    {
        QDomElement e = env.element(name);
        for (const QDomElement& c : children)
            e.appendChild(c);
        return e;
    }
};

} // namespace

void QOnvifMessageCreator::setCredentials(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
}

void QOnvifMessageCreator::setSecuritySource(
    std::function<QByteArray()> nonce, std::function<QDateTime()> clock)
{
    m_nonce = std::move(nonce);
    m_clock = std::move(clock);
}

QString QOnvifMessageCreator::real(double value) { return QString::number(value, 'g', 6); }

QString QOnvifMessageCreator::duration(int seconds) { return QStringLiteral("PT%1S").arg(seconds); }

void QOnvifMessageCreator::sign(QOnvifSoapEnvelope& envelope, const QDateTime& created) const
{
    const QDateTime when = !created.isNull() ? created : (m_clock ? m_clock() : QDateTime());
    envelope.addSecurity(m_user, m_password, when, m_nonce ? m_nonce() : QByteArray());
}

QByteArray QOnvifMessageCreator::simpleRequest(
    const QString& operation, const QOnvifNamespaces& namespaces, bool signRequest) const
{
    QOnvifSoapEnvelope env(namespaces);
    if (signRequest)
        sign(env);
    env.addBody(operation, QString());
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::tokenRequest(const QString& prefixes, const QString& operation,
    const QString& tokenElement, const QString& token) const
{
    QOnvifSoapEnvelope env(table(prefixes));
    sign(env);
    Builder e { env };
    env.addBody(e(operation, { e(tokenElement, token) }));
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::getSystemLog(const QString& logType) const
{
    return tokenRequest("tds", "tds:GetSystemLog", "tds:LogType", logType);
}

QByteArray QOnvifMessageCreator::setNetworkInterfaces(
    const QString& address, const QString& interfaceToken) const
{
    QOnvifSoapEnvelope env(table("tds tt"));
    sign(env);
    Builder e { env };
    QDomElement op = e("tds:SetNetworkInterfaces");
    if (!interfaceToken.isEmpty())
        op.appendChild(e("tds:InterfaceToken", interfaceToken));
    op.appendChild(e("tds:NetworkInterface",
        { e("tt:Enabled", "true"),
            e("tt:IPv4",
                { e("tt:Enabled", "true"),
                    e("tt:Manual", { e("tt:Address", address), e("tt:PrefixLength", "24") }),
                    e("tt:DHCP", "false") }) }));
    env.addBody(op);
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::setSystemDateAndTime(const QDateTime& created, const QDateTime& utc,
    const QString& timeZone, const QString& daylightSavings) const
{
    QOnvifSoapEnvelope env(table("tds tt"));
    sign(env, created);
    Builder e { env };
    QDomElement op = e("tds:SetSystemDateAndTime",
        { e("tds:DateTimeType", "Manual"), e("tds:DaylightSavings", daylightSavings) });
    if (!timeZone.isEmpty())
        op.appendChild(e("tds:TimeZone", { e("tt:TZ", timeZone) }));
    const QDate d = utc.date();
    const QTime t = utc.time();
    op.appendChild(e("tds:UTCDateTime",
        { e("tt:Time",
              { e("tt:Hour", integer(t.hour())), e("tt:Minute", integer(t.minute())),
                  e("tt:Second", integer(t.second())) }),
            e("tt:Date",
                { e("tt:Year", integer(d.year())), e("tt:Month", integer(d.month())),
                    e("tt:Day", integer(d.day())) }) }));
    env.addBody(op);
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::createPullPointSubscription(const QString& eventsAddress) const
{
    QOnvifSoapEnvelope env(table("wsa wsnt tev tns1"));
    sign(env);
    env.addHeader("wsa:Action", QOnvifNs::createPullPointAction);
    env.addHeader("wsa:To", eventsAddress);
    Builder e { env };
    env.addBody(e("tev:CreatePullPointSubscription", { e("tev:InitialTerminationTime", "PT3600S") }));
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::pullMessages(const QString& subscriptionAddress,
    const QDomNode& referenceParameter, const QString& timeout, int messageLimit) const
{
    QOnvifSoapEnvelope env(table("wsa tev"));
    sign(env);
    env.addHeader("wsa:Action", QOnvifNs::pullMessagesAction);
    env.addHeader("wsa:To", subscriptionAddress);
    if (!referenceParameter.isNull() && referenceParameter.isElement())
        env.addHeader(env.import(referenceParameter));
    Builder e { env };
    env.addBody(
        e("tev:PullMessages", { e("tev:Timeout", timeout), e("tev:MessageLimit", integer(messageLimit)) }));
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::eventRequest(const QString& operation, const QString& eventsAddress) const
{
    QOnvifSoapEnvelope env(table("wsa tev"));
    sign(env);
    env.addHeader("wsa:To", eventsAddress);
    env.addBody(operation, QString());
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::focusAbsoluteMove(const QString& videoSourceToken, double position) const
{
    QOnvifSoapEnvelope env(table("timg tt"));
    sign(env);
    Builder e { env };
    env.addBody(e("timg:Move",
        { e("timg:VideoSourceToken", videoSourceToken),
            e("timg:Focus", { e("tt:Absolute", { e("tt:Position", real(position)) }) }) }));
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::focusContinuousMove(const QString& videoSourceToken, double speed) const
{
    QOnvifSoapEnvelope env(table("timg tt"));
    sign(env);
    Builder e { env };
    env.addBody(e("timg:Move",
        { e("timg:VideoSourceToken", videoSourceToken),
            e("timg:Focus", { e("tt:Continuous", { e("tt:Speed", real(speed)) }) }) }));
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::setImagingSettings(
    const QDomElement& settingsElem, const QString& videoSourceToken) const
{
    Q_ASSERTL(settingsElem.hasChildNodes());
    QOnvifSoapEnvelope env(table("timg tt"));
    sign(env);
    Builder e { env };
    QDomElement op = e("timg:SetImagingSettings", { e("timg:VideoSourceToken", videoSourceToken) });
    if (!settingsElem.isNull())
        op.appendChild(env.import(settingsElem));
    env.addBody(op);
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::imagingRequest(
    const QString& operation, const QString& videoSourceToken) const
{
    return tokenRequest("timg", operation, "timg:VideoSourceToken", videoSourceToken);
}

QByteArray QOnvifMessageCreator::sendReceiveSerialCommand(
    const QByteArray& data, int timeoutSeconds, int dataLength, const QString& delimiter) const
{
    QOnvifSoapEnvelope env(table("tmd tt"));
    sign(env);
    Builder e { env };
    QDomElement op = e("tmd:SendReceiveSerialCommand");
    if (!data.isEmpty())
        op.appendChild(e("tmd:SerialData", { e("tt:String", QString::fromUtf8(data)) }));
    op.appendChild(e("tmd:TimeOut", timeoutSeconds < 0 ? QStringLiteral("-PT1S") : duration(timeoutSeconds)));
    if (dataLength > 0)
        op.appendChild(e("tmd:DataLength", integer(dataLength)));
    if (!delimiter.isEmpty())
        op.appendChild(e("tmd:Delimiter", delimiter));
    env.addBody(op);
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::serialPortRequest(
    const QString& operation, const QString& serialPortToken) const
{
    return tokenRequest("tmd", operation, "tmd:SerialPortToken", serialPortToken);
}

QByteArray QOnvifMessageCreator::setRelayOutputState(const QString& relayOutputToken, bool active) const
{
    QOnvifSoapEnvelope env(table("tmd"));
    sign(env);
    Builder e { env };
    env.addBody(e("tmd:SetRelayOutputState",
        { e("tmd:RelayOutputToken", relayOutputToken),
            e("tmd:LogicalState", active ? "active" : "inactive") }));
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::setRelayOutputSettings(
    const QString& relayOutputToken, const QString& mode, int delaySeconds, const QString& idleState) const
{
    QOnvifSoapEnvelope env(table("tmd tt"));
    sign(env);
    Builder e { env };
    env.addBody(e("tmd:SetRelayOutputSettings",
        { e("tmd:RelayOutputToken", relayOutputToken),
            e("tmd:Properties",
                { e("tt:Mode", mode), e("tt:DelayTime", duration(delaySeconds)),
                    e("tt:IdleState", idleState) }) }));
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::setSerialPortConfiguration(const QOnvifSerialPortConfig& config) const
{
    QOnvifSoapEnvelope env(table("tmd"));
    sign(env);
    Builder e { env };
    QDomElement port = e("tmd:SerialPortConfiguration",
        { e("tmd:BaudRate", integer(config.baudRate)), e("tmd:ParityBit", config.parity),
            e("tmd:CharacterLength", integer(config.charLength)),
            e("tmd:StopBit", real(config.stopBit / 10.0)) });
    port.setAttribute("token", config.token);
    port.setAttribute("type", config.type);
    env.addBody(e("tmd:SetSerialPortConfiguration", { port, e("tmd:ForcePersistence", "true") }));
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::ptzMove(const QString& operation, const QString& container,
    const QString& profileToken, const QString& axis, double x, const double* y) const
{
    QOnvifSoapEnvelope env(table("tptz tt"));
    sign(env);
    Builder e { env };
    QDomElement value = e(axis);
    value.setAttribute("x", real(x));
    if (y)
        value.setAttribute("y", real(*y));
    env.addBody(e(operation, { e("tptz:ProfileToken", profileToken), e(container, { value }) }));
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::absoluteMovePanTilt(const QString& profileToken, double x, double y) const
{
    return ptzMove("tptz:AbsoluteMove", "tptz:Position", profileToken, "tt:PanTilt", x, &y);
}

QByteArray QOnvifMessageCreator::absoluteMoveZoom(const QString& profileToken, double x) const
{
    return ptzMove("tptz:AbsoluteMove", "tptz:Position", profileToken, "tt:Zoom", x, nullptr);
}

QByteArray QOnvifMessageCreator::continuousMovePanTilt(const QString& profileToken, double x, double y) const
{
    return ptzMove("tptz:ContinuousMove", "tptz:Velocity", profileToken, "tt:PanTilt", x, &y);
}

QByteArray QOnvifMessageCreator::continuousMoveZoom(const QString& profileToken, double x) const
{
    return ptzMove("tptz:ContinuousMove", "tptz:Velocity", profileToken, "tt:Zoom", x, nullptr);
}

QByteArray QOnvifMessageCreator::relativeMove(
    const QString& profileToken, double x, double y, bool fieldOfView) const
{
    QOnvifSoapEnvelope env(table("tptz tt"));
    sign(env);
    Builder e { env };
    QDomElement panTilt = e("tt:PanTilt");
    panTilt.setAttribute("x", real(x));
    panTilt.setAttribute("y", real(y));
    if (fieldOfView)
        panTilt.setAttribute("space", QOnvifNs::translationSpaceFov);
    env.addBody(
        e("tptz:RelativeMove", { e("tptz:ProfileToken", profileToken), e("tptz:Translation", { panTilt }) }));
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::getNode(const QString& nodeToken) const
{
    return tokenRequest("tptz", "tptz:GetNode", "tptz:NodeToken", nodeToken);
}

QByteArray QOnvifMessageCreator::getPresets(const QString& profileToken) const
{
    return tokenRequest("tptz", "tptz:GetPresets", "tptz:ProfileToken", profileToken);
}

QByteArray QOnvifMessageCreator::getPresetTours(const QString& profileToken) const
{
    return tokenRequest("tptz", "tptz:GetPresetTours", "tptz:ProfileToken", profileToken);
}

QByteArray QOnvifMessageCreator::gotoHomePosition(const QString& profileToken) const
{
    return tokenRequest("tptz", "tptz:GotoHomePosition", "tptz:ProfileToken", profileToken);
}

QByteArray QOnvifMessageCreator::setHomePosition(const QString& profileToken) const
{
    return tokenRequest("tptz", "tptz:SetHomePosition", "tptz:ProfileToken", profileToken);
}

namespace {
// An operation element whose children are all text elements.
QByteArray textChildren(QOnvifSoapEnvelope& env, const QString& operation,
    std::initializer_list<std::pair<QString, QString>> children)
{
    QDomElement op = env.element(operation);
    for (const auto& child : children)
        op.appendChild(env.element(child.first, child.second));
    env.addBody(op);
    return env.toByteArray();
}
} // namespace

QByteArray QOnvifMessageCreator::gotoPreset(const QString& profileToken, const QString& presetToken) const
{
    QOnvifSoapEnvelope env(table("tptz"));
    sign(env);
    return textChildren(env, "tptz:GotoPreset",
        { { "tptz:ProfileToken", profileToken }, { "tptz:PresetToken", presetToken } });
}

QByteArray QOnvifMessageCreator::setPreset(const QString& profileToken, const QString& presetName) const
{
    QOnvifSoapEnvelope env(table("tptz"));
    sign(env);
    return textChildren(
        env, "tptz:SetPreset", { { "tptz:ProfileToken", profileToken }, { "tptz:PresetName", presetName } });
}

QByteArray QOnvifMessageCreator::removePreset(const QString& profileToken, const QString& presetToken) const
{
    QOnvifSoapEnvelope env(table("tptz"));
    sign(env);
    return textChildren(env, "tptz:RemovePreset",
        { { "tptz:ProfileToken", profileToken }, { "tptz:PresetToken", presetToken } });
}

QByteArray QOnvifMessageCreator::operatePresetTour(
    const QString& profileToken, const QString& presetTourToken, const QString& operation) const
{
    QOnvifSoapEnvelope env(table("tptz"));
    sign(env);
    return textChildren(env, "tptz:OperatePresetTour",
        { { "tptz:ProfileToken", profileToken }, { "tptz:PresetTourToken", presetTourToken },
            { "tptz:Operation", operation } });
}

QByteArray QOnvifMessageCreator::sendAuxiliaryCommand(
    const QString& profileToken, const QString& auxiliaryData) const
{
    QOnvifSoapEnvelope env(table("tptz"));
    sign(env);
    return textChildren(env, "tptz:SendAuxiliaryCommand",
        { { "tptz:ProfileToken", profileToken }, { "tptz:AuxiliaryData", auxiliaryData } });
}

QByteArray QOnvifMessageCreator::getMediaConfiguration(
    const QString& operation, const QString& configurationToken) const
{
    return tokenRequest("trt", operation, "trt:ConfigurationToken", configurationToken);
}

QByteArray QOnvifMessageCreator::getSnapshotUri(const QString& profileToken) const
{
    return tokenRequest("trt", "trt:GetSnapshotUri", "trt:ProfileToken", profileToken);
}

QByteArray QOnvifMessageCreator::streamSetup(const QString& prefix, const QString& operation,
    const QString& tokenElement, const QString& token, const QString& stream, const QString& protocol) const
{
    QOnvifSoapEnvelope env(table(prefix + " tt"));
    sign(env);
    Builder e { env };
    env.addBody(e(operation,
        { e(prefix + ":StreamSetup",
              { e("tt:Stream", stream), e("tt:Transport", { e("tt:Protocol", protocol) }) }),
            e(tokenElement, token) }));
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::getStreamUri(
    const QString& profileToken, const QString& stream, const QString& protocol) const
{
    return streamSetup("trt", "trt:GetStreamUri", "trt:ProfileToken", profileToken, stream, protocol);
}

QByteArray QOnvifMessageCreator::getReplayUri(
    const QString& recordingToken, const QString& stream, const QString& protocol) const
{
    return streamSetup("trp1", "trp1:GetReplayUri", "trp1:RecordingToken", recordingToken, stream, protocol);
}

namespace {
QDomElement multicast(const Builder& e, const QOnvifMulticastSettings& m)
{
    return e("tt:Multicast",
        { e("tt:Address", { e("tt:Type", "IPv4"), e("tt:IPv4Address", m.address) }),
            e("tt:Port", integer(m.port)), e("tt:TTL", integer(m.ttl)), e("tt:AutoStart", "false") });
}
} // namespace

QByteArray QOnvifMessageCreator::setAudioEncoderConfiguration(const QOnvifAudioEncoder& encoder) const
{
    QOnvifSoapEnvelope env(table("trt tt"));
    sign(env);
    Builder e { env };
    QDomElement config = e("trt:Configuration",
        { e("tt:Name", encoder.name), e("tt:UseCount", "1"), e("tt:Encoding", encoder.codec),
            e("tt:Bitrate", integer(encoder.bitrate)), e("tt:SampleRate", integer(encoder.sampleRate)),
            multicast(e, encoder.multicastSettings), e("tt:SessionTimeout", encoder.sessionTimeout) });
    config.setAttribute("token", encoder.token);
    env.addBody(e("trt:SetAudioEncoderConfiguration", { config, e("trt:ForcePersistence", "true") }));
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::setVideoEncoderConfiguration(const QOnvifVideoEncoder& encoder) const
{
    QOnvifSoapEnvelope env(table("trt tt"));
    sign(env);
    Builder e { env };
    QDomElement config = e("trt:Configuration",
        { e("tt:Name", encoder.name), e("tt:UseCount", "1"), e("tt:Encoding", encoder.codec),
            e("tt:Resolution", { e("tt:Width", integer(encoder.cx)), e("tt:Height", integer(encoder.cy)) }),
            e("tt:Quality", real(encoder.quality / 1000.0)),
            e("tt:RateControl",
                { e("tt:FrameRateLimit", integer(encoder.framerateLimit)),
                    e("tt:EncodingInterval", integer(encoder.encInterval)),
                    e("tt:BitrateLimit", integer(encoder.bitrateLimit)) }),
            multicast(e, encoder.multicastSettings), e("tt:SessionTimeout", encoder.sessionTimeout) });
    config.setAttribute("token", encoder.token);
    env.addBody(e("trt:SetVideoEncoderConfiguration", { config, e("trt:ForcePersistence", "true") }));
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::findRecordings(const QString& sourceToken, const QString& recordingToken,
    const QString& informationFilter, int maxMatches, int keepAliveSeconds) const
{
    QOnvifSoapEnvelope env(table("tse tt"));
    sign(env);
    Builder e { env };
    QDomElement scope = e("tse:Scope");
    if (!sourceToken.isEmpty())
        scope.appendChild(e("tt:IncludedSources", { e("tt:Token", sourceToken) }));
    if (!recordingToken.isEmpty())
        scope.appendChild(e("tt:IncludedRecordings", recordingToken));
    if (!informationFilter.isEmpty())
        scope.appendChild(e("tt:RecordingInformationFilter", informationFilter));
    QDomElement op = e("tse:FindRecordings", { scope });
    if (maxMatches > 0)
        op.appendChild(e("tse:MaxMatches", integer(maxMatches)));
    op.appendChild(e("tse:KeepAliveTime", duration(keepAliveSeconds)));
    env.addBody(op);
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::getRecordingSearchResults(
    const QString& searchToken, int minResults, int maxResults, int waitSeconds) const
{
    QOnvifSoapEnvelope env(table("tse"));
    sign(env);
    Builder e { env };
    QDomElement op = e("tse:GetRecordingSearchResults", { e("tse:SearchToken", searchToken) });
    if (minResults > 0)
        op.appendChild(e("tse:MinResults", integer(minResults)));
    if (maxResults > 0)
        op.appendChild(e("tse:MaxResults", integer(maxResults)));
    if (waitSeconds > 0)
        op.appendChild(e("tse:WaitTime", duration(waitSeconds)));
    env.addBody(op);
    return env.toByteArray();
}

QByteArray QOnvifMessageCreator::unsubscribe(
    const QString& subscriptionAddress, const QDomNode& referenceParameter) const
{
    QOnvifSoapEnvelope env(table("wsa wsnt"));
    sign(env);
    env.addHeader("wsa:Action", QOnvifNs::unsubscribeAction);
    env.addHeader("wsa:To", subscriptionAddress);
    if (!referenceParameter.isNull() && referenceParameter.isElement())
        env.addHeader(env.import(referenceParameter));
    env.addBody("wsnt:Unsubscribe", QString());
    return env.toByteArray();
}
