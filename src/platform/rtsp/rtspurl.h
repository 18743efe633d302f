#pragma once

#include <QtCore/QByteArray>

namespace rtsp {

// An rtsp://, rtsps:// or http:// URL split into its parts; credentials are percent-decoded.
struct RtspUrl
{
    QByteArray scheme; // lower case
    QByteArray user;
    QByteArray password;
    QByteArray host; // an IPv6 literal without its brackets
    quint16 port = 0; // the scheme's default when the URL names none
    QByteArray path; // begins with "/", query included

    bool hasCredentials() const { return !user.isEmpty() || !password.isEmpty(); }

    // False for anything that is not a well-formed URL of one of the three schemes.
    static bool parse(const QByteArray& text, RtspUrl* out);
    // The URL without credentials: what goes on the wire and into logs.
    QByteArray toString() const;
    static quint16 defaultPort(const QByteArray& scheme);
    // Replaces the credentials of every URL inside text with "***" so a log line never shows them.
    static QByteArray redact(const QByteArray& text);
};

} // namespace rtsp
