#pragma once

// The SOAP test's envelope: the ONVIF namespaces and the WS-Security header.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

namespace WirebenchSoap {

// The namespaces the envelope declares, as prefix and URI.
QList<QPair<QString, QString>> namespaces();
// The WS-Security UsernameToken header (password digest = Base64 of SHA-1 over the nonce bytes,
// the created text and the password), one element a line; the user name is escaped for XML.
QString usernameToken(const QString& user, const QString& password, const QByteArray& nonce, const QString& created);
// The SOAP 1.2 envelope around the header and body texts, each part on its own line.
QByteArray envelope(const QString& header, const QString& body);

} // namespace WirebenchSoap
