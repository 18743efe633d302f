#pragma once

// The namespace names that the ONVIF requests and reply queries use.

#include <QtCore/QString>

namespace QOnvifNs {

inline const QString soapEnvelope = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
inline const QString soapEncoding = QStringLiteral("http://www.w3.org/2003/05/soap-encoding");
inline const QString wsse
    = QStringLiteral("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd");
inline const QString wsu
    = QStringLiteral("http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd");
inline const QString passwordDigest = QStringLiteral(
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest");
inline const QString tds = QStringLiteral("http://www.onvif.org/ver10/device/wsdl");
inline const QString tt = QStringLiteral("http://www.onvif.org/ver10/schema");
inline const QString tev = QStringLiteral("http://www.onvif.org/ver10/events/wsdl");
inline const QString wsa = QStringLiteral("http://www.w3.org/2005/08/addressing"); // W3C WS-Addressing 1.0
inline const QString wsnt = QStringLiteral("http://docs.oasis-open.org/wsn/b-2");
inline const QString tns1 = QStringLiteral("http://www.onvif.org/ver10/topics");
inline const QString timg = QStringLiteral("http://www.onvif.org/ver20/imaging/wsdl");
inline const QString tmd = QStringLiteral("http://www.onvif.org/ver10/deviceIO/wsdl");
inline const QString tptz = QStringLiteral("http://www.onvif.org/ver20/ptz/wsdl");
inline const QString trt = QStringLiteral("http://www.onvif.org/ver10/media/wsdl");
inline const QString trp = QStringLiteral("http://www.onvif.org/ver10/replay/wsdl");
inline const QString tse = QStringLiteral("http://www.onvif.org/ver10/search/wsdl");

inline const QString createPullPointAction = QStringLiteral(
    "http://www.onvif.org/ver10/events/wsdl/EventPortType/CreatePullPointSubscriptionRequest");
inline const QString pullMessagesAction
    = QStringLiteral("http://www.onvif.org/ver10/events/wsdl/PullPointSubscription/PullMessagesRequest");
inline const QString unsubscribeAction
    = QStringLiteral("http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/UnsubscribeRequest");
inline const QString translationSpaceFov
    = QStringLiteral("http://www.onvif.org/ver10/tptz/PanTiltSpaces/TranslationSpaceFov");

} // namespace QOnvifNs
