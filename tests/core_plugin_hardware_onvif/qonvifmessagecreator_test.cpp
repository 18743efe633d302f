#include "qonvifmessagecreator.h"

#include "assertcapture.h"
#include "messagetestkit.h"
#include "onvif/qonvifrecords.h"
#include "qassert.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QStandardPaths>
#include <QtCore/QXmlStreamReader>
#include <QtXml/QDomDocument>

#include <functional>

namespace {

const QDateTime kCreated(QDate(2024, 3, 1), QTime(12, 30, 5), Qt::UTC);

QByteArray nonce16()
{
    QByteArray n;
    for (int i = 0; i < 16; ++i)
        n.append(char(i));
    return n;
}

QOnvifMessageCreator creator()
{
    QOnvifMessageCreator c("admin", "secret");
    c.setSecuritySource(nonce16, [] { return kCreated; });
    return c;
}

// The namespace names, written out again here so that a wrong constant in the code shows.
const QMap<QString, QString> kNs = {
    { "SOAP-ENV", "http://www.w3.org/2003/05/soap-envelope" },
    { "SOAP-ENC", "http://www.w3.org/2003/05/soap-encoding" },
    { "wsse", "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd" },
    { "wsu", "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd" },
    { "tds", "http://www.onvif.org/ver10/device/wsdl" },
    { "tt", "http://www.onvif.org/ver10/schema" },
    { "tev", "http://www.onvif.org/ver10/events/wsdl" },
    { "wsa", "http://www.w3.org/2005/08/addressing" },
    { "wsnt", "http://docs.oasis-open.org/wsn/b-2" },
    { "tns1", "http://www.onvif.org/ver10/topics" },
    { "timg", "http://www.onvif.org/ver20/imaging/wsdl" },
    { "tmd", "http://www.onvif.org/ver10/deviceIO/wsdl" },
    { "tptz", "http://www.onvif.org/ver20/ptz/wsdl" },
    { "trt", "http://www.onvif.org/ver10/media/wsdl" },
    { "trp1", "http://www.onvif.org/ver10/replay/wsdl" },
    { "tse", "http://www.onvif.org/ver10/search/wsdl" },
};

// SHA-1 of the bytes 00..0f, "2024-03-01T12:30:05Z" and "secret", computed outside.
const char kDigest[] = "tF5cLIxVO/ViuzuioRIN8Ur+e2M=";
const char kSecurity[]
    = "<wsse:Security><wsse:UsernameToken><wsse:Username>admin</wsse:Username>"
      "<wsse:Password "
      "Type=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0"
      "#PasswordDigest\">%1</wsse:Password><wsse:Nonce>AAECAwQFBgcICQoLDA0ODw==</wsse:Nonce>"
      "<wsu:Created>2024-03-01T12:30:05Z</wsu:Created></wsse:UsernameToken></wsse:Security>";

// A whole request as the tables describe it: the prefixes the envelope declares, the header after
// the security header, and the body.
QByteArray golden(const QString& prefixes, const QString& header, const QString& body, bool sign = true)
{
    QStringList declared = prefixes.split(' ', Qt::SkipEmptyParts);
    declared << "SOAP-ENV"
             << "SOAP-ENC";
    if (sign)
        declared << "wsse"
                 << "wsu";
    QString text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope";
    for (const QString& p : declared)
        text += QString(" xmlns:%1=\"%2\"").arg(p, kNs.value(p));
    text += "><SOAP-ENV:Header>";
    if (sign)
        text += QString(kSecurity).arg(kDigest);
    text += header + "</SOAP-ENV:Header><SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return text.toUtf8();
}

QByteArray canonical(const QByteArray& text)
{
    const MessageTestKit::ToolResult r = MessageTestKit::runOnFile("xmllint", { "--c14n" }, text);
    EXPECT_EQ(r.exitCode, 0) << r.errors.constData() << text.constData();
    return r.output;
}

struct Case
{
    const char* name;
    std::function<QByteArray(const QOnvifMessageCreator&)> build;
    QByteArray expected;
};

// Built by a caller in its own document, as the imaging code does.
QDomElement imagingSettings(QDomDocument& doc)
{
    QDomElement settings = doc.createElement("timg:ImagingSettings");
    QDomElement brightness = doc.createElement("tt:Brightness");
    brightness.appendChild(doc.createTextNode("50"));
    settings.appendChild(brightness);
    doc.appendChild(settings);
    return settings;
}

QDomElement referenceParameter(QDomDocument& doc)
{
    doc.setContent(QByteArray("<tt:SubscriptionId a=\"1\">17</tt:SubscriptionId>"), false);
    return doc.documentElement();
}

std::vector<Case> cases()
{
    QOnvifSerialPortConfig port;
    port.token = "p1";
    port.type = "RS485HalfDuplex";
    port.baudRate = 9600;
    port.parity = "Even";
    port.charLength = 8;
    port.stopBit = 15;
    port.channel = 3; // never sent
    QOnvifAudioEncoder audio;
    audio.token = "a1";
    audio.name = "A & B";
    audio.codec = "G711";
    audio.sampleRate = 8;
    audio.bitrate = 64;
    audio.sessionTimeout = "PT60S";
    QOnvifVideoEncoder video;
    video.token = "v1";
    video.name = "main";
    video.codec = "H264";
    video.cx = 1920;
    video.cy = 1080;
    video.quality = 5500;
    video.framerateLimit = 25;
    video.encInterval = 1;
    video.bitrateLimit = 4096;
    video.multicastSettings = { "239.0.0.1", 5000, 2 };
    video.sessionTimeout = "PT0S";

    return {
        { "simpleRequest signed",
            [](auto& c) {
                return c.simpleRequest("tds:GetDeviceInformation", { { "tds", kNs["tds"] } }, true);
            },
            golden("tds", "", "<tds:GetDeviceInformation/>") },
        { "simpleRequest unsigned",
            [](auto& c) {
                return c.simpleRequest("tds:GetSystemDateAndTime", { { "tds", kNs["tds"] } }, false);
            },
            golden("tds", "", "<tds:GetSystemDateAndTime/>", false) },
        { "getSystemLog", [](auto& c) { return c.getSystemLog("System"); },
            golden("tds", "", "<tds:GetSystemLog><tds:LogType>System</tds:LogType></tds:GetSystemLog>") },
        { "setNetworkInterfaces", [](auto& c) { return c.setNetworkInterfaces("10.0.0.5", "eth0"); },
            golden("tds tt", "",
                "<tds:SetNetworkInterfaces><tds:InterfaceToken>eth0</"
                "tds:InterfaceToken><tds:NetworkInterface>"
                "<tt:Enabled>true</tt:Enabled><tt:IPv4><tt:Enabled>true</"
                "tt:Enabled><tt:Manual><tt:Address>10.0.0.5"
                "</tt:Address><tt:PrefixLength>24</tt:PrefixLength></tt:Manual><tt:DHCP>false</tt:DHCP></"
                "tt:IPv4>"
                "</tds:NetworkInterface></tds:SetNetworkInterfaces>") },
        { "setNetworkInterfaces without token",
            [](auto& c) { return c.setNetworkInterfaces("10.0.0.5", ""); },
            golden("tds tt", "",
                "<tds:SetNetworkInterfaces><tds:NetworkInterface>"
                "<tt:Enabled>true</tt:Enabled><tt:IPv4><tt:Enabled>true</"
                "tt:Enabled><tt:Manual><tt:Address>10.0.0.5"
                "</tt:Address><tt:PrefixLength>24</tt:PrefixLength></tt:Manual><tt:DHCP>false</tt:DHCP></"
                "tt:IPv4>"
                "</tds:NetworkInterface></tds:SetNetworkInterfaces>") },
        { "setSystemDateAndTime",
            [](auto& c) {
                return c.setSystemDateAndTime(kCreated, QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC),
                    "CET-1CEST,M3.5.0,M10.5.0/3", "true");
            },
            golden("tds tt", "",
                "<tds:SetSystemDateAndTime><tds:DateTimeType>Manual</"
                "tds:DateTimeType><tds:DaylightSavings>true"
                "</tds:DaylightSavings><tds:TimeZone><tt:TZ>CET-1CEST,M3.5.0,M10.5.0/3</tt:TZ></tds:TimeZone>"
                "<tds:UTCDateTime><tt:Time><tt:Hour>7</tt:Hour><tt:Minute>8</tt:Minute><tt:Second>9</"
                "tt:Second>"
                "</tt:Time><tt:Date><tt:Year>2024</tt:Year><tt:Month>3</tt:Month><tt:Day>5</tt:Day></tt:Date>"
                "</tds:UTCDateTime></tds:SetSystemDateAndTime>") },
        { "setSystemDateAndTime without zone",
            [](auto& c) {
                return c.setSystemDateAndTime(
                    kCreated, QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC), "", "false");
            },
            golden("tds tt", "",
                "<tds:SetSystemDateAndTime><tds:DateTimeType>Manual</"
                "tds:DateTimeType><tds:DaylightSavings>false"
                "</tds:DaylightSavings><tds:UTCDateTime><tt:Time><tt:Hour>7</tt:Hour><tt:Minute>8</tt:Minute>"
                "<tt:Second>9</tt:Second></tt:Time><tt:Date><tt:Year>2024</tt:Year><tt:Month>3</tt:Month>"
                "<tt:Day>5</tt:Day></tt:Date></tds:UTCDateTime></tds:SetSystemDateAndTime>") },
        { "createPullPointSubscription",
            [](auto& c) { return c.createPullPointSubscription("http://cam/events"); },
            golden("wsa wsnt tev tns1",
                "<wsa:Action>http://www.onvif.org/ver10/events/wsdl/EventPortType/"
                "CreatePullPointSubscriptionRequest"
                "</wsa:Action><wsa:To>http://cam/events</wsa:To>",
                "<tev:CreatePullPointSubscription><tev:InitialTerminationTime>PT3600S</"
                "tev:InitialTerminationTime>"
                "</tev:CreatePullPointSubscription>") },
        { "pullMessages", [](auto& c) { return c.pullMessages("http://cam/sub", QDomNode(), "PT5S", 10); },
            golden("wsa tev",
                "<wsa:Action>http://www.onvif.org/ver10/events/wsdl/PullPointSubscription/PullMessagesRequest"
                "</wsa:Action><wsa:To>http://cam/sub</wsa:To>",
                "<tev:PullMessages><tev:Timeout>PT5S</tev:Timeout><tev:MessageLimit>10</tev:MessageLimit>"
                "</tev:PullMessages>") },
        { "eventRequest",
            [](auto& c) { return c.eventRequest("tev:GetEventProperties", "http://cam/events"); },
            golden("wsa tev", "<wsa:To>http://cam/events</wsa:To>", "<tev:GetEventProperties/>") },
        { "focusAbsoluteMove", [](auto& c) { return c.focusAbsoluteMove("vs", 0.5); },
            golden("timg tt", "",
                "<timg:Move><timg:VideoSourceToken>vs</"
                "timg:VideoSourceToken><timg:Focus><tt:Absolute><tt:Position>0.5"
                "</tt:Position></tt:Absolute></timg:Focus></timg:Move>") },
        { "focusContinuousMove", [](auto& c) { return c.focusContinuousMove("vs", -1); },
            golden("timg tt", "",
                "<timg:Move><timg:VideoSourceToken>vs</"
                "timg:VideoSourceToken><timg:Focus><tt:Continuous><tt:Speed>-1"
                "</tt:Speed></tt:Continuous></timg:Focus></timg:Move>") },
        { "imagingRequest", [](auto& c) { return c.imagingRequest("timg:GetOptions", "vs"); },
            golden("timg", "",
                "<timg:GetOptions><timg:VideoSourceToken>vs</timg:VideoSourceToken></timg:GetOptions>") },
        { "sendReceiveSerialCommand",
            [](auto& c) { return c.sendReceiveSerialCommand(QByteArray("AT\xc3\xa9"), 3, 8, "\r"); },
            golden("tmd tt", "",
                QString::fromUtf8(
                    "<tmd:SendReceiveSerialCommand><tmd:SerialData><tt:String>AT\xc3\xa9</tt:String>"
                    "</tmd:SerialData><tmd:TimeOut>PT3S</tmd:TimeOut><tmd:DataLength>8</tmd:DataLength>"
                    "<tmd:Delimiter>&#13;</tmd:Delimiter></tmd:SendReceiveSerialCommand>")) },
        { "sendReceiveSerialCommand negative",
            [](auto& c) { return c.sendReceiveSerialCommand({}, -5, 0, ""); },
            golden("tmd tt", "",
                "<tmd:SendReceiveSerialCommand><tmd:TimeOut>-PT1S</tmd:TimeOut></"
                "tmd:SendReceiveSerialCommand>") },
        { "sendReceiveSerialCommand zero", [](auto& c) { return c.sendReceiveSerialCommand({}, 0, 0, ""); },
            golden("tmd tt", "",
                "<tmd:SendReceiveSerialCommand><tmd:TimeOut>PT0S</tmd:TimeOut></"
                "tmd:SendReceiveSerialCommand>") },
        { "serialPortRequest",
            [](auto& c) { return c.serialPortRequest("tmd:GetSerialPortConfiguration", "p1"); },
            golden("tmd", "",
                "<tmd:GetSerialPortConfiguration><tmd:SerialPortToken>p1</tmd:SerialPortToken>"
                "</tmd:GetSerialPortConfiguration>") },
        { "setRelayOutputState", [](auto& c) { return c.setRelayOutputState("r1", false); },
            golden("tmd", "",
                "<tmd:SetRelayOutputState><tmd:RelayOutputToken>r1</"
                "tmd:RelayOutputToken><tmd:LogicalState>inactive"
                "</tmd:LogicalState></tmd:SetRelayOutputState>") },
        { "setRelayOutputSettings",
            [](auto& c) { return c.setRelayOutputSettings("r1", "Monostable", 5, "closed"); },
            golden("tmd tt", "",
                "<tmd:SetRelayOutputSettings><tmd:RelayOutputToken>r1</tmd:RelayOutputToken><tmd:Properties>"
                "<tt:Mode>Monostable</tt:Mode><tt:DelayTime>PT5S</tt:DelayTime><tt:IdleState>closed</"
                "tt:IdleState>"
                "</tmd:Properties></tmd:SetRelayOutputSettings>") },
        { "setSerialPortConfiguration", [port](auto& c) { return c.setSerialPortConfiguration(port); },
            golden("tmd", "",
                "<tmd:SetSerialPortConfiguration><tmd:SerialPortConfiguration token=\"p1\" "
                "type=\"RS485HalfDuplex\">"
                "<tmd:BaudRate>9600</tmd:BaudRate><tmd:ParityBit>Even</tmd:ParityBit><tmd:CharacterLength>8"
                "</tmd:CharacterLength><tmd:StopBit>1.5</tmd:StopBit></tmd:SerialPortConfiguration>"
                "<tmd:ForcePersistence>true</tmd:ForcePersistence></tmd:SetSerialPortConfiguration>") },
        { "absoluteMovePanTilt", [](auto& c) { return c.absoluteMovePanTilt("p", 12.25, -0.25); },
            golden("tptz tt", "",
                "<tptz:AbsoluteMove><tptz:ProfileToken>p</tptz:ProfileToken><tptz:Position><tt:PanTilt "
                "x=\"12.25\" "
                "y=\"-0.25\"/></tptz:Position></tptz:AbsoluteMove>") },
        { "absoluteMoveZoom", [](auto& c) { return c.absoluteMoveZoom("p", 0.5); },
            golden("tptz tt", "",
                "<tptz:AbsoluteMove><tptz:ProfileToken>p</tptz:ProfileToken><tptz:Position><tt:Zoom "
                "x=\"0.5\"/>"
                "</tptz:Position></tptz:AbsoluteMove>") },
        { "continuousMovePanTilt", [](auto& c) { return c.continuousMovePanTilt("p", 1e-05, 0.1234567); },
            golden("tptz tt", "",
                "<tptz:ContinuousMove><tptz:ProfileToken>p</tptz:ProfileToken><tptz:Velocity><tt:PanTilt "
                "x=\"1e-05\" "
                "y=\"0.123457\"/></tptz:Velocity></tptz:ContinuousMove>") },
        { "continuousMoveZoom", [](auto& c) { return c.continuousMoveZoom("p", 0); },
            golden("tptz tt", "",
                "<tptz:ContinuousMove><tptz:ProfileToken>p</tptz:ProfileToken><tptz:Velocity><tt:Zoom "
                "x=\"0\"/>"
                "</tptz:Velocity></tptz:ContinuousMove>") },
        { "relativeMove", [](auto& c) { return c.relativeMove("p", 1.0, 0.001, false); },
            golden("tptz tt", "",
                "<tptz:RelativeMove><tptz:ProfileToken>p</tptz:ProfileToken><tptz:Translation><tt:PanTilt "
                "x=\"1\" "
                "y=\"0.001\"/></tptz:Translation></tptz:RelativeMove>") },
        { "relativeMove field of view", [](auto& c) { return c.relativeMove("p", 1.0, 0.001, true); },
            golden("tptz tt", "",
                "<tptz:RelativeMove><tptz:ProfileToken>p</tptz:ProfileToken><tptz:Translation><tt:PanTilt "
                "x=\"1\" "
                "y=\"0.001\" space=\"http://www.onvif.org/ver10/tptz/PanTiltSpaces/TranslationSpaceFov\"/>"
                "</tptz:Translation></tptz:RelativeMove>") },
        { "getNode", [](auto& c) { return c.getNode("n"); },
            golden("tptz", "", "<tptz:GetNode><tptz:NodeToken>n</tptz:NodeToken></tptz:GetNode>") },
        { "getPresets empty", [](auto& c) { return c.getPresets(""); },
            golden("tptz", "", "<tptz:GetPresets><tptz:ProfileToken/></tptz:GetPresets>") },
        { "getPresetTours", [](auto& c) { return c.getPresetTours("p"); },
            golden("tptz", "",
                "<tptz:GetPresetTours><tptz:ProfileToken>p</tptz:ProfileToken></tptz:GetPresetTours>") },
        { "gotoPreset", [](auto& c) { return c.gotoPreset("p", "1"); },
            golden("tptz", "",
                "<tptz:GotoPreset><tptz:ProfileToken>p</tptz:ProfileToken><tptz:PresetToken>1</"
                "tptz:PresetToken>"
                "</tptz:GotoPreset>") },
        { "setPreset", [](auto& c) { return c.setPreset("p", "door"); },
            golden("tptz", "",
                "<tptz:SetPreset><tptz:ProfileToken>p</tptz:ProfileToken><tptz:PresetName>door</"
                "tptz:PresetName>"
                "</tptz:SetPreset>") },
        { "removePreset", [](auto& c) { return c.removePreset("p", "1"); },
            golden("tptz", "",
                "<tptz:RemovePreset><tptz:ProfileToken>p</tptz:ProfileToken><tptz:PresetToken>1</"
                "tptz:PresetToken>"
                "</tptz:RemovePreset>") },
        { "gotoHomePosition", [](auto& c) { return c.gotoHomePosition("p"); },
            golden("tptz", "",
                "<tptz:GotoHomePosition><tptz:ProfileToken>p</tptz:ProfileToken></tptz:GotoHomePosition>") },
        { "setHomePosition", [](auto& c) { return c.setHomePosition("p"); },
            golden("tptz", "",
                "<tptz:SetHomePosition><tptz:ProfileToken>p</tptz:ProfileToken></tptz:SetHomePosition>") },
        { "operatePresetTour", [](auto& c) { return c.operatePresetTour("p", "t", "Start"); },
            golden("tptz", "",
                "<tptz:OperatePresetTour><tptz:ProfileToken>p</tptz:ProfileToken><tptz:PresetTourToken>t"
                "</tptz:PresetTourToken><tptz:Operation>Start</tptz:Operation></tptz:OperatePresetTour>") },
        { "sendAuxiliaryCommand", [](auto& c) { return c.sendAuxiliaryCommand("p", "tt:Wiper|On"); },
            golden("tptz", "",
                "<tptz:SendAuxiliaryCommand><tptz:ProfileToken>p</"
                "tptz:ProfileToken><tptz:AuxiliaryData>tt:Wiper|On"
                "</tptz:AuxiliaryData></tptz:SendAuxiliaryCommand>") },
        { "getMediaConfiguration",
            [](auto& c) { return c.getMediaConfiguration("trt:GetVideoEncoderConfiguration", "v1"); },
            golden("trt", "",
                "<trt:GetVideoEncoderConfiguration><trt:ConfigurationToken>v1</trt:ConfigurationToken>"
                "</trt:GetVideoEncoderConfiguration>") },
        { "getSnapshotUri", [](auto& c) { return c.getSnapshotUri("p"); },
            golden("trt", "",
                "<trt:GetSnapshotUri><trt:ProfileToken>p</trt:ProfileToken></trt:GetSnapshotUri>") },
        { "getStreamUri", [](auto& c) { return c.getStreamUri("p", "RTP-Unicast", "RTSP"); },
            golden("trt tt", "",
                "<trt:GetStreamUri><trt:StreamSetup><tt:Stream>RTP-Unicast</"
                "tt:Stream><tt:Transport><tt:Protocol>RTSP"
                "</tt:Protocol></tt:Transport></trt:StreamSetup><trt:ProfileToken>p</trt:ProfileToken>"
                "</trt:GetStreamUri>") },
        { "setAudioEncoderConfiguration", [audio](auto& c) { return c.setAudioEncoderConfiguration(audio); },
            golden("trt tt", "",
                "<trt:SetAudioEncoderConfiguration><trt:Configuration token=\"a1\"><tt:Name>A &amp; "
                "B</tt:Name>"
                "<tt:UseCount>1</tt:UseCount><tt:Encoding>G711</tt:Encoding><tt:Bitrate>64</tt:Bitrate>"
                "<tt:SampleRate>8</tt:SampleRate><tt:Multicast><tt:Address><tt:Type>IPv4</"
                "tt:Type><tt:IPv4Address/>"
                "</tt:Address><tt:Port>0</tt:Port><tt:TTL>0</tt:TTL><tt:AutoStart>false</tt:AutoStart></"
                "tt:Multicast>"
                "<tt:SessionTimeout>PT60S</tt:SessionTimeout></trt:Configuration><trt:ForcePersistence>true"
                "</trt:ForcePersistence></trt:SetAudioEncoderConfiguration>") },
        { "setVideoEncoderConfiguration", [video](auto& c) { return c.setVideoEncoderConfiguration(video); },
            golden("trt tt", "",
                "<trt:SetVideoEncoderConfiguration><trt:Configuration token=\"v1\"><tt:Name>main</tt:Name>"
                "<tt:UseCount>1</tt:UseCount><tt:Encoding>H264</tt:Encoding><tt:Resolution><tt:Width>1920</"
                "tt:Width>"
                "<tt:Height>1080</tt:Height></tt:Resolution><tt:Quality>5.5</tt:Quality><tt:RateControl>"
                "<tt:FrameRateLimit>25</tt:FrameRateLimit><tt:EncodingInterval>1</tt:EncodingInterval>"
                "<tt:BitrateLimit>4096</tt:BitrateLimit></"
                "tt:RateControl><tt:Multicast><tt:Address><tt:Type>IPv4"
                "</tt:Type><tt:IPv4Address>239.0.0.1</tt:IPv4Address></tt:Address><tt:Port>5000</"
                "tt:Port><tt:TTL>2"
                "</tt:TTL><tt:AutoStart>false</tt:AutoStart></tt:Multicast><tt:SessionTimeout>PT0S</"
                "tt:SessionTimeout>"
                "</trt:Configuration><trt:ForcePersistence>true</trt:ForcePersistence>"
                "</trt:SetVideoEncoderConfiguration>") },
        { "getReplayUri", [](auto& c) { return c.getReplayUri("rec", "RTP-Unicast", "RTSP"); },
            golden("trp1 tt", "",
                "<trp1:GetReplayUri><trp1:StreamSetup><tt:Stream>RTP-Unicast</"
                "tt:Stream><tt:Transport><tt:Protocol>"
                "RTSP</tt:Protocol></tt:Transport></trp1:StreamSetup><trp1:RecordingToken>rec</"
                "trp1:RecordingToken>"
                "</trp1:GetReplayUri>") },
        { "findRecordings default", [](auto& c) { return c.findRecordings("", "", "", 0, 60); },
            golden("tse tt", "",
                "<tse:FindRecordings><tse:Scope/><tse:KeepAliveTime>PT60S</tse:KeepAliveTime></"
                "tse:FindRecordings>") },
        { "findRecordings full", [](auto& c) { return c.findRecordings("s", "r", "f", 5, 0); },
            golden("tse tt", "",
                "<tse:FindRecordings><tse:Scope><tt:IncludedSources><tt:Token>s</tt:Token></"
                "tt:IncludedSources>"
                "<tt:IncludedRecordings>r</tt:IncludedRecordings><tt:RecordingInformationFilter>f"
                "</tt:RecordingInformationFilter></tse:Scope><tse:MaxMatches>5</"
                "tse:MaxMatches><tse:KeepAliveTime>"
                "PT0S</tse:KeepAliveTime></tse:FindRecordings>") },
        { "findRecordings negative maximum", [](auto& c) { return c.findRecordings("", "", "", -3, 1); },
            golden("tse tt", "",
                "<tse:FindRecordings><tse:Scope/><tse:KeepAliveTime>PT1S</tse:KeepAliveTime></"
                "tse:FindRecordings>") },
        { "getRecordingSearchResults", [](auto& c) { return c.getRecordingSearchResults("st", 1, 0, 0); },
            golden("tse", "",
                "<tse:GetRecordingSearchResults><tse:SearchToken>st</tse:SearchToken><tse:MinResults>1</"
                "tse:MinResults>"
                "</tse:GetRecordingSearchResults>") },
        { "getRecordingSearchResults nothing",
            [](auto& c) { return c.getRecordingSearchResults("st", 0, -1, -2); },
            golden("tse", "",
                "<tse:GetRecordingSearchResults><tse:SearchToken>st</tse:SearchToken></"
                "tse:GetRecordingSearchResults>") },
        { "getRecordingSearchResults wait",
            [](auto& c) { return c.getRecordingSearchResults("st", 0, 2, 5); },
            golden("tse", "",
                "<tse:GetRecordingSearchResults><tse:SearchToken>st</tse:SearchToken><tse:MaxResults>2</"
                "tse:MaxResults>"
                "<tse:WaitTime>PT5S</tse:WaitTime></tse:GetRecordingSearchResults>") },
        { "unsubscribe", [](auto& c) { return c.unsubscribe("", QDomNode()); },
            golden("wsa wsnt",
                "<wsa:Action>http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/UnsubscribeRequest</"
                "wsa:Action>"
                "<wsa:To/>",
                "<wsnt:Unsubscribe/>") },
    };
}

// The elements directly under the Header of a request.
QStringList headerChildren(const QByteArray& request)
{
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(request, false));
    QStringList names;
    const QDomElement header = doc.documentElement().firstChildElement("SOAP-ENV:Header");
    for (QDomElement e = header.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    return names;
}

} // namespace

TEST(OnvifMessageCreator, EveryOperationEqualsItsGoldenRequest)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint not installed";
    const QOnvifMessageCreator c = creator();
    for (const Case& k : cases()) {
        SCOPED_TRACE(k.name);
        const QByteArray built = k.build(c);
        EXPECT_EQ(canonical(built), canonical(k.expected)) << built.constData();
    }
}

TEST(OnvifMessageCreator, WireForm)
{
    const QOnvifMessageCreator c = creator();
    for (const Case& k : cases()) {
        SCOPED_TRACE(k.name);
        const QByteArray built = k.build(c);
        ASSERT_TRUE(built.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "));
        EXPECT_EQ(built.count('\n'), 1); // no indentation, no line breaks inside the envelope
        // Header first, also when empty; declarations only on the Envelope.
        QXmlStreamReader xml(built);
        ASSERT_TRUE(xml.readNextStartElement());
        EXPECT_EQ(xml.qualifiedName(), QString("SOAP-ENV:Envelope"));
        ASSERT_TRUE(xml.readNextStartElement());
        EXPECT_EQ(xml.qualifiedName(), QString("SOAP-ENV:Header"));
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement) {
                EXPECT_TRUE(xml.namespaceDeclarations().isEmpty())
                    << xml.qualifiedName().toString().toStdString();
            }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
    const QByteArray unsigned_
        = c.simpleRequest("tds:GetSystemDateAndTime", { { "tds", kNs["tds"] } }, false);
    EXPECT_TRUE(unsigned_.contains("<SOAP-ENV:Header/>")
        || unsigned_.contains("<SOAP-ENV:Header></SOAP-ENV:Header>"));
    EXPECT_FALSE(unsigned_.contains("xmlns:wsse"));
    EXPECT_FALSE(unsigned_.contains("xmlns:wsu"));
    EXPECT_TRUE(headerChildren(unsigned_).isEmpty());
    // The null reference parameter: exactly security, Action and To; with one, it follows To as it is.
    EXPECT_EQ(headerChildren(c.pullMessages("a", QDomNode(), "PT1S", 1)),
        (QStringList { "wsse:Security", "wsa:Action", "wsa:To" }));
    EXPECT_EQ(headerChildren(c.unsubscribe("a", QDomNode())),
        (QStringList { "wsse:Security", "wsa:Action", "wsa:To" }));
    QDomDocument other;
    const QByteArray withReference = c.pullMessages("a", referenceParameter(other), "PT1S", 1);
    EXPECT_EQ(headerChildren(withReference),
        (QStringList { "wsse:Security", "wsa:Action", "wsa:To", "tt:SubscriptionId" }));
    EXPECT_TRUE(withReference.contains("<tt:SubscriptionId a=\"1\">17</tt:SubscriptionId>"));
    EXPECT_EQ(headerChildren(c.eventRequest("tev:GetEventProperties", "a")),
        (QStringList { "wsse:Security", "wsa:To" }));
    // The imaging settings element goes in as it is; an empty one is reported and still sent.
    const QByteArray imaging = c.setImagingSettings(imagingSettings(other), "vs");
    EXPECT_TRUE(
        imaging.contains("<timg:SetImagingSettings><timg:VideoSourceToken>vs</timg:VideoSourceToken>"
                         "<timg:ImagingSettings><tt:Brightness>50</tt:Brightness></timg:ImagingSettings>"
                         "</timg:SetImagingSettings>"))
        << imaging.constData();
    QAssertCapture capture;
    QDomDocument empty;
    const QByteArray bare = c.setImagingSettings(empty.createElement("timg:ImagingSettings"), "vs");
    EXPECT_TRUE(capture.contains("Q_ASSERTL(settingsElem.hasChildNodes())"));
    EXPECT_TRUE(bare.contains("<timg:ImagingSettings/>")) << bare.constData();
}

TEST(OnvifMessageCreator, NumberTexts)
{
    const std::pair<double, const char*> reals[]
        = { { 0.5, "0.5" }, { 12.25, "12.25" }, { 1e-05, "1e-05" }, { 0.1234567, "0.123457" }, { -1, "-1" },
              { 0, "0" }, { 1.0, "1" }, { 1000000, "1e+06" }, { 5.0, "5" } };
    for (const auto& r : reals)
        EXPECT_EQ(QOnvifMessageCreator::real(r.first), QString(r.second));
    EXPECT_EQ(QOnvifMessageCreator::duration(60), QString("PT60S"));
    EXPECT_EQ(QOnvifMessageCreator::duration(0), QString("PT0S"));
}

TEST(OnvifSoapEnvelope, SecurityHeader)
{
    // The digest covers the raw nonce bytes, not their Base64 text.
    const QByteArray nonce = nonce16();
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(nonce);
    h.addData("2024-03-01T12:30:05Z");
    h.addData("secret");
    EXPECT_EQ(
        QOnvifSoapEnvelope::passwordDigest(nonce, "2024-03-01T12:30:05Z", "secret"), h.result().toBase64());
    EXPECT_EQ(QOnvifSoapEnvelope::passwordDigest(nonce, "2024-03-01T12:30:05Z", ""),
        QByteArray("7deX4hwlHH0FwCqmsg9nFN9BXD4="));

    // Created texts: Z for UTC, the offset for a fixed offset, nothing for local; whole seconds.
    const QDateTime utc(QDate(2024, 3, 1), QTime(12, 30, 5, 900), Qt::UTC);
    EXPECT_EQ(QOnvifSoapEnvelope::createdText(utc), QString("2024-03-01T12:30:05Z"));
    EXPECT_EQ(QOnvifSoapEnvelope::createdText(
                  QDateTime(QDate(2024, 3, 1), QTime(12, 30, 5), Qt::OffsetFromUTC, -5400)),
        QString("2024-03-01T12:30:05-01:30"));
    EXPECT_EQ(QOnvifSoapEnvelope::createdText(QDateTime(QDate(2024, 3, 1), QTime(12, 30, 5), Qt::LocalTime)),
        QString("2024-03-01T12:30:05"));
    EXPECT_TRUE(QOnvifSoapEnvelope::createdText(QDateTime()).endsWith('Z'));

    // An empty login still signs: an empty Username.
    QOnvifMessageCreator anonymous;
    anonymous.setSecuritySource(nonce16, [] { return kCreated; });
    const QByteArray request = anonymous.getSystemLog("Access");
    EXPECT_TRUE(request.contains("<wsse:Username/>") || request.contains("<wsse:Username></wsse:Username>"));
    EXPECT_TRUE(request.contains("7deX4hwlHH0FwCqmsg9nFN9BXD4="));

    // Without a source, every message draws a fresh nonce: same second, different digests.
    QOnvifMessageCreator live("admin", "secret");
    const QByteArray a = live.getSystemLog("System");
    const QByteArray b = live.getSystemLog("System");
    QDomDocument da, db;
    ASSERT_TRUE(da.setContent(a, false));
    ASSERT_TRUE(db.setContent(b, false));
    const auto text = [](const QDomDocument& d, const char* name) {
        return d.elementsByTagName(name).item(0).toElement().text();
    };
    EXPECT_NE(text(da, "wsse:Nonce"), text(db, "wsse:Nonce"));
    EXPECT_NE(text(da, "wsse:Password"), text(db, "wsse:Password"));
    EXPECT_EQ(QByteArray::fromBase64(text(da, "wsse:Nonce").toLatin1()).size(), 16);
    // The bodies are the same.
    EXPECT_EQ(a.mid(a.indexOf("<SOAP-ENV:Body>")), b.mid(b.indexOf("<SOAP-ENV:Body>")));
}
