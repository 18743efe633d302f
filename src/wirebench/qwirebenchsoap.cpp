#include "qwirebenchsoap.h"

#include <QtCore/QCryptographicHash>

namespace {

const char* const kSoapNamespaces[][2] = {
    { "SOAP-ENV", "http://www.w3.org/2003/05/soap-envelope" },
    { "SOAP-ENC", "http://www.w3.org/2003/05/soap-encoding" },
    { "xsi", "http://www.w3.org/2001/XMLSchema-instance" },
    { "xsd", "http://www.w3.org/2001/XMLSchema" },
    { "c14n", "http://www.w3.org/2001/10/xml-exc-c14n#" },
    { "wsu", "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd" },
    { "xenc", "http://www.w3.org/2001/04/xmlenc#" },
    { "ds", "http://www.w3.org/2000/09/xmldsig#" },
    { "wsse", "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd" },
    { "wsa5", "http://www.w3.org/2005/08/addressing" },
    { "xop", "http://www.w3.org/2004/08/xop/include" },
    { "wsa", "http://schemas.xmlsoap.org/ws/2004/08/addressing" },
    { "wsaw", "http://www.w3.org/2006/05/addressing/wsdl" },
    { "wsdl", "http://schemas.xmlsoap.org/wsdl/" },
    { "wsoap12", "http://schemas.xmlsoap.org/wsdl/soap12/" },
    { "wsp", "http://www.w3.org/ns/ws-policy" },
    { "wsnt", "http://docs.oasis-open.org/wsn/b-2" },
    { "wstop", "http://docs.oasis-open.org/wsn/t-1" },
    { "wsrfbf", "http://docs.oasis-open.org/wsrf/bf-2" },
    { "wsrfr", "http://docs.oasis-open.org/wsrf/r-2" },
    { "tt", "http://www.onvif.org/ver10/schema" },
    { "ter", "http://www.onvif.org/ver10/error" },
    { "tns1", "http://www.onvif.org/ver10/topics" },
    { "tds", "http://www.onvif.org/ver10/device/wsdl" },
    { "trt", "http://www.onvif.org/ver10/media/wsdl" },
    { "tr2", "http://www.onvif.org/ver20/media/wsdl" },
    { "tptz", "http://www.onvif.org/ver20/ptz/wsdl" },
    { "timg", "http://www.onvif.org/ver20/imaging/wsdl" },
    { "tev", "http://www.onvif.org/ver10/events/wsdl" },
    { "tmd", "http://www.onvif.org/ver10/deviceIO/wsdl" },
    { "tan", "http://www.onvif.org/ver20/analytics/wsdl" },
    { "tad", "http://www.onvif.org/ver10/analyticsdevice/wsdl" },
    { "trc", "http://www.onvif.org/ver10/recording/wsdl" },
    { "trp", "http://www.onvif.org/ver10/replay/wsdl" },
    { "tse", "http://www.onvif.org/ver10/search/wsdl" },
    { "trv", "http://www.onvif.org/ver10/receiver/wsdl" },
    { "tls", "http://www.onvif.org/ver10/display/wsdl" },
    { "tac", "http://www.onvif.org/ver10/accesscontrol/wsdl" },
    { "tdc", "http://www.onvif.org/ver10/doorcontrol/wsdl" },
    { "pt", "http://www.onvif.org/ver10/pacs" },
    { "tar", "http://www.onvif.org/ver10/accessrules/wsdl" },
    { "tcr", "http://www.onvif.org/ver10/credential/wsdl" },
    { "tsc", "http://www.onvif.org/ver10/schedule/wsdl" },
    { "tas", "http://www.onvif.org/ver10/advancedsecurity/wsdl" },
    { "tpv", "http://www.onvif.org/ver10/provisioning/wsdl" },
    { "tth", "http://www.onvif.org/ver10/thermal/wsdl" },
    { "tup", "http://www.onvif.org/ver10/uplink/wsdl" },
    { "tab", "http://www.onvif.org/ver10/authenticationbehavior/wsdl" },
};

} // namespace

namespace WirebenchSoap {

QList<QPair<QString, QString>> namespaces()
{
    QList<QPair<QString, QString>> list;
    for (const auto& entry : kSoapNamespaces)
        list.append({ QString::fromLatin1(entry[0]), QString::fromLatin1(entry[1]) });
    return list;
}

QString usernameToken(
    const QString& user, const QString& password, const QByteArray& nonce, const QString& created)
{
    const QByteArray digest
        = QCryptographicHash::hash(nonce + created.toUtf8() + password.toUtf8(), QCryptographicHash::Sha1);
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("<wsse:Security SOAP-ENV:mustUnderstand=\"true\">") + crlf
        + QStringLiteral("<wsse:UsernameToken>") + crlf + QStringLiteral("<wsse:Username>")
        + user.toHtmlEscaped() + QStringLiteral("</wsse:Username>") + crlf
        + QStringLiteral("<wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
                         "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">")
        + QString::fromLatin1(digest.toBase64()) + QStringLiteral("</wsse:Password>") + crlf
        + QStringLiteral("<wsse:Nonce>") + QString::fromLatin1(nonce.toBase64()) + QStringLiteral("</wsse:Nonce>")
        + crlf + QStringLiteral("<wsu:Created>") + created.toHtmlEscaped() + QStringLiteral("</wsu:Created>")
        + crlf + QStringLiteral("</wsse:UsernameToken>") + crlf + QStringLiteral("</wsse:Security>");
}

QByteArray envelope(const QString& header, const QString& body)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + crlf
        + QStringLiteral("<SOAP-ENV:Envelope");
    for (const auto& entry : kSoapNamespaces)
        text += QStringLiteral(" xmlns:%1=\"%2\"").arg(QLatin1String(entry[0]), QLatin1String(entry[1]));
    text += QStringLiteral(">") + crlf + QStringLiteral("<SOAP-ENV:Header>") + crlf + header + crlf
        + QStringLiteral("</SOAP-ENV:Header>") + crlf + QStringLiteral("<SOAP-ENV:Body>") + crlf + body + crlf
        + QStringLiteral("</SOAP-ENV:Body>") + crlf + QStringLiteral("</SOAP-ENV:Envelope>") + crlf;
    return text.toUtf8();
}

} // namespace WirebenchSoap
