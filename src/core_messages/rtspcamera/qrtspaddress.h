#pragma once

#include <QtCore/QString>

// What the network address of an RTSP camera may be: a host name, an IPv4 address or an IPv6
// address (bare or in brackets), nothing else. The login, the password and the stream ports have
// fields of their own; in the address they went into the configuration tree, the device list and
// the log, where the password must never be.
enum class QRtspAddressProblem {
    None,
    Empty,
    UserInformation, // "user:password@host"
    Port, // "host:554"
    NotAHost, // spaces, a URL, characters no host name has, an IPv4 part above 255 ...
};

QRtspAddressProblem rtspAddressProblem(const QString& address);
// The reason in English, for logs and for answers without a translated form.
const char* rtspAddressProblemText(QRtspAddressProblem problem);
